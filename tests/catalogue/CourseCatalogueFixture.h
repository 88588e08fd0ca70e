#pragma once

#include <string>
#include <vector>

#include "ScreenTestEnvironment.h"
#include "app/SceneManager.h"
#include "engine/scene/Geometry.h"
#include "engine/scene/Node.h"

// A signed-in shell with every screen registered and the API client holding the courses a
// test describes, as if they had been read from the document cache. Requests still go out
// and fail (no server), which ends them in their error paths.
class CourseCatalogueFixture : public ScreenTestEnvironment {
public:
    // One course of the course list; counts of −1 leave the key out of the document.
    struct Course {
        std::string key;
        std::string name = "Курс";
        int lessons = 9;
        int atoms = 31;
        int tests = 71;
        int hours = 3;
        int progress = 0;
        bool hidden = false;  // not_show_on_start
        std::string shortDesc = "Коротко о <c2>курсе</c2>.";
        std::string fullDesc = "Подробно о курсе.\n\nВторой абзац с <b>выделением</b>.";
    };
    // One theme: its server number `n`, title and lesson ids, and the ids finished on the
    // server (`completed_rank` set).
    struct Theme {
        int n = 0;
        std::string title;
        std::vector<int> lessons = {};
        std::vector<int> completedOnServer = {};
    };

protected:
    void SetUp() override;

    // Caches the list and makes the API client read it.
    void holdCourses(const std::vector<Course>& courses);
    // Caches the course and makes the API client read it.
    void holdThemes(const std::string& key, const std::vector<Theme>& themes);

    // Switches to the screen of `type` (building the base scene on first use), runs a frame,
    // and returns it as `T` (null when it is something else).
    template <typename T>
    T* open(SceneType type) {
        if (SceneManager::getMainScene() == nullptr) {
            buildBaseScene();
        }
        SceneManager::replaceScene(type);
        engine().advanceFrames(1);
        return current<T>();
    }
    // The current screen as `T` (null when it is something else).
    template <typename T>
    T* current() const {
        return dynamic_cast<T*>(SceneManager::getCurrScene());
    }
    // A finger from `from` to `to` in ten moves, one frame apart.
    void swipe(const engine::Vec2& from, const engine::Vec2& to);
    // Taps the centre of the node showing `text` under `root`; false when there is none.
    bool tapText(const engine::Node& root, const std::string& text);
    // The texts of every label under `root` named `name`, in tree order.
    static std::vector<std::string> textsNamed(const engine::Node& root, const std::string& name);
};
