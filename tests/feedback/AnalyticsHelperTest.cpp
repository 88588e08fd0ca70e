/*
 * Checks which host calls AnalyticsHelper makes and with which arguments. The tests fill in the
 * user through ApiManager's shared userInfo, call the helper's static functions and compare what
 * the scripted host recorded. The helper remembers the last activated lesson in a static variable,
 * which SetUp resets so that one test cannot suppress the activation of another. The last test
 * puts a DesktopHost in place of the scripted one and reads back the file it writes.
 */
#include "feedback/AnalyticsHelper.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <string>
#include <vector>

#include "ShellTestEnvironment.h"
#include "api/ApiManager.h"
#include "host/desktop/DesktopHost.h"

namespace {

using Call = host::ScriptedHost::Call;

class AnalyticsHelperTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        // The first value is the app_version expected in the common attributes; the second does
        // not appear there.
        scripted.setVersions("2.1.0", "12");
        AnalyticsHelper::last_sended_activation_lesson_id = -1;
    }

    // Writes straight into the shared user record, with no login request. Together with fullStats,
    // id 42 gives the attributes listed in commonOf42.
    void signIn(int id, const UserStatsInfo& stats) {
        TeacherUserInfo& user = ApiManager::getInstance()->userInfo;
        user.ID = id;
        user.stats = stats;
    }

    // The common attributes of a signed-in user 42 with full statistics.
    static std::vector<std::string> commonOf42() {
        // One flat list of names and values in turn. The order matters, because recorded calls are
        // compared as whole vectors.
        return {"user_id",         "42",       "language", "ru",      "source_name_ua", "ua",
                "source_name_crm", "crm",      "device",   "phone",   "country",        "RU",
                "client_ip",       "10.0.0.1", "app_id",   "teacher", "app_version",    "2.1.0"};
    }

    // The events sent (reading the user may make other host calls).
    std::vector<Call> exponeaCalls() const { return scripted.callsNamed("sendExponeaEvent"); }

    // Each value except the city has to agree with commonOf42, so change the two together.
    static UserStatsInfo fullStats() {
        UserStatsInfo stats;
        stats.current_language = "ru";
        stats.client_ip = "10.0.0.1";
        stats.source_name_ua = "ua";
        stats.source_name_crm = "crm";
        stats.country = "RU";
        stats.city = "Moscow";  // not an attribute
        stats.device = "phone";
        return stats;
    }

    // Takes head by value and returns the extended copy, so the caller's list stays as it was.
    static std::vector<std::string> concat(std::vector<std::string> head,
                                           const std::vector<std::string>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
};

TEST_F(AnalyticsHelperTest, PlainEventsReachTheHostAndEmptyNamesDoNot) {
    AnalyticsHelper::sendEvent("analytics_login");
    AnalyticsHelper::sendEvent("");
    AnalyticsHelper::sendEvent("analytics_registration");
    // An empty name blocks the event even when there are attributes to send.
    AnalyticsHelper::sendExponeaEvent("", {{"a", "b"}});
    EXPECT_EQ(scripted.calls(), (std::vector<Call>{{"sendEvent", {"analytics_login"}},
                                                   {"sendEvent", {"analytics_registration"}}}));
}

TEST_F(AnalyticsHelperTest, ExponeaEventsCarryTheCommonAttributesFirst) {
    signIn(42, fullStats());
    AnalyticsHelper::sendExponeaEvent("opened", {{"screen", "list"}, {"n", "3"}});
    // The expected order is the event name, the common attributes, then the event's own pairs as
    // given: "opened", "user_id", "42" and so on, ending with "screen", "list", "n", "3".
    const std::vector<std::string> want =
        concat(concat({"opened"}, commonOf42()), {"screen", "list", "n", "3"});
    EXPECT_EQ(exponeaCalls(), (std::vector<Call>{{"sendExponeaEvent", want}}));
}

TEST_F(AnalyticsHelperTest, SignedOutUserWithEmptyStatisticsSendsEveryAttribute) {
    // Without a sign-in the id goes out as "-1". Empty statistics are sent as empty strings
    // instead of being left out, so each name keeps its value beside it.
    AnalyticsHelper::sendExponeaEvent("opened", {});
    EXPECT_EQ(exponeaCalls(),
              (std::vector<Call>{{"sendExponeaEvent",
                                  {"opened", "user_id", "-1", "language", "", "source_name_ua", "",
                                   "source_name_crm", "", "device", "", "country", "", "client_ip",
                                   "", "app_id", "teacher", "app_version", "2.1.0"}}}));
}

