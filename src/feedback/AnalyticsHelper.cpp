/*
 * Passes usage events on to the host, with main-thread checks on the sending calls. A plain event
 * goes straight through, while an Exponea event first becomes one flat list of alternating names
 * and values, the signed-in user's common attributes in front. An activation takes its course from
 * a table, is dropped when it repeats the last lesson id, and then follows the same path. That
 * last id is the state kept between calls.
 */
#include "feedback/AnalyticsHelper.h"

#include <array>

#include "api/ApiManager.h"
#include "engine/base/MainThread.h"
#include "host/HostBridge.h"

int AnalyticsHelper::last_sended_activation_lesson_id = -1;

namespace {

constexpr const char* kAppName = "teacher";

// Course keys by activation type.
constexpr std::array<const char*, 6> kActivationCourseKeys = {"class1", "class2", "class3",
                                                              "class4", "class5", "class7"};

}  // namespace

void AnalyticsHelper::sendEvent(const std::string& name) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (!name.empty()) {
        host::getHost().sendEvent(name);
    }
}

void AnalyticsHelper::sendExponeaEvent(const std::string& name, const Attributes& attributes) {
    ENGINE_ASSERT_MAIN_THREAD();
    if (name.empty()) {
        return;
    }
    const TeacherUserInfo& user = ApiManager::getInstance()->userInfo;
    const UserStatsInfo& stats = user.stats;
    // A name is followed directly by its value, since the host takes one flat list: the nine
    // common attributes make 18 strings, and the two of an activation bring it to 22.
    std::vector<std::string> list = {
        "user_id",         std::to_string(user.ID),
        "language",        stats.current_language,
        "source_name_ua",  stats.source_name_ua,
        "source_name_crm", stats.source_name_crm,
        "device",          stats.device,
        "country",         stats.country,
        "client_ip",       stats.client_ip,
        "app_id",          kAppName,
        "app_version",     host::getHost().getApplicationVersion(),
    };
    for (const auto& [attribute, value] : attributes) {
        // Appended, not merged: an attribute named like a common one adds a second pair.
        list.push_back(attribute);
        list.push_back(value);
    }
    sendExponeaEventInner(name, list);
}

void AnalyticsHelper::sendExponeaEventInner(const std::string& name,
                                            const std::vector<std::string>& list) {
    ENGINE_ASSERT_MAIN_THREAD();
    host::getHost().sendExponeaEvent(name, list);
}

void AnalyticsHelper::sendExponeaEventActivation(ExponeaActivationType type, int lessonId) {
    ENGINE_ASSERT_MAIN_THREAD();
    const auto index = static_cast<size_t>(type);
    // Only the id is compared, whatever the course: lessons 5, 5, 6, 5 send three events.
    if (index >= kActivationCourseKeys.size() || lessonId == last_sended_activation_lesson_id) {
        return;
    }
    last_sended_activation_lesson_id = lessonId;
    // Type 5 picks the sixth key and gives "teacher_class7", so the table must keep the order of
    // the enum.
    const std::string value = std::string(kAppName) + "_" + kActivationCourseKeys[index];
    sendExponeaEvent("activation", {{"product_id", value}, {"exercise", value}});
}

void AnalyticsHelper::sendExponeaEventActivation(const std::string& courseKey, int lessonId) {
    ExponeaActivationType type{};
    if (activationTypeForCourseKey(courseKey, type)) {
        sendExponeaEventActivation(type, lessonId);
    }
}

void AnalyticsHelper::identifyExponeaCustomer(const std::string& userId) {
    ENGINE_ASSERT_MAIN_THREAD();
    host::getHost().identifyExponeaCustomer(userId, kAppName);
}

bool AnalyticsHelper::activationTypeForCourseKey(const std::string& courseKey,
                                                 ExponeaActivationType& type) {
    for (size_t index = 0; index < kActivationCourseKeys.size(); ++index) {
        if (courseKey == kActivationCourseKeys[index]) {
            // The table position is the enum value. `type` is written only on a match: "class6"
            // leaves it as it was.
            type = static_cast<ExponeaActivationType>(index);
            return true;
        }
    }
    return false;
}
