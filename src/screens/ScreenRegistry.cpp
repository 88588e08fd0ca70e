/*
 * Gives SceneManager one creator function for each SceneType listed in registerAll. The add
 * template wraps a screen class's static create in a lambda, so that all the creators share one
 * signature. No screen is made during registration; that happens when a creator is called.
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

namespace {

// The creator of a screen class whose `create(SceneType)` makes it.
template <typename Screen>
void add(SceneType type) {
    // The lambda captures nothing, as the class is fixed by the template argument. A class whose
    // create does not accept a SceneType, or returns something that does not convert to a RefPtr
    // of TeacherBaseScene, fails to compile here.
    SceneManager::registerSceneCreator(
        type, [](SceneType t) -> engine::RefPtr<TeacherBaseScene> { return Screen::create(t); });
}

}  // namespace

// The compiler does not check that class and SceneType belong together, so a mismatched pair would
// build and open the wrong screen.
void ScreenRegistry::registerAll() {
    // One line per screen, grouped by folder (bottom floor first), for example:
    //   add<LessonList>(SceneType::LessonList);
    add<FeedbackView>(SceneType::FeedbackView);
    add<MainLoginScene>(SceneType::MainLoginScene);
    add<LoginEmailScene>(SceneType::LoginEmailScene);
    add<LoginRegistrationScene>(SceneType::LoginRegistrationScene);
    add<LoginRememberPasswordScene>(SceneType::LoginRememberPasswordScene);
    add<ProfileScene>(SceneType::ProfileScene);
    add<ZintraLicense>(SceneType::ZintraLicense);
    add<LessonTrainingScene>(SceneType::LessonTrainingScene);
    add<LessonVideoScene>(SceneType::LessonVideoScene);
    add<MainIntroView>(SceneType::MainIntroView);
    add<CourseQuickSelect>(SceneType::CourseQuickSelect);
    add<CourseListScene>(SceneType::CourseListScene);
    add<CategoryList>(SceneType::CategoryList);
    add<LessonList>(SceneType::LessonList);
}
