#pragma once

#include <string>
#include <vector>

#include "api/ContentRecords.h"
#include "app/TeacherBaseScene.h"
#include "engine/render/LayerColor.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/VideoPlayer.h"
#include "ui/ScrollViewWithBar.h"
#include "ui/ZintraButton.h"
#include "ui/ZintraLabel.h"

// The screen of one knowledge of the current lesson (SceneType 15): the teacher's video at the
// top, below it up to three board texts that appear at their seconds of the video, the button
// into the knowledge's trainings and, for staff, one that skips them. It works on the course,
// theme, lesson and resume position of the progress store, fetches the lesson, queues its
// media in the lesson cache, plays the video from the stored copy when there is one (else it
// streams it) and marks the lesson started. Owned by the node tree; main thread.
//
// The one-shot "open at the test" flag of the progress store is read and cleared when the
// screen is set up. A fetch that fails, or leaves no lesson, shows the no-network block with a
// retry; a lesson without knowledges says so; back always leads to the lesson list. Replies
// and callbacks that arrive after the screen left the tree do nothing.
class LessonVideoScene : public TeacherBaseScene {
public:
    // The knowledge's board texts: the label, its second and whether it is shown.
    struct BoardText {
        engine::RefPtr<ZintraLabel> label;
        float showAfterSec = 0;
        bool shown = false;
    };

    static engine::RefPtr<LessonVideoScene> create(SceneType type);

    void initUI() override;
    void startDownloadLesson();
    void finishDownloadLesson();
    void addBoardText(const std::string& text, int fontSize, float showAfterSec);
    // Fades in every board text not shown yet whose second is below `seconds`.
    void showBoardText(float seconds);
    void update(float dt) override;
    void showDisconnect();
    void startTraining();
    void skipTraining();
    void openFeedback();
    void back() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void onExit() override;

    // The title of the main button for a lesson kind and knowledge position.
    static std::string mainButtonTitle(bool testOrExam, bool lastKnowledge, bool hasTests);
    // The address of the knowledge's video: "video_url_low" on a low-resolution screen when it
    // is not empty, else "video_url".
    static std::string videoUrlOf(const LessonKnowledge& knowledge, bool lowResolution);

    // --- state, for tests ---
    int getLessonId() const { return lessonId; }
    int getKnowledgeIndex() const { return knowledgeIndex; }
    const Lesson& getLesson() const { return lesson; }
    const std::vector<BoardText>& getBoardTexts() const { return boardTexts; }
    engine::VideoPlayer* getVideoPlayer() const { return videoPlayer.get(); }
    ZintraButton* getMainButton() const { return mainButton.get(); }
    ZintraButton* getSkipButton() const { return skipButton.get(); }
    engine::Button* getVideoButton() const { return videoButton.get(); }
    engine::Button* getRestartButton() const { return restartButton.get(); }
    ScrollViewWithBar* getBoardArea() const { return boardArea.get(); }
    // The no-network block over a video that cannot play; null otherwise.
    engine::Node* getVideoFailedLayout() const { return videoFailedLayout.get(); }
    // The source the video was given last: the stored file, else the address.
    const std::string& getVideoSource() const { return videoSource; }

protected:
    friend class TeacherBaseScene;
    LessonVideoScene() = default;

private:
    bool isTestOrExam() const;
    bool isLastKnowledge() const;
    // Whether this screen has not left the tree (a late reply or callback must do nothing
    // then). Replies may also come while the screen is being set up, before it is shown.
    bool isAlive() const { return !leftTree; }
    void buildKnowledge();
    void showEmptyLesson();
    void addVideo(float top);
    // Gives the player its source again (the stored file, else the address when it is an
    // http(s) one): the next play starts from the beginning. False, with the retry block shown,
    // when the video has no source it may play.
    bool resetVideoSource();
    // The video cannot be played (not stored and the network gone, or a stream cut off): the
    // loader goes, the no-network block with its retry takes the video's place, every board
    // text shows, and the rest of the screen stays usable.
    void showVideoFailed();
    // Pauses a playing video; otherwise plays it, from its stored copy when it was streaming
    // and the copy has come since.
    void toggleVideo();
    // A video that began streaming before its download finished goes on from the stored copy
    // where it stands (the network may be gone by now).
    void preferStoredVideo();
    void onBoardWordTapped(const std::string& word);
    // Stores `index` as the resume position and opens `type`.
    void leaveTo(int index, SceneType type);

    std::string courseKey;
    int lessonId = -1;
    int knowledgeIndex = 0;
    bool atTest = false;  // the one-shot flag, taken at set-up
    Lesson lesson;
    LessonKnowledge knowledge;
    CourseBlockLesson entry;
    engine::Size videoSize;
    float contentTop = 0;
    bool videoStarted = false;
    bool leftTree = false;
    std::string videoUrl;
    std::string videoSource;
    std::vector<BoardText> boardTexts;
    float boardStackHeight = 0;

    engine::RefPtr<engine::LayerColor> whiteLayer;
    engine::RefPtr<engine::VideoPlayer> videoPlayer;
    engine::RefPtr<engine::Button> videoButton;
    engine::RefPtr<engine::Button> restartButton;
    engine::RefPtr<ZintraButton> mainButton;
    engine::RefPtr<ZintraButton> skipButton;
    engine::RefPtr<ScrollViewWithBar> boardArea;
    engine::RefPtr<engine::Node> disconnectLayout;
    engine::RefPtr<engine::Node> videoFailedLayout;  // over the video that cannot play
};
