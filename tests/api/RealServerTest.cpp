#include <gtest/gtest.h>

#include "ApiTestEnvironment.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

namespace {

// The request chain against the real reference server and its sample course.
class RealServerTest : public ApiTestEnvironment {
protected:
    void SetUp() override {
        ApiTestEnvironment::SetUp();
        ASSERT_TRUE(server.ok()) << server.error();
        useServer(server.url());
    }

    // Runs one request to its end; true on success.
    static bool run(const std::function<void(ApiManager::Callback, ApiManager::Callback)>& call) {
        int outcome = 0;
        call([&] { outcome = 1; }, [&] { outcome = -1; });
        EXPECT_TRUE(testing_support::runMainThreadUntil([&] { return outcome != 0; }));
        return outcome == 1;
    }

    testing_support::TempDir serverDir;
    testing_support::ServerProcess server{serverDir.path()};
};

TEST_F(RealServerTest, LoadsTheSampleCourseAndItsLessons) {
    auto* api = ApiManager::getInstance();
    ASSERT_TRUE(run([&](auto success, auto error) { api->requestCourseList(success, error); }));
    const auto previews = api->getCoursePreviews();
    ASSERT_GE(previews.size(), 2u);
    EXPECT_FALSE(readCacheFile("course_list.json").empty());

    int lessonId = -1;
    for (const auto& preview : previews) {
        SCOPED_TRACE(preview.key);
        ASSERT_TRUE(run([&](auto success, auto error) {
            api->requestCourse(preview.key, success, error, false);
        }));
        const auto course = api->getCourseInfo(preview.key);
        EXPECT_GE(course.blocks.size(), 3u);
        EXPECT_FALSE(
            readCacheFile("level" + ApiManager::cacheFileKey(preview.key) + ".json").empty());
        for (const auto& block : course.blocks) {
            for (const auto& lesson : block.lessons) {
                if (lessonId == -1 && lesson.isLesson) {
                    lessonId = lesson.lesson_id;
                }
            }
        }
    }
    EXPECT_EQ(api->userInfo.ID, -1);

    ASSERT_NE(lessonId, -1);
    ASSERT_TRUE(run([&](auto success, auto error) {
        api->requestLesson(std::to_string(lessonId), success, error);
    }));
    const auto lesson = api->getLessonInfo(lessonId);
    EXPECT_EQ(lesson.id, lessonId);
    ASSERT_FALSE(lesson.knowledges.empty());
    EXPECT_FALSE(lesson.knowledges[0].video_url.empty());
    size_t items = 0;
    for (const auto& knowledge : lesson.knowledges) {
        items += knowledge.tests.size();
    }
    EXPECT_GT(items, 0u);
    EXPECT_FALSE(readCacheFile("lesson" + std::to_string(lessonId) + ".json").empty());
}

TEST_F(RealServerTest, RefreshWithoutASignedInUserEndsSignedOut) {
    auto* api = ApiManager::getInstance();
    engine::SettingsStore::getInstance().setBool("empty_scene_shown", true);
    ASSERT_TRUE(run([&](auto success, auto error) { api->updateProgress(success, error); }));
    EXPECT_EQ(api->userInfo.ID, -1);
    EXPECT_TRUE(api->getCoursePreviews().empty());
    EXPECT_FALSE(engine::FileSystem::getInstance().isDirectoryExist(api->getCacheDirectory()));
    EXPECT_FALSE(engine::SettingsStore::getInstance().hasKey("empty_scene_shown"));
}

}  // namespace
