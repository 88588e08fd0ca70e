#pragma once

#include "app/ZintraBasePopup.h"
#include "engine/widgets/Widget.h"
#include "ui/RequestButtonLock.h"

// The popup that asks a user whose address is not confirmed (`not_confirm`) to confirm it,
// with a button that has the confirmation mail sent again. It says "Мы выслали вам письмо…"
// and closes only when the server accepted the request; otherwise it says the mail could not
// be sent and stays open for another try. A tap outside the panel or the back key closes it.
// Main thread; owned by the node tree (a running request keeps it alive).
//
// Example (a screen that finds the address unconfirmed):
//   if (auto popup = EmailBlockView::create()) {
//       SceneManager::showPopup(popup);
//   }
class EmailBlockView : public ZintraBasePopup {
public:
    static constexpr engine::Color3B kTextColor{50, 50, 50};

    // Null when the popup cannot be made.
    static engine::RefPtr<EmailBlockView> create();

    void initUI() override;
    // "Выслать активационное письмо": the loader, then the request.
    void sendEmail(engine::Ref* sender, engine::Widget::TouchEventType type);

private:
    EmailBlockView() = default;

    RequestButtonLock sendLock_;
};
