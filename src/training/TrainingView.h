#pragma once

#include <string>
#include <vector>

#include "engine/widgets/Button.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/VideoPlayer.h"
#include "training/TrainingNode.h"
#include "training/TrainingObserver.h"
#include "ui/ZintraLabel.h"

class ZintraAnswerSprite;

// One exercise card in the training screen's scroll area: a stack of rows (texts, sound
// buttons, pictures, a video, the big text of a big-text test) above a bottom area that holds
// the tiles or option buttons. The exercise classes derive from it, fill it through the
// operations below and report the outcome with `trainingDone`. Owned by the scroll area;
// main thread.
//
// Layout: the card is as wide as the screen and as high as its rows + its bottom area + 50;
// the bottom area sits at (0, 0), the rows stack downwards from the top. Every re-layout ends
// with `notifyChangeScrollSize` to the observer.
//
// Completion: `trainingDone(sound)` tells the observer `trainingDone` at once, plays `sound`,
// and once the sound has played to its end (no audio player left) `trainingDoneAfterAutoreplay`
// — exactly once per card. A sound that cannot be fetched, stored or played counts as ended at
// once, and one that has not ended after `kSoundWaitLimit` seconds is not waited for longer.
// A card the screen has dropped before its sound started stops all sounds instead.
class TrainingView : public engine::Layout {
public:
    // Seconds after the card starts before its first answer slot becomes active.
    static constexpr float kFirstSlotDelay = 0.5f;
    // Interval of the end-of-sound check.
    static constexpr float kSoundCheckInterval = 1.0f / 30;
    // The longest wait for the answer's sound (fetch and playback) before the card goes on.
    static constexpr float kSoundWaitLimit = 20;
    static constexpr int kImageTag = 33;
    static constexpr int kVideoTag = 100;
    static constexpr int kSoundTag = 101;

    ~TrainingView() override;

    // --- building the card ---
    void AddTopNode(const engine::RefPtr<engine::Node>& node);
    void AddLine();
    void AddBottomNode(const engine::RefPtr<engine::Node>& node);
    // Wrapped text (in a 400 high scroll view when taller than 800), then a new row.
    void addText(const std::string& text);
    // Each word of `text` as its own label, flowing in the row.
    void addString(const std::string& text);
    // The shared long text of a big-text test, in a new row at the top.
    void addBigText(const std::string& text);
    void addSound(const std::string& url);
    void addImage(const std::string& url);
    void addVideo(const std::string& url);
    // A clue line above the exercise: bold, the card's text size and colour, wrapped at screen
    // width − 100 ("fonts/font1.ttf" when the system font has none of its letters).
    void addClue(const std::string& clue);
    // The media of a record, each only when given (sound, picture, video), then a new row.
    void addMedia(const std::string& sound, const std::string& image,
                  const std::string& videoAddress);

    // --- video (nothing on a card without one) ---
    // The video plays from its stored copy, else from its http(s) address; any other address
    // is never opened. One that cannot be played (refused, or failing) shows the no-network
    // block in its place with a retry.
    bool isVideoPlaying() const;
    void pauseVideo();
    void playVideo();
    void setVideoVisible(bool visible);
    void restartVideo();

    // --- outcome ---
    void trainingDone(const std::string& sound);
    void fireTrainingDoneEvent();
    virtual void fail() {}
    void setObserver(TrainingObserver* newObserver) { observer = newObserver; }

    void updatePositionsAndSize();

    // The lesson the card's media belong to.
    int getLessonId() const { return lessonId; }
    bool getIsDone() const { return isDone; }
    bool getHasError() const { return hasError; }
    const std::vector<engine::RefPtr<TrainingNode>>& getRows() const { return rows; }
    engine::Layout* getBottomArea() const { return bottomArea.get(); }
    const std::vector<engine::RefPtr<engine::Node>>& getBottomNodes() const { return bottomNodes; }
    engine::VideoPlayer* getVideo() const { return video.get(); }
    const std::string& getBigText() const { return bigText; }

protected:
    TrainingView() = default;
    bool init() override;

    // A touch ended on one of the card's own controls; by tag: the picture popup, the video's
    // play and pause, the sound. Subclasses add their own.
    virtual void touchBackEvent(engine::Button* sender);
    // Calls touchBackEvent when a touch on `button` ends.
    void listenForTouchEnd(engine::Button* button);
    // A label of the card's text look: "SegoeUI", 50 × scaled dpi × 0.85, #323232.
    static engine::RefPtr<engine::Label> createTextLabel(const std::string& text, float wrap);
    // The size of the card's texts: 50 × scaled dpi × 0.85.
    static float cardTextSize();
    // A marked-up text at `size`, wrapped at screen width − 100.
    static engine::RefPtr<ZintraLabel> createMarkupLabel(const std::string& text, float size);
    // A picture button (tag 33, named by the picture's local path, no zoom on press) with the
    // zoom mark in its lower right corner, in a holder of the scaled picture's size.
    struct ImageNodes {
        engine::RefPtr<engine::Node> holder;
        engine::RefPtr<engine::Button> button;
    };
    // A picture that cannot be fetched, stored or decoded (a damaged stored copy is deleted)
    // shows the no-network block in its place, whose retry fetches it again.
    ImageNodes createImage(const std::string& url);
    // A speaker button carrying `url` (its name) with `tag`; its touch ends in touchBackEvent.
    engine::RefPtr<engine::Button> createSoundButton(const std::string& url, int tag);
    // `node` inside a vertical scroll view `height` high when it is taller than `limit`.
    static engine::RefPtr<engine::Node> limitHeight(const engine::RefPtr<engine::Node>& node,
                                                    float limit, float height);

    // Plays a sound of the task the learner asked for (a speaker). One that cannot be fetched
    // or played says so in a message box; the speaker is its retry (a damaged stored copy is
    // deleted, so that the next press fetches it again).
    void playTaskSound(const std::string& url);
    // The first slot becomes active; nothing without slots.
    virtual void activateFirstZintraAnswer();

    TrainingObserver* observer = nullptr;
    std::vector<engine::RefPtr<TrainingNode>> rows;
    engine::RefPtr<engine::Layout> bottomArea;
    std::vector<engine::RefPtr<engine::Node>> bottomNodes;
    float bottomCursor = 50;
    std::vector<engine::RefPtr<ZintraAnswerSprite>> answers;
    bool isDone = false;
    bool hasError = false;
    engine::RefPtr<engine::VideoPlayer> video;
    std::string videoUrl;
    std::string bigText;
    int lessonId = -1;

private:
    void checkSoundEnded();
    // The no-network block over the video, whose retry sets the source again and plays.
    void showVideoFailed();
    // The picture of `url` into `button`, and `holder` laid out around it (see createImage).
    void loadPicture(engine::Node& holder, engine::Button& button, const std::string& url);

    bool doneEventFired = false;
};
