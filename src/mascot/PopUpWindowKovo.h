#pragma once

#include <functional>
#include <string>

#include "app/ZintraBasePopup.h"
#include "engine/text/Label.h"
#include "ui/ZintraButton.h"

// The popup in which the mascot speaks: buttons and centred texts stacked from the bottom up
// (what is added first is lowest), then the mascot's head standing half out of the top of the
// panel. Three variants are built and shown by the static `show…` operations: the store
// rating request, the offer of a lesson with a live teacher, and the question whether to go
// on with an unfinished test. Owned by the node tree once shown; main thread.
//
// Example (a variant of one's own):
//   auto popup = PopUpWindowKovo::create();
//   popup->addButton("Понятно")->addTouchEventListener(...);
//   popup->addLabel("Текст");
//   popup->finalaze();
//   SceneManager::showPopup(popup);
class PopUpWindowKovo : public ZintraBasePopup {
public:
    static constexpr float kItemSpacing = 50;

    // An empty popup; the cursor stands at (content width ÷ 2, 100).
    static engine::RefPtr<PopUpWindowKovo> create();

    // A `ZintraButton` half the content width wide, its bottom centre at the cursor; the
    // cursor moves up by its height + 50.
    engine::RefPtr<ZintraButton> addButton(const std::string& title);
    // A centred text in (50, 50, 50) wrapped at the content width − 200, its bottom centre at
    // the cursor; the cursor moves up by its height + 50.
    engine::RefPtr<engine::Label> addLabel(const std::string& text,
                                           const std::string& font = "SegoeUI");
    // The head on top, half outside the panel; the panel takes the cursor's height and slides
    // in.
    void finalaze();

    // The rating request: stores when it was shown; "Поставить оценку" opens the store page
    // (setting "store_url") and silences the request for good, "Мне не нравится это
    // приложение" opens the feedback form and silences it for this version.
    static engine::RefPtr<PopUpWindowKovo> showRateUsPopup();
    // The lesson with a live teacher: "Записаться на урок" runs `onSignUp`, "Пропустить урок"
    // `onSkip`; each then closes the popup.
    static engine::RefPtr<PopUpWindowKovo> showTalkLessonPopup(std::function<void()> onSignUp,
                                                               std::function<void()> onSkip);
    // `text` ("Продолжить тест?"): "Начать заново" runs `onRestart` and closes, "Продолжить"
    // only closes.
    static engine::RefPtr<PopUpWindowKovo> showContinue(const std::string& text,
                                                        std::function<void()> onRestart);

    const engine::Vec2& getCursor() const { return cursor; }

protected:
    PopUpWindowKovo() = default;
    void initUI() override;

private:
    float contentWidth() const;
    // When a touch on `button` ends: `action` (may be empty), then close.
    void closeAfter(ZintraButton& button, std::function<void()> action);
    // The two buttons of every variant, `width` wide: the lower one outlined.
    void addChoice(const std::string& lowerTitle, std::function<void()> lowerAction,
                   const std::string& upperTitle, std::function<void()> upperAction, float width);
    void finalazeAndShow();
    // The four bullet lines of the teacher offer, from " Живые преподаватели" up.
    void addTalkLessonLines();
    void addRatingStars();
    void addCloseMark();

    // Where the next item's bottom centre goes, in the panel's coordinates.
    engine::Vec2 cursor;
};
