#pragma once

#include <string>

#include "app/ZintraBasePopup.h"
#include "ui/ZintraButton.h"

// What both word popups show: the English word in bold and its Russian translation over two
// sound buttons, the word at normal speed (orange) and slowly ("Замедленно", blue; grey and
// disabled when there is no slow sound). Sounds play through the lesson cache of `lessonId`,
// so they are removed with that lesson's media. A word without a translation shows "Перевод
// не найден" instead. Owned by the node tree; main thread.
class WordPopup : public ZintraBasePopup {
public:
    // The sound buttons, for tests (null until the content is built).
    ZintraButton* getNormalButton() const { return normalButton_.get(); }
    ZintraButton* getSlowButton() const { return slowButton_.get(); }

protected:
    WordPopup() = default;

    // Replaces the panel's children by the word content and slides the panel in.
    void buildWordContent(int lessonId, const std::string& wordEn, const std::string& wordRu,
                          const std::string& normalUrl, const std::string& slowUrl);

private:
    engine::RefPtr<ZintraButton> makeSoundButton(int lessonId, const std::string& url,
                                                 const std::string& icon, float iconScale,
                                                 float width);
    // The text block: the word in bold, then " — " and the translation; returns its top.
    float addWordText(const std::string& bold, const std::string& normal, float bottom);

    engine::RefPtr<ZintraButton> normalButton_;
    engine::RefPtr<ZintraButton> slowButton_;
};
