/*
 * Builds the table of screens once and feeds it to the shell row by row, so that the shell can
 * make a screen from its `SceneType` alone. A row carries a function made from the `make`
 * template, and no screen object exists until that function is called. `registerAll` reads the
 * same static table that `entries` returns, so tests and the app see the same rows.
 */
#include "screens/ScreenRegistry.h"

#include "account/LoginEmailScene.h"
#include "account/LoginRegistrationScene.h"
#include "account/LoginRememberPasswordScene.h"
#include "account/MainLoginScene.h"
#include "account/ProfileScene.h"
#include "account/ZintraLicense.h"
#include "app/SceneManager.h"
#include "app/TeacherBaseScene.h"
#include "catalogue/CategoryList.h"
#include "catalogue/CourseListScene.h"
#include "catalogue/CourseQuickSelect.h"
#include "catalogue/LessonList.h"
#include "catalogue/MainIntroView.h"
#include "feedback/FeedbackView.h"
#include "lesson/LessonVideoScene.h"
#include "training/LessonTrainingScene.h"
#include "training/ReviewScene.h"

namespace {

// The creator of a screen class whose `create(SceneType)` makes it.
template <typename Screen>
engine::RefPtr<TeacherBaseScene> make(SceneType type) {
    // A listed class needs a static `create(SceneType)` whose result converts to
    // `RefPtr<TeacherBaseScene>`. One without it fails to compile at its row, where this template
    // is instantiated.
    return Screen::create(type);
}

using L = ScreenLayout;
// Gives the fifth column a readable value where it is true; rows that are not remembered write
// plain `false`.
constexpr bool kRemembered = true;

}  // namespace

// The local static is built on the first call and lives until the program ends, so the returned
// reference and the entries in it stay valid. A new screen needs its include and a row here.
const std::vector<ScreenEntry>& ScreenRegistry::entries() {
    // One entry per screen: type, name, layout, back rule, remembered, creator.
    static const std::vector<ScreenEntry> table = {
        {SceneType::MainIntroView, "MainIntroView", L::TopPanel, ScreenBack::LeavesTheApp, false,
         make<MainIntroView>},
        {SceneType::CourseQuickSelect, "CourseQuickSelect", L::Fullscreen, ScreenBack::LeavesTheApp,
         kRemembered, make<CourseQuickSelect>},
        {SceneType::MainLoginScene, "MainLoginScene", L::TopPanel, ScreenBack::LeavesTheApp, false,
         make<MainLoginScene>},
        {SceneType::LoginEmailScene, "LoginEmailScene", L::TopPanel, ScreenBack::Stays, false,
         make<LoginEmailScene>},
        {SceneType::LoginRegistrationScene, "LoginRegistrationScene", L::TopPanel,
         ScreenBack::Stays, false, make<LoginRegistrationScene>},
        {SceneType::LoginRememberPasswordScene, "LoginRememberPasswordScene", L::TopPanel,
         ScreenBack::Stays, false, make<LoginRememberPasswordScene>},
        {SceneType::CourseListScene, "CourseListScene", L::Tabbed, ScreenBack::LeavesTheApp,
         kRemembered, make<CourseListScene>},
        {SceneType::CategoryList, "CategoryList", L::Tabbed, ScreenBack::Stays, kRemembered,
         make<CategoryList>},
        {SceneType::LessonList, "LessonList", L::Tabbed, ScreenBack::Stays, kRemembered,
         make<LessonList>},
        {SceneType::ProfileScene, "ProfileScene", L::Tabbed, ScreenBack::LeavesTheApp, false,
         make<ProfileScene>},
        {SceneType::ZintraLicense, "ZintraLicense", L::FromBottom, ScreenBack::Stays, false,
         make<ZintraLicense>},
        // Made and shown by the course card itself, over the course list.
        {SceneType::ReadMoreView, "ReadMoreView", L::FromBottom, ScreenBack::Stays, false, {}},
        {SceneType::FeedbackView, "FeedbackView", L::FromBottom, ScreenBack::Stays, false,
         make<FeedbackView>},
        {SceneType::LessonVideoScene, "LessonVideoScene", L::TopPanel, ScreenBack::Stays, false,
         make<LessonVideoScene>},
        {SceneType::LessonTrainingScene, "LessonTrainingScene", L::TopPanel, ScreenBack::Stays,
         false, make<LessonTrainingScene>},
        {SceneType::ReviewScene, "ReviewScene", L::TopPanel, ScreenBack::Stays, false,
         make<ReviewScene>},
    };
    return table;
}

void ScreenRegistry::registerAll() {
    // The `ReadMoreView` row is registered like the others although its creator is empty, so code
    // that makes a screen from an entry has to check the creator first.
    for (const ScreenEntry& entry : entries()) {
        SceneManager::registerScreen(entry);
    }
}
