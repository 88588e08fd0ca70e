#pragma once

// The number of a screen. Each value is made by the static `create(SceneType)` of the screen
// class it is named after, through its entry (app/ScreenEntry.h); values are stored
// ("last_opened_scene"), so they never change.
enum class SceneType : int {
    None = 0,
    MainIntroView = 1,
    CourseQuickSelect = 2,
    MainLoginScene = 3,
    LoginEmailScene = 4,
    LoginRegistrationScene = 5,
    LoginRememberPasswordScene = 6,
    CourseListScene = 7,
    CategoryList = 8,
    LessonList = 9,
    ProfileScene = 10,
    ZintraLicense = 12,
    ReadMoreView = 13,
    FeedbackView = 14,
    LessonVideoScene = 15,
    LessonTrainingScene = 16,
    StartEmptyScene = 17,
    ReviewScene = 18,
};

// The enumerator's name ("LessonVideoScene") as its screen's entry gives it, for logs and the
// screen atlas; "SceneType ?" for a number that names no registered screen.
const char* sceneTypeName(SceneType type);
