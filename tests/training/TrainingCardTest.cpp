/*
 * Tests the training cards by simulated touches and their getters: first the base card's layout,
 * completion, sounds, pictures and video, then the assembly, choice, gap, listening, translation
 * and matching cards. The fixture shows a card with a RecordingObserver attached, so what the
 * screen would be told is read from the observer and the state of slots and tiles from the card. A
 * slot takes tiles only once it is active, hence the 0.6 s that many tests let pass before the
 * first tap. Played sounds are scripted players, whose end or failure a test has to report itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShellTestEnvironment.h"
#include "app/SceneManager.h"
#include "app/ScreenConfig.h"
#include "engine/app/Application.h"
#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "engine/text/Label.h"
#include "engine/widgets/ScrollView.h"
#include "media/AudioPlayer.h"
#include "media/LessonDownloader.h"
#include "support/ServerProcess.h"
#include "support/TempDir.h"
#include "support/Wait.h"
#include "training/PicturePopup.h"
#include "training/SoundButton.h"
#include "training/TrainingView.h"
#include "training/ZintraButtonList.h"
#include "training/ZintraListening.h"
#include "training/ZintraPhraseLink.h"
#include "training/ZintraSelect.h"
#include "training/ZintraTranslateText.h"
#include "ui/ZintraLabel.h"

namespace {

// Records what a card tells its screen.
struct RecordingObserver : TrainingObserver {
    virtual ~RecordingObserver() = default;
    void trainingDone(bool noError) override { done.push_back(noError); }
    void trainingDoneAfterAutoreplay(bool noError) override { after.push_back(noError); }
    void notifyChangeScrollSize() override { ++resized; }

    // One entry per call, holding its noError argument. {true} therefore means told exactly once
    // and without a mistake, {false} told once after a mistake, and an empty vector not told at
    // all.
    std::vector<bool> done;
    std::vector<bool> after;
    int resized = 0;
};

// A card with nothing of its own, for the base's layout and completion.
class PlainCard : public TrainingView {
public:
    static engine::RefPtr<PlainCard> create() {
        // init() runs after construction, and a card whose init() fails is given up for null.
        engine::RefPtr<PlainCard> card = engine::adoptRef(new PlainCard());
        return card->init() ? card : nullptr;
    }
};

engine::RefPtr<engine::Node> box(float width, float height) {
    auto node = engine::Node::create();
    node->setContentSize({width, height});
    return node;
}

// Puts `slot` 50 points right of `tile`'s lower left corner, within the drop distance.
void moveNextTo(engine::Node& slot, const engine::Node& tile) {
    // The distance is measured in world coordinates but added to the slot's local position, which
    // is right while the slot's parents are neither scaled nor turned. With the tile's left edge
    // at 200 and the slot's at 500 the slot moves by 200 - 500 + 50 = -250, to 250, and its lower
    // edge comes level with the tile's.
    const engine::Rect tileBox = tile.getWorldBoundingBox();
    const engine::Rect slotBox = slot.getWorldBoundingBox();
    slot.setPosition(slot.getPosition() + engine::Vec2(tileBox.getMinX() - slotBox.getMinX() + 50,
                                                       tileBox.getMinY() - slotBox.getMinY()));
}

class TrainingCardTest : public ShellTestEnvironment {
protected:
    void SetUp() override {
        ShellTestEnvironment::SetUp();
        buildBaseScene();
        // As on the training screen: no tab bar under the cards.
        SceneManager::setBottomPanelVisible(false);
    }

    template <typename Card>
    Card* show(const engine::RefPtr<Card>& card) {
        // The card gets the address of the fixture's member, so a test clears the record by
        // assigning a fresh observer to that member.
        card->setObserver(&observer);
        engine().scene().addChild(card, 100);
        return card.get();
    }

    engine::RefPtr<ZintraButtonList> showZintra(const Zintra& record) {
        auto card = ZintraButtonList::create(record);
        EXPECT_TRUE(card);
        show(card);
        return card;
    }

    // The tile that shows `text`.
    static ZintraSpriteDrag* tile(const ZintraDragLayer& card, const std::string& text) {
        for (const auto& t : card.getTiles()) {
            if (t->getTitle() != nullptr && t->getTitle()->getString() == text && t->movable) {
                return t.get();
            }
        }
        ADD_FAILURE() << "no movable tile " << text;
        return nullptr;
    }

    void tapTile(const ZintraDragLayer& card, const std::string& text) {
        if (ZintraSpriteDrag* t = tile(card, text)) {
            engine().tap(centreOf(*t));
        }
    }

    RecordingObserver observer;
};

TEST_F(TrainingCardTest, RowsAndBottomAreaGiveTheCardItsHeight) {
    auto card = PlainCard::create();
    show(card);
    card->AddTopNode(box(300, 100));
    // One row of one node 100 high (35 + 100 + 35), no bottom area, and 50.
    EXPECT_FLOAT_EQ(card->getContentSize().height, 220);
    EXPECT_FLOAT_EQ(card->getContentSize().width, ScreenConfig::getScreenSize().width);
    const auto& row = *card->getRows().front();
    // The first row's y is the card's full height and the second row's, below, is that less the
    // first row's height: rows are stacked downwards from the top, so a growing card moves them
    // all.
    EXPECT_FLOAT_EQ(row.getPositionY(), 220);
    EXPECT_EQ(row.getNodes().front()->getPosition(), engine::Vec2(35, 35));
    EXPECT_GT(observer.resized, 0);

    // Nodes flow with a gap of 25 and wrap at the row's width; a line is its tallest node + 35.
    card->AddTopNode(box(600, 50));
    card->AddTopNode(box(700, 80));
    const auto& nodes = row.getNodes();
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), 35 + 300 + 25);
    // After the second node the next would start at 35 + 300 + 25 + 600 + 25 = 985 and end at
    // 1685, beyond the row's width, so it begins a new line.
    EXPECT_FLOAT_EQ(nodes[2]->getPositionX(), 35);
    // 285 in all. Counted from the bottom: 35, the line of 80, 35, the line of 100, 35. The first
    // node thus lies at 150 and the 50 high one at 200, and both end at 250.
    EXPECT_FLOAT_EQ(row.getContentSize().height, (100 + 35) + (80 + 35) + 35);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionY() + 100, nodes[1]->getPositionY() + 50);  // one top
    EXPECT_FLOAT_EQ(nodes[2]->getPositionY(), 35);

    // A new row starts below.
    card->AddLine();
    card->AddTopNode(box(100, 40));
    EXPECT_FLOAT_EQ(card->getRows()[1]->getPositionY(),
                    card->getContentSize().height - row.getContentSize().height);
}

TEST_F(TrainingCardTest, BottomNodesFlowAndWrapWithEarlierLinesMovingUp) {
    auto card = PlainCard::create();
    show(card);
    // Each box is 600 wide, so two fit on a line and the third does not.
    std::vector<engine::RefPtr<engine::Node>> nodes = {box(600, 120), box(600, 120), box(600, 120)};
    card->AddBottomNode(nodes[0]);
    card->AddBottomNode(nodes[1]);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionX(), 50);
    // The margin of 50, the first box's 600 and a gap of 45 make 695. A line is as high as its
    // tallest node and 50 more, here 170, with the node 45 above the line's bottom.
    EXPECT_FLOAT_EQ(nodes[1]->getPositionX(), 695);
    EXPECT_FLOAT_EQ(nodes[1]->getPositionY(), 45);
    EXPECT_FLOAT_EQ(card->getBottomArea()->getContentSize().height, 170);
    // A third box would run from 695 + 600 + 45 = 1340 to 1940. It takes a new line at the bottom
    // instead, and the two earlier boxes rise by that line's 170.
    card->AddBottomNode(nodes[2]);
    EXPECT_FLOAT_EQ(nodes[2]->getPositionX(), 50);
    EXPECT_FLOAT_EQ(nodes[2]->getPositionY(), 45);
    EXPECT_FLOAT_EQ(nodes[0]->getPositionY(), 45 + 170);
    EXPECT_FLOAT_EQ(nodes[1]->getPositionY(), 45 + 170);
    EXPECT_FLOAT_EQ(card->getBottomArea()->getContentSize().height, 340);
    // The empty first row has no height: 0 + 340 + 50.
    EXPECT_FLOAT_EQ(card->getContentSize().height, 390);
}

TEST_F(TrainingCardTest, DoneWithoutSoundTellsTheScreenTwiceOnce) {
    auto card = PlainCard::create();
    show(card);
    card->trainingDone("");
    // A repeated call must not reach the screen again, or the answer would be counted twice.
    card->trainingDone("");
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    EXPECT_TRUE(observer.after.empty());
    // With no sound to wait for, the second message comes at the first check. It comes on the
    // clock and not inside trainingDone(), which is why `after` was still empty above.
    engine().advanceSeconds(TrainingView::kSoundCheckInterval);
    EXPECT_EQ(observer.after, std::vector<bool>{true});
    engine().advanceSeconds(1);
    // Asking for the event directly after it was sent adds nothing either.
    card->fireTrainingDoneEvent();
    EXPECT_EQ(observer.after.size(), 1u);
}

TEST_F(TrainingCardTest, ScreenMovesOnOnlyAfterTheAnswerSoundEnded) {
    const std::string url = "http://127.0.0.1:1/media/sound/hi.m4a";
    auto card = PlainCard::create();
    // Stored under the card's own lesson id, which is where trainingDone() looks; with the copy
    // there, a player starts at once and no fetch is needed.
    LessonDownloader::getInstance()->saveContent(card->getLessonId(), url, std::string("abc"));
    show(card);
    card->trainingDone(url);
    EXPECT_EQ(observer.done.size(), 1u);
    engine().advanceSeconds(1);
    // The screen has heard that the answer is complete but not that it may move on, because the
    // player is still live after a second.
    EXPECT_TRUE(observer.after.empty());
    ASSERT_EQ(scripted.livePlayers().size(), 1u);
    AudioPlayer::endPlayEvent(*scripted.livePlayers().begin());  // the host's end of playback
    engine().advanceSeconds(0.1);
    EXPECT_EQ(observer.after, std::vector<bool>{true});
}

// An answer sound that cannot be had never holds the screen: it goes on as if the sound had
// ended — at once when the sound cannot be fetched or played (a damaged stored copy is
// deleted), after the wait limit when the host never reports an end.
TEST_F(TrainingCardTest, ScreenMovesOnWhenTheAnswerSoundCannotBePlayed) {
    // `done` comes at once in all three cases; what differs is how the wait for `after` ends.
    // Where the sound fails, the table's 0.1 s stands for "at once"; only the silent host uses up
    // the wait limit.
    struct Case {
        const char* name;
        bool stored;
        bool hostFails;  // else the host never reports anything
        float goesOnAfter;
    };
    const Case cases[] = {
        {"not stored, no server", false, false, 0.1f},
        {"stored, damaged", true, true, 0.1f},
        {"stored, never ends", true, false, TrainingView::kSoundWaitLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer = RecordingObserver();
        const std::string url = "http://127.0.0.1:1/media/sound/answer.m4a";
        auto card = PlainCard::create();
        auto* cache = LessonDownloader::getInstance();
        if (c.stored) {
            // The scripted host does not judge the bytes: the same content serves both stored
            // cases, and the damage is played by errorPlayEvent() below.
            cache->saveContent(card->getLessonId(), url, std::string("half a sound"));
        }
        show(card);
        engine::LogCapture log;
        card->trainingDone(url);
        EXPECT_EQ(observer.done.size(), 1u);
        if (c.hostFails) {
            ASSERT_EQ(scripted.livePlayers().size(), 1u);
            AudioPlayer::errorPlayEvent(*scripted.livePlayers().begin());
        } else if (!c.stored) {
            // The fetch fails at a moment the engine's clock does not control. Waiting for its log
            // line first lets the times below be counted from the failure.
            ASSERT_TRUE(testing_support::runMainThreadUntil(
                [&] { return log.containsFragment("could not be fetched"); }));
        }
        // The two steps enclose the moment of moving on. With the wait limit nothing has come 0.05
        // s before it and the message is there 0.05 s after it; in the failing cases the message
        // has already come after the first step.
        engine().advanceSeconds(c.goesOnAfter - 0.05f);
        EXPECT_EQ(observer.after.empty(), c.goesOnAfter >= 1);
        engine().advanceSeconds(0.1);
        EXPECT_EQ(observer.after, std::vector<bool>{true});
        EXPECT_EQ(log.containsFragment("the answer's sound has not ended"), c.goesOnAfter >= 1);
        // No copy is left when none was stored or when the host reported an error; a sound that
        // merely never ended keeps its file.
        EXPECT_EQ(cache->getContentFullPath(card->getLessonId(), url).empty(),
                  !c.stored || c.hostFails);
        // The player that never ended would otherwise still be live, and a later case counts on
        // exactly one.
        AudioPlayer::releaseAll();
        card->removeFromParent();
    }
}

// A speaker whose sound cannot be fetched or played says so; pressed again it tries again
// (the damaged stored copy is gone, so the sound is fetched anew).
TEST_F(TrainingCardTest, ASpeakerWhoseSoundCannotBeHadSaysSo) {
    std::vector<std::string> boxes;
    engine::Application::getInstance().setMessageBoxHandler(
        [&](const std::string& text, const std::string&) { boxes.push_back(text); });
    const std::string url = "http://127.0.0.1:1/media/sound/task.m4a";
    auto card = PlainCard::create();
    show(card);
    card->addSound(url);
    auto* speaker = card->findDescendant(
        [](const engine::Node& n) { return n.getTag() == TrainingView::kSoundTag; });
    ASSERT_NE(speaker, nullptr);
    auto* cache = LessonDownloader::getInstance();
    // Stored only after the speaker was made: the copy is looked up at the press, not when the
    // button is built.
    cache->saveContent(card->getLessonId(), url, std::string("half a sound"));
    engine().tap(centreOf(*speaker));
    ASSERT_EQ(scripted.livePlayers().size(), 1u);
    AudioPlayer::errorPlayEvent(*scripted.livePlayers().begin());
    // The failed copy is deleted, so the second press cannot meet the same file and has to fetch.
    EXPECT_EQ(cache->getContentFullPath(card->getLessonId(), url), "");
    engine().tap(centreOf(*speaker));  // fetched again: no server
    // One box comes from the failed playback and one from the failed fetch, and only the second
    // has to be waited for. Both carry the same text.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] { return boxes.size() == 2; }));
    for (const std::string& box : boxes) {
        EXPECT_EQ(box,
                  "Не удалось воспроизвести звук. Проверьте подключение к интернету и нажмите на "
                  "кнопку ещё раз.");
    }
    // The handler refers to the local vector, so it has to be taken off before the vector goes out
    // of scope.
    engine::Application::getInstance().setMessageBoxHandler(nullptr);
}

// A picture that cannot be had shows the no-network block in its place; its retry fetches the
// picture again. A stored copy that does not decode is deleted first.
TEST_F(TrainingCardTest, APictureThatCannotBeHadShowsTheRetryBlock) {
    const std::string picture = engine::FileSystem::getInstance().getStringFromFile(
        ZINTRA_BINARY_DIR "/resources/assets/board.png");
    ASSERT_FALSE(picture.empty());
    auto* cache = LessonDownloader::getInstance();
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "stored, damaged" : "not stored, no server");
        const std::string url =
            std::string("http://127.0.0.1:1/media/pic/") + (damaged ? "dog" : "cat") + ".png";
        auto card = PlainCard::create();
        show(card);
        if (damaged) {
            // The first 40 bytes of a real picture: the file exists, so it is found in the store,
            // but it does not decode.
            cache->saveContent(card->getLessonId(), url, picture.substr(0, 40));
        }
        card->addImage(url);
        auto* button = card->findDescendant(
            [](const engine::Node& n) { return n.getTag() == TrainingView::kImageTag; });
        ASSERT_NE(button, nullptr);
        engine::Node* holder = button->getParent();
        // Looked up straight after addImage(), with no time passed: the block must be there at
        // once in both cases.
        engine::Node* block = holder->getChildByName("picture_failed");
        ASSERT_NE(block, nullptr);
        EXPECT_NE(findText(*block, "Нет сети"), nullptr);
        // True for the damaged case too, because the copy that did not decode has been deleted. A
        // retry would otherwise find the same bytes again.
        EXPECT_EQ(cache->getContentFullPath(card->getLessonId(), url), "");
        EXPECT_GT(holder->getContentSize().width, 0);

        // The picture has come meanwhile: the retry shows it.
        cache->saveContent(card->getLessonId(), url, picture);
        auto* retry = block->findDescendant(
            [](const engine::Node& n) { return dynamic_cast<const engine::Button*>(&n); });
        ASSERT_NE(retry, nullptr);
        // The tap removes the block, so `block` and `retry` must not be used after it. `holder`
        // and `button` stay, and the picture is put into them.
        engine().tap(centreOf(*retry));
        EXPECT_EQ(holder->getChildByName("picture_failed"), nullptr);
        // The button's name carries the path of the picture it shows; without a picture it is
        // empty.
        EXPECT_EQ(button->getName(), cache->getContentFullPath(card->getLessonId(), url));
        EXPECT_NEAR(holder->getContentSize().height, ScreenConfig::isTablet() ? 350 : 260, 0.5);
        cache->removeContent(card->getLessonId(), url);
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, CardDroppedBeforeItsSoundStartsStopsTheSound) {
    testing_support::TempDir dir;
    testing_support::ServerProcess server(dir.file("server"));
    ASSERT_TRUE(server.ok()) << server.error();
    const std::string url = server.url() + "/media/sound/hi.m4a";
    auto card = PlainCard::create();
    // Copied now because the card is given up before the lesson id is needed again.
    const int lessonId = card->getLessonId();
    show(card);
    card->trainingDone(url);  // the sound is fetched first
    EXPECT_EQ(observer.done.size(), 1u);
    card->removeFromParent();  // the screen moves on before it arrives
    // Drops this test's own reference as well, so that the card can go while its fetch is still
    // under way.
    card = nullptr;
    // The stored file shows that the fetch went on without the card. This needs a real server, as
    // an address that fails would never bring a sound to stop.
    ASSERT_TRUE(testing_support::runMainThreadUntil([&] {
        return !LessonDownloader::getInstance()->getContentFullPath(lessonId, url).empty();
    }));
    engine().advanceSeconds(0.5);
    EXPECT_EQ(scripted.callsNamed("createWithFile").size(), 1u);  // it started, then stopped
    EXPECT_TRUE(AudioPlayer::registeredPlayers().empty());
    EXPECT_TRUE(scripted.livePlayers().empty());
    EXPECT_TRUE(observer.after.empty());
}

TEST_F(TrainingCardTest, TappingThePictureOpensItLarge) {
    auto card = PlainCard::create();
    show(card);
    // A picture that cannot be fetched: an empty button that still opens the (empty) popup.
    card->addImage("http://127.0.0.1:1/media/pic/cat.jpg");
    auto* picture = card->findDescendant(
        [](const engine::Node& n) { return n.getTag() == TrainingView::kImageTag; });
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getName(), "");
    // An empty path still gives a popup, just without a picture in it.
    EXPECT_FALSE(PicturePopup::create("")->getPicture());
    // A wide picture fits the screen's width; a tall one takes 0.7 of its height.
    const engine::Size screen = ScreenConfig::getScreenSize();
    auto wide = PicturePopup::create(ZINTRA_BINARY_DIR "/resources/assets/board.png");
    ASSERT_TRUE(wide->getPicture());
    // The width is the limit for a flat picture: it is scaled until 50 points are free on either
    // side. The tolerance allows for rounding in the scale.
    EXPECT_NEAR(wide->getContent()->getContentSize().width, screen.width - 100, 0.5f);
    auto tall = PicturePopup::create(ZINTRA_BINARY_DIR "/resources/assets/res/blueback.png");
    ASSERT_TRUE(tall->getPicture());
    EXPECT_NEAR(tall->getContent()->getContentSize().height, 0.7f * screen.height, 0.5f);
    // The height decides here, but the width limit still has to hold.
    EXPECT_LE(tall->getContent()->getContentSize().width, screen.width - 100);
}

// A card's video plays its stored copy, else its http(s) address; anything else is never
// opened and shows the no-network block, whose retry looks again.
TEST_F(TrainingCardTest, CardVideoPlaysOnlyHttpAddressesAndStoredCopies) {
    struct Case {
        const char* address;
        bool stored;
        bool plays;
    };
    const Case cases[] = {
        {"file:///etc/passwd", false, false},
        {"/dev/urandom", false, false},
        {"ftp://host/v.mp4", false, false},
        {"http://127.0.0.1:1/media/video/v.mp4", false, true},
        {"http://127.0.0.1:1/media/video/w.mp4", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto card = PlainCard::create();
        show(card);
        if (c.stored) {
            LessonDownloader::getInstance()->saveContent(card->getLessonId(), c.address, "v");
        }
        engine::LogCapture log;
        card->addVideo(c.address);
        engine::VideoPlayer* video = card->getVideo();
        ASSERT_NE(video, nullptr);
        const std::string stored =
            LessonDownloader::getInstance()->getContentFullPath(card->getLessonId(), c.address);
        // Read in order: an address that may not be played leaves the source empty, a stored copy
        // gives its path, and otherwise the address itself is used. In the last row both would do,
        // and the copy must win.
        EXPECT_EQ(video->getSource(), !c.plays ? "" : c.stored ? stored : c.address);
        EXPECT_EQ(video->getChildByName("video_failed") != nullptr, !c.plays);
        // The loader and the failure block exclude each other: the loader belongs to a video that
        // was given a source.
        EXPECT_EQ(video->getChildByName("video_loader") != nullptr, c.plays);
        EXPECT_EQ(log.containsFragment("neither stored nor an http(s) address"), !c.plays);
        if (!c.plays) {
            auto* retry =
                video->getChildByName("video_failed")->findDescendant([](const engine::Node& n) {
                    return dynamic_cast<const engine::Button*>(&n);
                });
            ASSERT_NE(retry, nullptr);
            // The retry repeats the whole check. As the address is unchanged and nothing has been
            // stored, the source stays empty and a block is shown again.
            engine().tap(centreOf(*retry));
            EXPECT_EQ(video->getSource(), "");
            EXPECT_NE(video->getChildByName("video_failed"), nullptr);
        }
        card->removeFromParent();
    }
}

// The words are given in the order in which they must be placed; they serve both as the tiles and
// as the answer. isChoice and rightCount keep their defaults.
Zintra assembly(std::vector<std::string> words) {
    Zintra z;
    z.answers = std::move(words);
    return z;
}

TEST_F(TrainingCardTest, AssemblyByTaps) {
    auto card = showZintra(assembly({"Hello,", "world"}));
    // One slot for two words: the card offers a single slot at a time and adds the next when that
    // one is filled.
    ASSERT_EQ(card->getAnswers().size(), 1u);
    // Tiles show the normalised words; before the first slot is active a right tap goes back.
    tapTile(*card, "hello");
    // The slot is still inactive at 0.3 s and active at 0.6 s. A right word tapped in between goes
    // back without counting as a mistake.
    engine().advanceSeconds(0.3);
    EXPECT_TRUE(card->getAnswers()[0]->isEmpty);
    EXPECT_FALSE(card->getHasError());
    engine().advanceSeconds(0.3);
    ASSERT_TRUE(card->getAnswers()[0]->isActive);

    tapTile(*card, "hello");
    ASSERT_EQ(card->getAnswers().size(), 1u);  // the filled slot left the list; a new one
    engine().advanceSeconds(0.3);
    // Placed tiles are found by this name. On placement the title changes from the normalised
    // "hello" to the word as written, "Hello,".
    auto* placed = static_cast<ZintraSpriteDrag*>(card->findDescendantByName("holdingPiece"));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getTitle()->getString(), "Hello,");
    EXPECT_FALSE(placed->movable);
    // The second slot is active 0.3 s after the placement, sooner than the first one after the
    // card was shown.
    EXPECT_TRUE(card->getAnswers()[0]->isActive);
    EXPECT_EQ(card->getAnswers()[0]->phrases.first, "world");
    EXPECT_TRUE(observer.done.empty());

    tapTile(*card, "world");
    // No time is let pass: placing the last word completes the card within the tap.
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    EXPECT_TRUE(card->getIsDone());
}

// A tile outside its scroll view's viewport is out of sight: a tap there is not for it.
TEST_F(TrainingCardTest, TilesAreHitOnlyWhereTheViewportShowsThem) {
    auto viewport = engine::Node::create();
    // Clipping is what makes the viewport's edge count for touches; the tile itself stays where it
    // was in the world.
    viewport->setClippingEnabled(true);
    engine().scene().addChild(viewport, 100);
    auto card = ZintraButtonList::create(assembly({"Hello,", "world"}));
    ASSERT_TRUE(card);
    card->setObserver(&observer);
    viewport->addChild(card);
    // The slot has to be active before the taps below. Otherwise they would leave it empty for
    // that reason, and the test would prove nothing about the viewport.
    engine().advanceSeconds(0.6);
    ZintraSpriteDrag* hello = tile(*card, "hello");
    ASSERT_NE(hello, nullptr);
    const engine::Rect tileBox = hello->getWorldBoundingBox();
    // The viewport ends just above the tile.
    viewport->setContentSize({ScreenConfig::getScreenSize().width, 10000});
    // The viewport goes up by as much as the card goes down inside it, so the tile keeps its world
    // position and now lies 1 point below the visible area.
    viewport->setPosition(0, tileBox.getMaxY() + 1);
    card->setPosition(0, -tileBox.getMaxY() - 1);
    tapTile(*card, "hello");
    engine().advanceSeconds(0.3);
    EXPECT_TRUE(card->getAnswers()[0]->isEmpty);
    EXPECT_TRUE(hello->movable);
    // In sight, a wrong word at an active slot would set the error; that it stays clear shows the
    // tap did not arrive.
    tapTile(*card, "world");  // a wrong tile out of sight marks nothing
    engine().advanceSeconds(0.3);
    EXPECT_FALSE(card->getHasError());

    // Both moves are undone, so the tile is again at the same world position but inside the
    // viewport, and the same tap now places it.
    viewport->setPosition(0, 0);
    card->setPosition(0, 0);
    tapTile(*card, "hello");
    engine().advanceSeconds(0.3);
    EXPECT_FALSE(hello->movable);
}

TEST_F(TrainingCardTest, AssemblyWrongTilesAndDrags) {
    struct Case {
        const char* what;
        const char* tile;
        engine::Vec2 releaseOffset;
        double holdSeconds;
        bool placed;
        bool error;
    };
    // Only a quick release at the place of the press is a tap. A tap on a wrong tile is a mistake,
    // while a release 40 points away or a hold of 3 s is neither a placement nor a mistake,
    // whichever tile it was.
    const Case cases[] = {
        {"wrong tile tapped", "b", {0, 0}, 0, false, true},
        {"wrong tile dragged away", "b", {0, 40}, 0, false, false},
        {"right tile held 3 s", "a", {0, 0}, 3, false, false},
        {"right tile tapped", "a", {0, 0}, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = showZintra(assembly({"a", "b"}));
        engine().advanceSeconds(0.6);
        ZintraSpriteDrag* t = tile(*card, c.tile);
        ASSERT_NE(t, nullptr);
        const engine::Vec2 start = t->getPosition();
        const engine::Vec2 at = centreOf(*t);
        engine().touchDown(at);
        engine().advanceSeconds(c.holdSeconds);
        // No move is sent before the release, so the offset reaches the card only through the
        // release point.
        engine().touchUp(at + c.releaseOffset);
        // Long enough for the tile to fly back and for the shake after a mistake to end, so that
        // the position can be compared exactly.
        engine().advanceSeconds(1.5);
        EXPECT_EQ(card->findDescendantByName("holdingPiece") != nullptr, c.placed);
        EXPECT_EQ(card->getHasError(), c.error);
        if (!c.placed) {
            EXPECT_EQ(t->getPosition(), start);  // back where it was, after any shake
            EXPECT_TRUE(t->movable);
        }
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, DroppingNearTheSlotPlacesWithoutATap) {
    auto card = showZintra(assembly({"a", "b"}));
    engine().advanceSeconds(0.6);
    ZintraSpriteDrag* t = tile(*card, "a");
    ASSERT_NE(t, nullptr);
    // No move between press and release: the tile lies where it was pressed, next to the slot.
    ZintraAnswerSprite* slot = card->getAnswers()[0].get();
    // The slot is brought to the tile, which makes the drop count without any drag.
    moveNextTo(*slot, *t);
    engine().touchDown(centreOf(*t));
    // Three seconds rule out a tap, so only the distance between tile and slot can place the word.
    engine().advanceSeconds(3);
    // The finger leaves 300 points to the right of the tile. The word is placed all the same,
    // since the tile's position decides and not the finger's.
    engine().touchUp(centreOf(*t) + engine::Vec2(300, 0));
    EXPECT_NE(card->findDescendantByName("holdingPiece"), nullptr);
    EXPECT_FALSE(card->getHasError());
}

TEST_F(TrainingCardTest, OnlyTheFingerThatPressedATileReleasesIt) {
    auto card = showZintra(assembly({"a", "b"}));
    engine().advanceSeconds(0.6);
    ZintraSpriteDrag* t = tile(*card, "a");
    ASSERT_NE(t, nullptr);
    engine().touchDown(centreOf(*t), 0);
    // The second argument tells the fingers apart. Finger 1 goes down and up away from the tile
    // while finger 0 still holds it.
    engine().touchDown({10, 10}, 1);
    engine().touchUp({10, 10}, 1);  // another finger: the tile stays pressed
    EXPECT_EQ(card->findDescendantByName("holdingPiece"), nullptr);
    engine().touchUp(centreOf(*t), 0);
    EXPECT_NE(card->findDescendantByName("holdingPiece"), nullptr);
    EXPECT_FALSE(card->getHasError());
}

TEST_F(TrainingCardTest, EitherOfTwoEqualWordsFits) {
    auto card = showZintra(assembly({"to", "be", "or", "not", "to", "be"}));
    engine().advanceSeconds(0.6);
    // "to" and "be" come twice, and tile() gives whichever movable one it meets first. The slot
    // therefore has to compare words; tying it to one particular tile would make the first "to"
    // fail in half of the possible orders.
    for (const char* word : {"to", "be", "or", "not", "to", "be"}) {
        SCOPED_TRACE(word);
        // The taps follow each other with no time between them: only the first slot has to be
        // waited for, the later ones take a tile at once.
        tapTile(*card, word);
    }
    EXPECT_EQ(observer.done, std::vector<bool>{true});
}

TEST_F(TrainingCardTest, WideTilesWrapWithinTheScreen) {
    const std::string longText(200, 'w');
    auto card = showZintra(assembly({longText}));
    const float width = card->getTiles().front()->getContentSize().width;
    // The text has no space to break at, so the tile can stay within the screen's width less 100
    // only by breaking inside the word, which the line count below confirms.
    EXPECT_LE(width, ScreenConfig::getScreenSize().width - 100 + 0.5f);
    EXPECT_GT(card->getTiles().front()->getTitle()->getStringNumLines(), 1);
}

// The right options come first: with a rightCount of 2, options 0 and 1 are right and the others
// wrong.
Zintra choice(std::vector<std::string> options, int rightCount) {
    Zintra z;
    z.isChoice = true;
    z.answers = std::move(options);
    z.rightCount = rightCount;
    return z;
}

TEST_F(TrainingCardTest, ChoiceWithOneOrSeveralRightOptions) {
    struct Case {
        const char* what;
        Zintra record;
        std::vector<std::string> taps;
        std::vector<bool> done;
        bool error;
    };
    // Right options may be tapped in any order, but each of them is needed: with two right ones a
    // single tap leaves the card open. A wrong tap does not end the card either; it turns the
    // later result into false.
    const Case cases[] = {
        {"one right", choice({"Hi!", "Bye!", "Night!"}, 1), {"Hi!"}, {true}, false},
        {"wrong first", choice({"Hi!", "Bye!", "Night!"}, 1), {"Bye!", "Hi!"}, {false}, true},
        {"two right, any order", choice({"a", "b", "c"}, 2), {"b", "a"}, {true}, false},
        {"two right, one tapped", choice({"a", "b", "c"}, 2), {"a"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer = {};
        auto card = showZintra(c.record);
        engine().advanceSeconds(0.6);
        for (const std::string& text : c.taps) {
            tapTile(*card, text);
            // Gives the next slot, or the shake after a wrong option, time to finish before the
            // following tap.
            engine().advanceSeconds(0.6);
        }
        EXPECT_EQ(observer.done, c.done);
        EXPECT_EQ(card->getHasError(), c.error);
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, SoundOptionsMustBeChosenInOrder) {
    Zintra record = choice({"r0.m4a", "r1.m4a", "w.m4a"}, 2);
    auto card = showZintra(record);
    ASSERT_EQ(card->getOptionButtons().size(), 3u);
    // Options that are sounds become buttons to press instead of tiles to place, so there are no
    // slots.
    EXPECT_TRUE(card->getAnswers().empty());
    auto buttonFor = [&](int index) -> ZintraButton* {
        for (const auto& b : card->getOptionButtons()) {
            // The tag holds the option's index in the record, which finds a button wherever it
            // lies on the card.
            if (b->getTag() == index) {
                return b.get();
            }
        }
        return nullptr;
    };
    auto choose = [&](int index) {
        ZintraButton* b = buttonFor(index);
        ASSERT_NE(b, nullptr);
        engine().tap(centreOf(*b));
        engine().advanceSeconds(0.1);
    };
    // Option 1 is a right one, yet it comes too early: with nothing placed the card expects index
    // 0, so this is a mistake and the count stays at 0.
    choose(1);
    EXPECT_TRUE(card->getHasError());
    EXPECT_EQ(card->getPlacedCount(), 0);
    choose(0);
    EXPECT_EQ(card->getPlacedCount(), 1);
    choose(2);  // wrong: its index is not below the right count
    EXPECT_EQ(card->getPlacedCount(), 1);
    // The second placement reaches the right count and ends the card, with false because of the
    // two mistakes before it.
    choose(1);
    EXPECT_EQ(observer.done, std::vector<bool>{false});
    choose(2);  // after the end: ignored
    EXPECT_EQ(observer.done.size(), 1u);
    EXPECT_EQ(card->getPlacedCount(), 2);
}

SelectText phraseWithGaps() {
    SelectText s;
    s.textParts = {"I", "a student, and he", "one too."};
    s.choices = {{"am", "is", "are"}, {"is", "am"}};
    s.voice = "";
    return s;
}

// The movable tiles in the bottom area, by their texts.
std::vector<std::string> bottomWords(const TrainingView& card) {
    std::vector<std::string> words;
    for (const auto& child : card.getBottomArea()->getChildren()) {
        auto* t = dynamic_cast<ZintraSpriteDrag*>(child.get());
        if (t != nullptr && t->movable) {
            words.push_back(t->getTitle()->getString());
        }
    }
    // Sorted so that the comparison does not depend on the order in which the tiles were laid out.
    std::sort(words.begin(), words.end());
    return words;
}

TEST_F(TrainingCardTest, GapsAreFilledOneAfterAnotherEachFromItsOwnTiles) {
    struct Case {
        const char* what;
        std::vector<std::string> taps;
        std::vector<bool> done;
        bool error;
    };
    // In the second case "is" is wrong for the first gap although it is right for the second: a
    // word is judged by the open gap alone. The card then goes on as usual and ends with false.
    const Case cases[] = {
        {"right words", {"am", "is"}, {true}, false},
        {"a wrong word first, then right", {"is", "am", "is"}, {false}, true},
        {"the first gap only", {"am"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer = {};
        auto card = ZintraSelect::create(phraseWithGaps());
        ASSERT_TRUE(card);
        show(card);
        EXPECT_EQ(card->getGapCount(), 2);
        ASSERT_EQ(card->getAnswers().size(), 1u);  // only the open gap takes tiles
        EXPECT_EQ(card->getCurrentWord(), "am");
        EXPECT_EQ(bottomWords(*card), (std::vector<std::string>{"am", "are", "is"}));
        engine().advanceSeconds(0.6);
        for (const std::string& word : c.taps) {
            tapTile(*card, word);
            engine().advanceSeconds(1.5);
        }
        EXPECT_EQ(observer.done, c.done);
        EXPECT_EQ(card->getHasError(), c.error);
        if (c.done.empty()) {
            // The rest of the first set flipped away; the second gap's words arrived.
            EXPECT_EQ(card->getFilledCount(), 1);
            EXPECT_EQ(card->getCurrentWord(), "is");
            // "am" and "is" are in both sets, so the words alone do not show that the tiles
            // changed. The missing "are" and the exact number of children do: the first set's
            // leftovers are gone from the area.
            EXPECT_EQ(bottomWords(*card), (std::vector<std::string>{"am", "is"}));
            EXPECT_EQ(card->getBottomArea()->getChildren().size(), 2u);
            ASSERT_EQ(card->getAnswers().size(), 1u);
            EXPECT_TRUE(card->getAnswers()[0]->isActive);
            // Tiles are scaled while they flip; a tile that has fully arrived is back at 1.
            EXPECT_EQ(card->getTiles().front()->getScaleX(), 1.0f);
        }
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, GapsBeyondThePiecesAreNeitherShownNorCounted) {
    SelectText s;
    s.textParts = {"I"};
    // Two sets for one text piece: only the first has a place in the text. If the second were
    // counted, the card would wait for a word that has no gap and could not be finished.
    s.choices = {{"am"}, {"is"}};
    auto card = ZintraSelect::create(s);
    ASSERT_TRUE(card);
    show(card);
    EXPECT_EQ(card->getGapCount(), 1);
    engine().advanceSeconds(0.6);
    tapTile(*card, "am");
    EXPECT_EQ(observer.done, std::vector<bool>{true});
}

TEST_F(TrainingCardTest, ListeningWithTheButtonShowsThePhrasesAndEndsByIt) {
    Listening l;
    l.phrases = {"I go", "He went"};
    l.phraseVoices = {"p1.m4a", "p2.m4a"};
    l.withButton = true;
    auto card = ZintraListening::create(l);
    ASSERT_TRUE(card);
    show(card);
    EXPECT_EQ(card->getTarget(), ZintraListening::kButtonModeTarget);
    EXPECT_TRUE(card->getAnswers().empty());
    EXPECT_NE(findText(*card, "went"), nullptr);
    auto* speaker = card->findDescendant(
        [](const engine::Node& n) { return n.getTag() == ZintraListening::kPhraseSoundTag; });
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->getName(), "p1.m4a");
    ASSERT_NE(card->getNextButton(), nullptr);
    // This is the only way to finish here, as there are no slots to fill.
    engine().tap(centreOf(*card->getNextButton()));
    engine().tap(centreOf(*card->getNextButton()));  // done: the second press is ignored
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    EXPECT_EQ(card->getAnsweredCount(), 1);
    EXPECT_FALSE(card->getNextButton()->isEnabled());
}

TEST_F(TrainingCardTest, ListeningRightWordsGoIntoTheFirstEmptySlotInAnyOrder) {
    Listening l;
    l.phraseVoices = {"p.m4a"};
    l.rightAnswers = {"go", "went"};
    // Voices belong to the right answers by index, and an empty one means the word has no sound.
    l.rightVoices = {"go.m4a", ""};
    l.wrongAnswers = {"ran"};
    auto card = ZintraListening::create(l);
    ASSERT_TRUE(card);
    show(card);
    // One slot for each right answer, while the tiles also include the wrong one.
    ASSERT_EQ(card->getAnswers().size(), 2u);
    EXPECT_EQ(card->getSetTiles().size(), 3u);
    EXPECT_EQ(tile(*card, "went")->voice, "");
    EXPECT_EQ(tile(*card, "go")->voice, "go.m4a");
    engine().advanceSeconds(0.6);

    // Fetched before the tap because tile() finds only movable tiles, and this one is placed
    // afterwards.
    ZintraSpriteDrag* went = tile(*card, "went");
    tapTile(*card, "went");
    engine().advanceSeconds(0.2);
    // "went" is the second right answer but goes into the first slot: any right word fits, and the
    // first empty slot takes it.
    EXPECT_EQ(went->getParent(), card->getAnswers()[0].get());  // the first slot
    EXPECT_EQ(went->getRedCover()->getOpacity(), 0);            // a right word never flashes red
    EXPECT_FALSE(card->getHasError());

    ZintraSpriteDrag* ran = tile(*card, "ran");
    tapTile(*card, "ran");
    engine().advanceSeconds(0.2);
    EXPECT_TRUE(card->getHasError());
    EXPECT_TRUE(ran->movable);
    // Looked at 0.2 s after the tap, while the red cover is still visible; the 1.5 s further down
    // let it fade and the tile return.
    EXPECT_GT(ran->getRedCover()->getOpacity(), 0);  // the active slot's flash
    EXPECT_TRUE(observer.done.empty());

    engine().advanceSeconds(1.5);
    tapTile(*card, "go");
    EXPECT_EQ(card->getAnsweredCount(), 2);
    EXPECT_EQ(observer.done, std::vector<bool>{false});
}

TEST(TranslateTextTest, TypedAnswersMatchByTheirLatinLettersApostrophesAndHyphens) {
    struct Case {
        const char* answer;
        const char* typed;
        bool correct;
    };
    // Both texts are reduced to Latin letters, apostrophes and hyphens, without regard to case,
    // and then compared. "Thank you!" and "Спасибо thank you 2" both leave "thankyou". For "42" or
    // "Спасибо" nothing would be left, and an empty field would match, so such answers are
    // compared as written, apart from spaces around them.
    const Case cases[] = {
        {"I'm fine.", "im fine", false},  // the apostrophe stays
        {"I'm fine.", "I'm  FINE", true},
        {"well-known", "well known", false},  // the hyphen stays, the space goes
        {"Ice cream!", "icecream", true},
        {"Thank you!", "Спасибо thank you 2", true},
        // Answers with no Latin letter match only their own text, never an empty field.
        {"42", "", false},
        {"42", " 42 ", true},
        {"42", "43", false},
        {"Спасибо", "", false},
        {"Спасибо", "Спасибо", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " / " + c.typed);
        EXPECT_EQ(ZintraTranslateText::isCorrect(c.answer, c.typed), c.correct);
    }
}

// The voices belong to the answers by index; with an empty list the accepted answer has no sound.
TextTranslate translation(std::vector<std::string> answers, std::vector<std::string> voices) {
    TextTranslate t;
    t.text = "Спасибо!";
    t.clues = {"Переведите на английский"};
    t.rightAnswers = std::move(answers);
    t.rightVoices = std::move(voices);
    return t;
}

TEST_F(TrainingCardTest, TranslationPressesRightWrongAndTheRevealedAnswer) {
    struct Case {
        const char* what;
        std::vector<std::string> answers;
        std::vector<std::string> typed;  // one press each
        std::vector<bool> done;
        int attempts;
        const char* shown;  // in the field at the end
    };
    // Each press counts as an attempt. The third wrong one puts the answer into the field and
    // disables it but does not finish the card; a fourth press does, with false. An accepted
    // answer replaces what was typed, so "thank YOU" ends as "Thank you!".
    const Case cases[] = {
        {"right at once", {"Thank you!", "Thanks!"}, {"thank YOU"}, {true}, 1, "Thank you!"},
        {"the second answer", {"Thank you!", "Thanks!"}, {"thanks"}, {true}, 1, "Thanks!"},
        {"wrong, then right", {"Thank you!"}, {"thank", "thank you"}, {false}, 2, "Thank you!"},
        {"three wrong: revealed", {"Thank you!"}, {"a", "b", "c"}, {}, 3, "Thank you!"},
        {"revealed, then pressed", {"Thank you!"}, {"a", "b", "c", ""}, {false}, 4, "Thank you!"},
        {"digits only, empty field", {"42"}, {""}, {}, 1, ""},
        {"digits only, typed", {"42"}, {"", "42"}, {false}, 2, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer = {};
        auto card = ZintraTranslateText::create(translation(c.answers, {}));
        ASSERT_TRUE(card);
        show(card);
        for (const std::string& typed : c.typed) {
            // After the answer is revealed the field is disabled and must keep its text. Without
            // this test the last "" of the fifth case would wipe it out.
            if (card->getInput()->isEnabled()) {
                card->getInput()->setText(typed);
            }
            engine().tap(centreOf(*card->getContinueButton()));
            engine().advanceSeconds(0.5);
        }
        EXPECT_EQ(observer.done, c.done);
        EXPECT_EQ(card->getAttempts(), c.attempts);
        EXPECT_EQ(card->getInput()->getText(), c.shown);
        const bool revealedOrDone = !c.done.empty() || c.attempts >= 3;
        EXPECT_EQ(card->getInput()->isEnabled(), !revealedOrDone);
        // A single press that finished the card is the one way to stay without a mistake; a second
        // press or an unfinished card implies that a wrong text was pressed.
        EXPECT_EQ(card->getHasError(), c.typed.size() > 1 || c.done.empty());
        ASSERT_NE(card->getFieldCover(), nullptr);
        // Back in its place in the row after the shake.
        EXPECT_FLOAT_EQ(
            card->getInput()->getPositionX(),
            35 + card->getInput()->getAnchorPoint().x * card->getInput()->getContentSize().width);
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, ReturnInTheTranslationFieldPressesContinue) {
    auto card = ZintraTranslateText::create(translation({"Thank you!"}, {}));
    ASSERT_TRUE(card);
    show(card);
    engine().tap(centreOf(*card->getInput()));
    ASSERT_TRUE(card->getInput()->isEditing());
    engine().type("thank");
    // Return acts as a press of the continue button: the text is judged as an attempt and the
    // keyboard closes.
    engine().director().getTextInput().insertReturn();
    engine().advanceSeconds(0.5);
    EXPECT_EQ(card->getInput()->getText(), "thank");  // no line break typed
    EXPECT_EQ(card->getAttempts(), 1);
    EXPECT_TRUE(card->getHasError());
    EXPECT_FALSE(card->getInput()->isEditing());
    engine().tap(centreOf(*card->getInput()));
    // The field kept "thank" after the wrong attempt, so typing goes on from there and makes
    // "thank you".
    engine().type(" you");
    engine().director().getTextInput().insertReturn();
    engine().advanceSeconds(0.5);
    EXPECT_EQ(card->getAttempts(), 2);
    EXPECT_EQ(observer.done, std::vector<bool>{false});
    EXPECT_EQ(card->getInput()->getText(), "Thank you!");
}

TEST_F(TrainingCardTest, TranslationSpeaksTheAcceptedAnswerOnce) {
    const std::string first = "http://127.0.0.1:1/media/sound/thank_you.m4a";
    const std::string second = "http://127.0.0.1:1/media/sound/thanks.m4a";
    // Both answers normalise alike: only the first is used.
    auto card =
        ZintraTranslateText::create(translation({"Thank you", "thank you!"}, {first, second}));
    ASSERT_TRUE(card);
    LessonDownloader::getInstance()->saveContent(card->getLessonId(), first, std::string("abc"));
    show(card);
    card->getInput()->setText("Thank you");
    engine().tap(centreOf(*card->getContinueButton()));
    engine().tap(centreOf(*card->getContinueButton()));  // disabled once right
    // The second answer is the same once normalised, so the match could have been credited to
    // either. The first one wins, and its sound is the one used.
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    // Only the first answer's sound is stored: it is the one that starts at once.
    EXPECT_EQ(scripted.callsNamed("createWithFile").size(), 1u);
    EXPECT_FALSE(card->getContinueButton()->isEnabled());
}

TEST_F(TrainingCardTest, TranslationFieldGrowsWithTheFirstAnswer) {
    const float dpi = ScreenConfig::getScaledpi();
    const float width = ScreenConfig::getScreenSize().width;
    for (size_t bytes : {size_t{0}, size_t{10}, size_t{60}, size_t{200}}) {
        SCOPED_TRACE(bytes);
        // With a dpi of 1.35 and a width of 1536, 60 bytes give 1.35 * 50 * 60 * 0.85 * 0.5 / 1536
        // = 1.12, so one extra line and a height of 300; 200 bytes give 3.7, three extra lines and
        // 600. The field never falls below one line of 150.
        const float lines = std::floor(dpi * 50 * static_cast<float>(bytes) * 0.85f * 0.5f / width);
        EXPECT_FLOAT_EQ(ZintraTranslateText::fieldHeight(bytes), 150 * (1 + lines));
    }
    // The formula above repeats the one under test, so a fixed number is checked as well where the
    // screen has just these values.
    if (dpi == 1.35f && width == 1536) {
        EXPECT_FLOAT_EQ(ZintraTranslateText::fieldHeight(60), 300);
    }
    auto card = ZintraTranslateText::create(translation({std::string(60, 'a')}, {}));
    EXPECT_FLOAT_EQ(card->getInput()->getContentSize().height,
                    ZintraTranslateText::fieldHeight(60));
    // Without an answer the height is that of a length of 0.
    auto none = ZintraTranslateText::create(translation({}, {}));
    EXPECT_FLOAT_EQ(none->getInput()->getContentSize().height, 150);
}

TEST_F(TrainingCardTest, TranslationWithABigTextMovesUpWhileTyping) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        auto card = ZintraTranslateText::create(translation({"Thank you!"}, {}));
        ASSERT_TRUE(card);
        if (big) {
            card->addBigText("Anna: Thank you!");
        }
        show(card);
        const engine::Vec2 start = card->getPosition();
        card->getInput()->openKeyboard();
        // Measured in the world, because it is the card that moves while the field keeps its place
        // within the row.
        const float rowBottom = card->getInput()->getParent()->getWorldBoundingBox().getMinY();
        if (big) {
            // With a big text the card rises until the row's lower edge is 10 points above three
            // quarters of the screen's height; without one it stays where it is.
            EXPECT_NEAR(rowBottom, 0.75f * ScreenConfig::getScreenSize().height + 10, 0.5f);
        } else {
            EXPECT_EQ(card->getPosition(), start);
        }
        card->getInput()->closeKeyboard();
        // Compared exactly: the card must return to its old position, or it would creep upwards
        // with each opening of the keyboard.
        EXPECT_EQ(card->getPosition(), start);
        card->removeFromParent();
    }
}

// The tile of a matching card that shows `second` and would match `first`.
ZintraSpriteDrag* matchTile(const ZintraPhraseLink& card, const std::string& first) {
    // Goes by the left side, which the tile does not show, so two tiles with the same text can be
    // told apart. Unlike tile() it does not report a missing tile but gives null.
    for (const auto& t : card.getTiles()) {
        if (t->phrases.first == first && t->movable) {
            return t.get();
        }
    }
    return nullptr;
}

std::vector<Phrases> pairsOf(std::vector<std::pair<std::string, std::string>> sides) {
    std::vector<Phrases> pairs;
    for (auto& [first, second] : sides) {
        // The third field is the pair's sound; left empty, nothing is played after a match.
        pairs.push_back({first, second, ""});
    }
    return pairs;
}

TEST_F(TrainingCardTest, MatchingRowsKeepTheirOrderAndTheSlotsFillInTurn) {
    auto card = ZintraPhraseLink::create(
        pairsOf({{"Привет!", "Hello!"}, {"Пока!", "Bye!"}, {"До свидания!", "Goodbye!"}}), false);
    ASSERT_TRUE(card);
    show(card);
    ASSERT_EQ(card->getAnswers().size(), 3u);
    // The left sides keep the order of the pairs. The tiles need not, which is why the loop below
    // looks each one up by its left side.
    EXPECT_EQ(card->getAnswers()[0]->phrases.first, "Привет!");
    EXPECT_EQ(card->getAnswers()[2]->phrases.first, "До свидания!");
    EXPECT_EQ(card->getTiles().size(), 3u);
    EXPECT_EQ(card->getRemaining(), 3);
    engine().advanceSeconds(0.6);
    for (const char* first : {"Привет!", "Пока!", "До свидания!"}) {
        SCOPED_TRACE(first);
        ZintraSpriteDrag* t = matchTile(*card, first);
        ASSERT_NE(t, nullptr);
        engine().tap(centreOf(*t));
        // Time for the next row's slot to become active, without which the following tap would be
        // sent back.
        engine().advanceSeconds(0.3);
        EXPECT_FALSE(t->movable);
    }
    EXPECT_EQ(observer.done, std::vector<bool>{true});
}

TEST_F(TrainingCardTest, MatchingWrongTilesAndTapsBeforeASlotIsActive) {
    struct Case {
        const char* what;
        double waitFirst;  // before the first slot is active, or after
        engine::Vec2 releaseOffset;
        bool error;
    };
    // A mistake needs an active slot and a tap. At 0.1 s no slot is active yet, and a release 40
    // points away is a drag to nowhere, so neither counts against the learner.
    const Case cases[] = {
        {"wrong tile at the active slot", 0.6, {0, 0}, true},
        {"wrong tile before any slot is active", 0.1, {0, 0}, false},
        {"wrong tile dragged away from every slot", 0.6, {0, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observer = {};
        auto card = ZintraPhraseLink::create(pairsOf({{"a", "A"}, {"b", "B"}}), false);
        ASSERT_TRUE(card);
        show(card);
        engine().advanceSeconds(c.waitFirst);
        ZintraSpriteDrag* wrong = matchTile(*card, "b");
        ASSERT_NE(wrong, nullptr);
        const engine::Vec2 start = wrong->getPosition();
        engine().touchDown(centreOf(*wrong));
        engine().touchUp(centreOf(*wrong) + c.releaseOffset);
        engine().advanceSeconds(0.2);
        EXPECT_EQ(card->getHasError(), c.error);
        // Checked after 0.2 s, while the red cover is still up; by the end of the next 1.5 s the
        // tile is back in place.
        EXPECT_EQ(wrong->getRedCover()->getOpacity() > 0, c.error);
        engine().advanceSeconds(1.5);
        EXPECT_EQ(wrong->getPosition(), start);  // back, after the shake
        EXPECT_TRUE(wrong->movable);
        // The card can still be finished.
        engine().advanceSeconds(0.6);
        for (const char* first : {"a", "b"}) {
            engine().tap(centreOf(*matchTile(*card, first)));
            engine().advanceSeconds(0.3);
        }
        // Each case ends with a finished card, and the result tells whether the wrong tile had
        // been counted.
        EXPECT_EQ(observer.done, std::vector<bool>{!c.error});
        card->removeFromParent();
    }
}

TEST_F(TrainingCardTest, MatchingTileDroppedNearASlotThatIsNotActiveGoesIn) {
    auto card = ZintraPhraseLink::create(pairsOf({{"a", "A"}, {"b", "B"}}), false);
    ASSERT_TRUE(card);
    show(card);
    engine().advanceSeconds(0.6);
    ZintraSpriteDrag* t = matchTile(*card, "b");
    ZintraAnswerSprite* slot = card->getAnswers()[1].get();
    ASSERT_FALSE(slot->isActive);
    // No move between press and release: the tile lies next to the slot, far from the release.
    moveNextTo(*slot, *t);
    engine().touchDown(centreOf(*t));
    // Too long for a tap, which would have gone to the active first slot and been wrong there. The
    // drop goes by nearness, so the inactive slot takes the tile.
    engine().advanceSeconds(3);
    engine().touchUp(centreOf(*t) + engine::Vec2(300, 0));
    EXPECT_EQ(t->getParent(), slot);
    EXPECT_FALSE(card->getHasError());
    EXPECT_EQ(card->getRemaining(), 1);
}

TEST_F(TrainingCardTest, MatchingCountsOnlyPairsWithBothSides) {
    auto card = ZintraPhraseLink::create(pairsOf({{"a", ""}, {"", "b"}, {"c", "d"}}), false);
    ASSERT_TRUE(card);
    show(card);
    // Three pairs, one of them complete. The lone "a" is shown without a slot and the lone "b" is
    // a tile without a target; counting either would leave the card impossible to finish.
    EXPECT_EQ(card->getRemaining(), 1);
    EXPECT_EQ(card->getAnswers().size(), 1u);  // the lone left side has no slot to fill
    EXPECT_NE(findText(*card, "a"), nullptr);
    EXPECT_EQ(card->getTiles().size(), 2u);
    engine().advanceSeconds(0.6);
    engine().tap(centreOf(*matchTile(*card, "c")));
    EXPECT_EQ(observer.done, std::vector<bool>{true});
}

TEST_F(TrainingCardTest, MatchingEitherOfTwoEqualRightTextsFitsEitherSlot) {
    auto card =
        ZintraPhraseLink::create(pairsOf({{"Пока!", "Bye!"}, {"До встречи!", "Bye!"}}), false);
    ASSERT_TRUE(card);
    show(card);
    engine().advanceSeconds(0.6);
    // The tile of the second pair into the first slot, then the other.
    engine().tap(centreOf(*matchTile(*card, "До встречи!")));
    engine().advanceSeconds(0.3);
    // The tile came from the second pair, but both show "Bye!", so the first slot accepts it. Its
    // own tile then fits the other slot for the same reason.
    EXPECT_FALSE(card->getAnswers()[0]->isEmpty);
    engine().tap(centreOf(*matchTile(*card, "Пока!")));
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    EXPECT_FALSE(card->getHasError());
}

TEST_F(TrainingCardTest, MatchingSpeakersChooseTheirRowAndNoSoundFollowsAMatch) {
    std::vector<Phrases> pairs = {{"/media/words/hello.m4a", "hello", "/media/words/hello.m4a"},
                                  {"/media/words/bye.m4a", "bye", "/media/words/bye.m4a"}};
    auto card = ZintraPhraseLink::create(pairs, false);
    ASSERT_TRUE(card);
    show(card);
    EXPECT_TRUE(card->isSoundLeft());
    for (const auto& t : card->getTiles()) {
        // The sound already plays from the speaker on the left, so it is taken off the tile and is
        // not heard again after a match.
        EXPECT_EQ(t->voice, "");
    }
    std::vector<SoundButton*> speakers;
    // The visitor returns false throughout, so the search walks the whole tree and collects each
    // speaker on its way.
    card->findDescendant([&](const engine::Node& n) {
        if (auto* s = dynamic_cast<const SoundButton*>(&n)) {
            speakers.push_back(const_cast<SoundButton*>(s));
        }
        return false;
    });
    ASSERT_EQ(speakers.size(), 2u);
    engine().advanceSeconds(0.6);
    EXPECT_TRUE(card->getAnswers()[0]->isActive);
    engine().tap(centreOf(*speakers[1]));
    // Pressing a row's speaker makes that row's slot the active one, and there is one active slot
    // at a time. Once it is filled, the turn goes back to the first empty row.
    EXPECT_FALSE(card->getAnswers()[0]->isActive);
    EXPECT_TRUE(card->getAnswers()[1]->isActive);
    engine().tap(centreOf(*matchTile(*card, "/media/words/bye.m4a")));
    EXPECT_FALSE(card->getAnswers()[1]->isEmpty);
    EXPECT_TRUE(card->getAnswers()[0]->isActive);
    EXPECT_FALSE(card->getHasError());
}

TEST_F(TrainingCardTest, MatchingWithoutLeftSidesShowsOptionsToGoThrough) {
    const std::string cat = "http://127.0.0.1:1/media/words/cat.m4a";
    // The third pair has a sound but no text on either side, so it gets no button and does not
    // count: two options remain.
    const std::vector<Phrases> pairs = {{"", "cat", cat}, {"", "dog", ""}, {"", "", "x.m4a"}};
    auto card = ZintraPhraseLink::create(pairs, true);
    ASSERT_TRUE(card);
    LessonDownloader::getInstance()->saveContent(card->getLessonId(), cat, std::string("abc"));
    show(card);
    // No rows, slots or tiles: one button per right-hand text, above the (empty) label.
    EXPECT_TRUE(card->getAnswers().empty());
    EXPECT_TRUE(card->getTiles().empty());
    ASSERT_EQ(card->getOptionButtons().size(), 2u);
    EXPECT_EQ(card->getRemaining(), 2);
    const ZintraLabel* label = nullptr;
    card->findDescendant([&](const engine::Node& n) {
        // Keeps the first label that the walk meets and ignores the later ones.
        label = label != nullptr ? label : dynamic_cast<const ZintraLabel*>(&n);
        return false;
    });
    ASSERT_NE(label, nullptr);
    for (const auto& button : card->getOptionButtons()) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_GT(button->getWorldBoundingBox().getMinY(), label->getWorldBoundingBox().getMaxY());
    }
    // findText() gives the text node inside the button, so the button is its parent.
    ZintraButton* dog = findText(*card, "dog") != nullptr
                            ? dynamic_cast<ZintraButton*>(findText(*card, "dog")->getParent())
                            : nullptr;
    // The options may lie in either order, so "cat" is taken to be the one that is not "dog", and
    // its title is checked below.
    ZintraButton* catButton = card->getOptionButtons()[0].get() == dog
                                  ? card->getOptionButtons()[1].get()
                                  : card->getOptionButtons()[0].get();
    ASSERT_NE(dog, nullptr);
    ASSERT_EQ(catButton->getTitleText(), "cat");

    engine().advanceSeconds(0.6);
    engine().tap(centreOf(*dog));
    engine().tap(centreOf(*dog));  // done already: nothing more
    EXPECT_FALSE(dog->isEnabled());
    EXPECT_EQ(card->getRemaining(), 1);
    EXPECT_TRUE(observer.done.empty());
    EXPECT_TRUE(scripted.livePlayers().empty());  // "dog" has no sound

    // The last option ends the card. It has a stored sound, so `done` is told at once and `after`
    // waits for the player to end.
    engine().tap(centreOf(*catButton));
    EXPECT_EQ(observer.done, std::vector<bool>{true});
    ASSERT_EQ(scripted.livePlayers().size(), 1u);  // the last one's sound, then the end
    engine().advanceSeconds(1);
    EXPECT_TRUE(observer.after.empty());
    AudioPlayer::endPlayEvent(*scripted.livePlayers().begin());
    engine().advanceSeconds(0.1);
    EXPECT_EQ(observer.after, std::vector<bool>{true});
}

TEST_F(TrainingCardTest, MatchingPictureOpensLargeAndChoosesItsRow) {
    std::vector<Phrases> pairs = {{"http://127.0.0.1:1/media/pic/a.jpg", "mother", ""},
                                  {"http://127.0.0.1:1/media/pic/b.jpg", "father", ""}};
    auto card = ZintraPhraseLink::create(pairs, false);
    ASSERT_TRUE(card);
    show(card);
    std::vector<engine::Node*> pictures;
    card->findDescendant([&](const engine::Node& n) {
        // Collected by tag, in the order of the walk, so the second entry belongs to the second
        // row.
        if (n.getTag() == TrainingView::kImageTag) {
            pictures.push_back(const_cast<engine::Node*>(&n));
        }
        return false;
    });
    ASSERT_EQ(pictures.size(), 2u);
    engine().advanceSeconds(0.6);
    auto* button = static_cast<engine::Button*>(pictures[1]);
    button->setContentSize({100, 100});  // a picture that could not be fetched has no size
    engine().tap(centreOf(*button));
    EXPECT_TRUE(card->getAnswers()[1]->isActive);
    // The popup is looked for in the main scene and not in the card, since it lies over the whole
    // screen.
    EXPECT_NE(SceneManager::getMainScene()->findDescendant([](const engine::Node& n) {
        return dynamic_cast<const PicturePopup*>(&n) != nullptr;
    }),
              nullptr);
}

}  // namespace

// A held tile follows the finger; a release over the active slot is a tap there, a release
// elsewhere sends the tile back; on assembly and matching cards alike.
TEST_F(TrainingCardTest, HeldTilesFollowTheFingerAndDropOnSlots) {
    enum class Card { Assembly, Matching };
    enum class Drop { ActiveSlot, SecondSlot, Elsewhere, NearThePress, BackHome, Cancelled };
    struct Case {
        const char* what;
        Card card;
        const char* tile;  // the shown text (assembly) or the left side it matches (matching)
        Drop drop;
        double holdSeconds;
        bool placed;
        bool error;
    };
    // A drop on the active slot is judged like a tap, however long the tile was held. A slot that
    // is not active takes only its own tile. Any other drop, and a cancelled touch even over the
    // slot, sends the tile back with no mistake.
    const Case cases[] = {
        {"assembly: right tile onto the active slot", Card::Assembly, "a", Drop::ActiveSlot, 0,
         true, false},
        {"assembly: right tile held 3 s onto the active slot", Card::Assembly, "a",
         Drop::ActiveSlot, 3, true, false},
        {"assembly: wrong tile onto the active slot", Card::Assembly, "b", Drop::ActiveSlot, 0,
         false, true},
        {"assembly: right tile dropped elsewhere", Card::Assembly, "a", Drop::Elsewhere, 0, false,
         false},
        {"assembly: right tile dragged and dropped near its press", Card::Assembly, "a",
         Drop::NearThePress, 0, false, false},
        {"assembly: right tile, touch cancelled over the slot", Card::Assembly, "a",
         Drop::Cancelled, 0, false, false},
        {"assembly: wrong tile carried away and back where it was", Card::Assembly, "b",
         Drop::BackHome, 0, false, false},
        {"matching: right tile onto the active slot", Card::Matching, "a", Drop::ActiveSlot, 0,
         true, false},
        {"matching: wrong tile onto the active slot", Card::Matching, "b", Drop::ActiveSlot, 0,
         false, true},
        {"matching: tile onto its own slot that is not active", Card::Matching, "b",
         Drop::SecondSlot, 0, true, false},
        {"matching: right tile dropped elsewhere", Card::Matching, "a", Drop::Elsewhere, 0, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RefPtr<ZintraDragLayer> card;
        ZintraSpriteDrag* t = nullptr;
        if (c.card == Card::Assembly) {
            card = showZintra(assembly({"a", "b"}));
            t = tile(*card, c.tile);
        } else {
            auto matching = ZintraPhraseLink::create(pairsOf({{"a", "A"}, {"b", "B"}}), false);
            ASSERT_TRUE(matching);
            show(matching);
            t = matchTile(*matching, c.tile);
            card = matching;
        }
        ASSERT_NE(t, nullptr);
        engine().advanceSeconds(0.6);
        ASSERT_TRUE(card->getAnswers()[0]->isActive);
        ZintraAnswerSprite* target = card->getAnswers()[c.drop == Drop::SecondSlot ? 1 : 0].get();
        const engine::Vec2 start = t->getPosition();
        const engine::Vec2 press = centreOf(*t);
        engine::Vec2 to = centreOf(*target);
        // A cancelled touch keeps the slot's centre as its goal, so only the kind of ending
        // differs from a good drop. The two short distances, 20 and 5 points from the press, would
        // pass for a tap if the way between were ignored.
        if (c.drop == Drop::Elsewhere) {
            to = press + engine::Vec2(0, 400);
        } else if (c.drop == Drop::NearThePress) {
            to = press + engine::Vec2(20, 0);
        } else if (c.drop == Drop::BackHome) {
            to = press + engine::Vec2(5, 0);
        }

        engine().touchDown(press);
        engine().advanceSeconds(c.holdSeconds);
        // Through a point 200 above the press, then to the drop; the tile under the finger.
        const engine::Vec2 via = press + engine::Vec2(0, 200);
        // The detour makes this a real drag, so even a release right beside the press no longer
        // counts as a tap.
        engine().touchMove(via);
        engine().advanceFrames(1);
        EXPECT_LT(centreOf(*t).distance(via), 0.5f);
        engine().touchMove(to);
        engine().advanceFrames(1);
        // Still true over a slot: the tile does not snap in before the finger is lifted.
        EXPECT_LT(centreOf(*t).distance(to), 0.5f);
        if (c.drop == Drop::Cancelled) {
            engine().touchCancel();
        } else {
            engine().touchUp(to);
        }
        engine().advanceSeconds(0.2);
        // A placed tile becomes a child of its slot, which shows which slot took it.
        EXPECT_EQ(t->getParent() == target, c.placed);
        EXPECT_EQ(card->getHasError(), c.error);
        EXPECT_EQ(t->getRedCover()->getOpacity() > 0, c.error);
        if (!c.placed) {
            engine().advanceSeconds(1.5);
            EXPECT_EQ(t->getPosition(), start);  // back where it was, after any shake
            EXPECT_TRUE(t->movable);
            // Still a tile like the others: a tap puts a right one in.
            if (std::string(c.tile) == "a") {
                // The first slot is still empty and active, so the returned tile must answer a
                // tap. This is tried with "a" alone because "b" would be wrong there.
                engine().tap(centreOf(*t));
                EXPECT_FALSE(t->movable);  // placed
            }
        }
        card->removeFromParent();
    }
}

// On the training screen the cards lie in a scroll view: a drag that took a tile does not
// scroll it, a drag beside the tiles still does.
TEST_F(TrainingCardTest, DraggingATileDoesNotScrollTheCards) {
    auto scroll = engine::ScrollView::create();
    // Without bouncing the content can move only within its limits, so the movement checked at the
    // end is real scrolling.
    scroll->setBounceEnabled(false);
    scroll->setSwallowTouches(false);
    const engine::Size screen = ScreenConfig::getScreenSize();
    scroll->setContentSize({screen.width, screen.height / 2});
    engine().scene().addChild(scroll, 100);
    auto card = ZintraButtonList::create(assembly({"a", "b"}));
    ASSERT_TRUE(card);
    card->setObserver(&observer);
    // The content is four times as high as the view, which leaves room to scroll; the card is put
    // at its upper end, the part shown after jumpToTop().
    scroll->setInnerContainerSize({screen.width, screen.height * 2});
    scroll->addChild(card);
    card->setPosition(0, screen.height * 2 - card->getContentSize().height);
    engine().advanceSeconds(0.6);
    scroll->jumpToTop();
    ZintraSpriteDrag* t = tile(*card, "b");
    ASSERT_NE(t, nullptr);
    // The tile has to be visible inside the scroll view, or the press would not take it and the
    // drag would scroll instead.
    ASSERT_TRUE(t->hitTestVisible(centreOf(*t)));
    const engine::Vec2 inner = scroll->getInnerContainerPosition();
    const engine::Vec2 press = centreOf(*t);
    engine().touchDown(press);
    for (int step = 1; step <= 10; ++step) {
        // Ten steps of 30 points, one per frame, as a finger would move. That is 300 points in
        // all, enough to set the content moving if the tile had not taken the touch.
        engine().touchMove(press + engine::Vec2(0, 30.0f * step));
        engine().advanceFrames(1);
    }
    EXPECT_EQ(scroll->getInnerContainerPosition(), inner);
    EXPECT_LT(centreOf(*t).distance(press + engine::Vec2(0, 300)), 0.5f);
    engine().touchUp(press + engine::Vec2(0, 300));
    engine().advanceSeconds(1);

    // x = 20 is left of where a card's nodes begin (35 in a row, 50 in the bottom area), so this
    // press at the same height meets no tile.
    const engine::Vec2 beside{20, press.y};
    engine().touchDown(beside);
    for (int step = 1; step <= 10; ++step) {
        engine().touchMove(beside + engine::Vec2(0, 30.0f * step));
        engine().advanceFrames(1);
    }
    engine().touchUp(beside + engine::Vec2(0, 300));
    // From the top, an upward drag is the direction in which the content can move, so an unchanged
    // position would mean that the touch did not reach the scroll view.
    EXPECT_NE(scroll->getInnerContainerPosition(), inner);
}
