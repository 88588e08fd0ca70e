#pragma once

#include <string>

#include "api/ContentRecords.h"
#include "app/ZintraBasePopup.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/Widget.h"

// The lesson details popup of the lesson list: it fetches the lesson document and shows the
// lesson's number, title, description, word list, teacher and duration, with the buttons that
// start, continue or repeat the lesson or go straight to its test (both lead to the lesson
// video screen). A lesson that may not be opened yet says why instead. When the lesson cannot
// be fetched, the standard no-network block offers a retry. Details taller than the screen
// allows scroll (the scroll area "details") between the buttons and the badge, which stay in
// view; a word wider than the word list shrinks until it fits.
//
// The popup keeps itself alive while its request is out, so closing it early is safe. Shown
// with SceneManager::showPopup; owned by the node tree; main thread.
class InfoView : public ZintraBasePopup {
public:
    // Main and second button.
    static constexpr int kMainButtonTag = 2;
    static constexpr int kTestButtonTag = 3;

    static engine::RefPtr<InfoView> create();
    void initUI() override;

    // Stores the lesson and starts its download.
    void initLessonContent(int lessonId);
    // The loader, then the lesson request; its reply shows the content or the no-network block.
    void startDownload();
    void showLessonContent();
    void showDisconnect();
    // The lesson's words flowing in lines, each opening its look-up when touched.
    engine::RefPtr<engine::Layout> createWordsPanel(const Lesson& lesson);
    // The two buttons: leave for the lesson (main) or for its test (second); on touch end.
    void touchBackEvent(engine::Ref* sender, engine::Widget::TouchEventType type);

    int getLessonId() const { return lessonId_; }
    int getLessonNumber() const { return lessonNumber_; }

private:
    InfoView() = default;

    int lessonId_ = -1;
    int lessonNumber_ = 0;
    // Added to the body and title sizes: -6 on short phones, so that the popup fits.
    float fontDelta_ = 0;
};
