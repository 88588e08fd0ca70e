/*
 * Connects the two buttons of the teacher offer with what they do: signing up opens the timetable
 * page, skipping stores the lesson as finished and reports it.
 */
#include "mascot/TalkLessonHelper.h"

#include "api/ApiManager.h"
#include "api/ZintraStringUtils.h"
#include "engine/app/Application.h"
#include "engine/base/BuildSettings.h"
#include "engine/base/Log.h"
#include "mascot/PopUpWindowKovo.h"
#include "progress/LessonHelper.h"

engine::RefPtr<PopUpWindowKovo> TalkLessonHelper::showPopup(const std::string& courseKey,
                                                            int lessonId) {
    // Captured by value, as the buttons run these after this call has returned.
    return PopUpWindowKovo::showTalkLessonPopup(
        [lessonId] { signUp(lessonId); }, [courseKey, lessonId] { skip(courseKey, lessonId); });
}

std::string TalkLessonHelper::timetableUrl(int lessonId, const std::string& autologinKey) {
    const std::string base = engine::BuildSettings::getInstance().get("timetable_url");
    if (base.empty()) {
        return "";
    }
    // The setting must not carry a query of its own, since "?" is added here. Lesson 12 with key
    // "k1" ends in "?lesson_id=12&autologin_key=k1".
    std::string url =
        base + "?lesson_id=" + ZintraStringUtils::getURLEncoded(std::to_string(lessonId));
    if (!autologinKey.empty()) {
        url += "&autologin_key=" + ZintraStringUtils::getURLEncoded(autologinKey);
    }
    return url;
}

void TalkLessonHelper::signUp(int lessonId) {
    const std::string url =
        timetableUrl(lessonId, ApiManager::getInstance()->userInfo.autologintoken);
    if (url.empty() || !engine::Application::getInstance().openURL(url)) {
        // The address stays out of the log, as it may carry the auto-login key.
        engine::log("TalkLessonHelper: the timetable could not be opened");
    }
}

void TalkLessonHelper::skip(const std::string& courseKey, int lessonId) {
    LessonHelper::setFinishedLessonID(courseKey, lessonId);
    ApiManager::getInstance()->sendCancelTalkLesson(lessonId);
}
