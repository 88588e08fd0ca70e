#pragma once

#include <string>

#include "api/ContentRecords.h"
#include "lesson/WordPopup.h"

// The translation of an English word tapped on a lesson's board, looked up on the server
// ("fast" at normal speed, "slow" slowly). While the request runs the popup shows the loader;
// a failed request shows the no-network block with a retry inside the panel. A reply that
// comes after the popup closed changes nothing.
//
// Use: create(), initWordContent(lessonId, word), SceneManager::showPopup(popup).
class KnowledgeWordPopup : public WordPopup {
public:
    static engine::RefPtr<KnowledgeWordPopup> create();

    // Dims the screen at once.
    void initUI() override;
    // Remembers the lesson (its cache keeps the sounds) and the word, then looks it up.
    void initWordContent(int lessonId, const std::string& word);
    void startDownload();
    void showWordContent(const KnowledgeWord& word);
    void showDisconnect();

    int getLessonId() const { return lessonId_; }
    const std::string& getWord() const { return word_; }

protected:
    KnowledgeWordPopup() = default;

private:
    int lessonId_ = -1;
    std::string word_;
};
