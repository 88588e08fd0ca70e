#pragma once

#include <functional>
#include <string>

#include "app/TeacherBaseScene.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/widgets/EditBox.h"
#include "ui/RequestButtonLock.h"
#include "ui/ZintraButton.h"

// The feedback form (SceneType 14): it slides up over the current screen, attaches a
// screenshot of that screen, prefills the learner's e-mail and sends the message with a block
// of technical details (user page, lesson position, versions) to the server. While open it
// swallows every touch, so nothing underneath reacts; the cross and the back key close it
// without sending. Owned by the node tree; main thread.
//
// Openers set the members, then show it:
//   auto view = FeedbackView::create(SceneType::FeedbackView);
//   view->isFromVideo = true; view->atomId = knowledgeId; view->close_callback = ...;
//   SceneManager::showSceneFromBottom(view, 1);
// While a form is open (`isShown()`), `create` makes none: a second tap of any feedback
// button opens nothing.
//
// Nothing typed is lost: a send that fails leaves the form open with its text (the send
// button free again for another try), and a message closed unsent comes back in the next
// form of the process for the same learner; only a sent message leaves the form empty.
class FeedbackView : public TeacherBaseScene, public engine::EditBoxDelegate {
public:
    static constexpr float kSlideSeconds = 0.75f;
    static constexpr int kEmailMaxLength = 50;

    static engine::RefPtr<FeedbackView> create(SceneType type);
    // Whether a form is in the tree and not closing.
    static bool isShown();

    void initUI() override;
    // The send button (touch ended): checks both fields, then sends; closes once sent. The
    // button takes no presses while the message is on its way.
    void sendFeedback(engine::Ref* sender, engine::Widget::TouchEventType event);
    void screenshotCaptured(bool succeeded, const std::string& path);
    // Slides the form down and removes it, then runs `close_callback`. Later calls do nothing.
    void close();
    // The technical details sent with the message (see the class comment).
    std::string buildDetails() const;

    // engine::EditBoxDelegate
    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxReturn(engine::EditBox* box) override;

    engine::Scale9Sprite* getPanel() const { return panel.get(); }
    engine::EditBox* getMessageBox() const { return messageBox.get(); }
    engine::EditBox* getEmailBox() const { return emailBox.get(); }
    ZintraButton* getSendButton() const { return sendButton.get(); }

    std::string screenshotPath;
    bool isFromVideo = false;
    bool isFromTraining = false;
    int testIndex = -1;
    int atomId = -1;
    std::function<void()> close_callback;

protected:
    friend class TeacherBaseScene;
    FeedbackView() = default;

private:
    void buildPanel(float top);
    void closeKeyboards();
    // Shows a message box with `text` under the title "Ошибка".
    static void showError(const std::string& text);

    engine::RefPtr<engine::Scale9Sprite> panel;
    engine::RefPtr<engine::EditBox> messageBox;
    engine::RefPtr<engine::EditBox> emailBox;
    engine::RefPtr<ZintraButton> sendButton;
    float bottomLineY = 0;
    RequestButtonLock sendLock;
    bool closing = false;
    bool sent = false;
};
