#include "app/SceneType.h"

const char* sceneTypeName(SceneType type) {
    switch (type) {
        case SceneType::None:
            return "None";
        case SceneType::MainIntroView:
            return "MainIntroView";
        case SceneType::CourseQuickSelect:
            return "CourseQuickSelect";
        case SceneType::MainLoginScene:
            return "MainLoginScene";
        case SceneType::LoginEmailScene:
            return "LoginEmailScene";
        case SceneType::LoginRegistrationScene:
            return "LoginRegistrationScene";
        case SceneType::LoginRememberPasswordScene:
            return "LoginRememberPasswordScene";
        case SceneType::CourseListScene:
            return "CourseListScene";
        case SceneType::CategoryList:
            return "CategoryList";
        case SceneType::LessonList:
            return "LessonList";
        case SceneType::ProfileScene:
            return "ProfileScene";
        case SceneType::ZintraLicense:
            return "ZintraLicense";
        case SceneType::ReadMoreView:
            return "ReadMoreView";
        case SceneType::FeedbackView:
            return "FeedbackView";
        case SceneType::LessonVideoScene:
            return "LessonVideoScene";
        case SceneType::LessonTrainingScene:
            return "LessonTrainingScene";
        case SceneType::StartEmptyScene:
            return "StartEmptyScene";
    }
    return "SceneType ?";
}