TEST_F(AnalyticsHelperTest, ActivationNamesTheCourseOfEachType) {
    signIn(42, fullStats());
    const struct {
        AnalyticsHelper::ExponeaActivationType type;
        const char* courseKey;
        const char* value;
    } cases[] = {
        {AnalyticsHelper::ExponeaActivationClass1, "class1", "teacher_class1"},
        {AnalyticsHelper::ExponeaActivationClass2, "class2", "teacher_class2"},
        {AnalyticsHelper::ExponeaActivationClass3, "class3", "teacher_class3"},
        {AnalyticsHelper::ExponeaActivationClass4, "class4", "teacher_class4"},
        {AnalyticsHelper::ExponeaActivationClass5, "class5", "teacher_class5"},
        {AnalyticsHelper::ExponeaActivationClass7, "class7", "teacher_class7"},
    };
    // Every send needs a new id, since a repeat of the last one would be dropped. Six types with
    // two sends each use 101 to 112.
    int lessonId = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.courseKey);
        const std::vector<std::string> want = concat(concat({"activation"}, commonOf42()),
                                                     {"product_id", c.value, "exercise", c.value});
        // Sends first by enum value and then by course key; both overloads must produce the same
        // event and store the lesson id.
        for (bool byKey : {false, true}) {
            scripted.clearCalls();
            ++lessonId;
            if (byKey) {
                AnalyticsHelper::sendExponeaEventActivation(c.courseKey, lessonId);
            } else {
                AnalyticsHelper::sendExponeaEventActivation(c.type, lessonId);
            }
            EXPECT_EQ(exponeaCalls(), (std::vector<Call>{{"sendExponeaEvent", want}}));
            EXPECT_EQ(AnalyticsHelper::last_sended_activation_lesson_id, lessonId);
        }
    }
}

TEST_F(AnalyticsHelperTest, OtherCourseKeysSendNoActivation) {
    // "Class1" differs from a valid key only in its capital letter, so keys are matched by case.
    for (const char* key : {"class6", "", "zero", "Class1"}) {
        SCOPED_TRACE(key);
        AnalyticsHelper::sendExponeaEventActivation(std::string(key), 7);
    }
    EXPECT_TRUE(exponeaCalls().empty());
    // A rejected key must not mark lesson 7 as sent, or a later valid activation of that lesson
    // would be skipped.
    EXPECT_EQ(AnalyticsHelper::last_sended_activation_lesson_id, -1);
}

TEST_F(AnalyticsHelperTest, ActivationIsSentOncePerLessonInARow) {
    const auto activations = [&] { return exponeaCalls().size(); };
    AnalyticsHelper::sendExponeaEventActivation(AnalyticsHelper::ExponeaActivationClass1, 5);
    AnalyticsHelper::sendExponeaEventActivation(AnalyticsHelper::ExponeaActivationClass1, 5);
    EXPECT_EQ(activations(), 1u);
    AnalyticsHelper::sendExponeaEventActivation(AnalyticsHelper::ExponeaActivationClass1, 6);
    // Only the last id is remembered, not the full history. Of the lessons 5, 5, 6, 5 the second
    // is dropped, but the final 5 goes out again because 6 came in between, which makes three
    // events.
    AnalyticsHelper::sendExponeaEventActivation(AnalyticsHelper::ExponeaActivationClass1, 5);
    EXPECT_EQ(activations(), 3u);
}

TEST_F(AnalyticsHelperTest, CustomerIsIdentifiedForTheApp) {
    // The caller passes only the customer id; the helper adds the app id "teacher".
    AnalyticsHelper::identifyExponeaCustomer("42");
    EXPECT_EQ(scripted.calls(),
              (std::vector<Call>{{"identifyExponeaCustomer", {"42", "teacher"}}}));
}

TEST_F(AnalyticsHelperTest, DesktopHostWritesEachEventAsOneJsonLine) {
    host::DesktopHost desktop({.tablet = false, .headless = true, .minimizeWindow = nullptr});
    host::setHost(&desktop);
    signIn(42, fullStats());
    AnalyticsHelper::sendEvent("analytics_login");
    AnalyticsHelper::identifyExponeaCustomer("42");
    AnalyticsHelper::sendExponeaEventActivation("class3", 9);
    // The scripted host goes back in before any assertion can leave the test early, because
    // desktop is a local and the host pointer must not outlive it.
    host::setHost(&scripted);

    std::ifstream file(desktop.analyticsFilePath());
    std::vector<std::string> described;
    for (std::string line; std::getline(file, line);) {
        rapidjson::Document record;
        // Each line has to be a complete JSON document by itself. Stopping on a parse error keeps
        // the member access below from running on an empty record.
        ASSERT_FALSE(record.Parse(line.c_str()).HasParseError()) << line;
        // Flattens a record into one string: the call, those of the three members that are
        // present, then the list items, as in "identifyExponeaCustomer customer_id=42
        // app=teacher".
        std::string text = record["call"].GetString();
        for (const char* member : {"name", "customer_id", "app"}) {
            if (record.HasMember(member)) {
                text += std::string(" ") + member + "=" + record[member].GetString();
            }
        }
        if (record.HasMember("list")) {
            for (const auto& value : record["list"].GetArray()) {
                text += std::string(" ") + value.GetString();
            }
        }
        described.push_back(text);
    }
    // The version is asked of the desktop host, because the "2.1.0" from SetUp was given only to
    // the scripted one.
    const std::string version = desktop.getApplicationVersion();
    EXPECT_EQ(
        described,
        (std::vector<std::string>{
            "sendEvent name=analytics_login", "identifyExponeaCustomer customer_id=42 app=teacher",
            "sendExponeaEvent name=activation user_id 42 language ru source_name_ua ua "
            "source_name_crm crm device phone country RU client_ip 10.0.0.1 app_id "
            "teacher app_version " +
                version + " product_id teacher_class3 exercise teacher_class3"}));
}

}  // namespace
