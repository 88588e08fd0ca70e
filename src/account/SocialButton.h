#pragma once

#include "api/SocialHelper.h"
#include "engine/scene/Color.h"
#include "engine/widgets/Button.h"

// The sign-in button of one social network on the main login screen: a stretched white
// rectangle tinted in the network's colour (also while pressed), the network's icon at the
// left and a white centred title. Anchored at its top centre; its tag is `kind`.
// Kinds: 1 VK, 2 Facebook, 3 Google, 4 Apple. Owned by the node tree; main thread.
class SocialButton : public engine::Button {
public:
    // Null for an unknown kind or when the pictures cannot be loaded.
    static engine::RefPtr<SocialButton> create(int kind);

    // The sign-in this button starts.
    SocialHelper::SocialType getSocialType() const { return socialType_; }

protected:
    SocialButton() = default;
    void onPressStateChanged() override;

private:
    bool initWithKind(int kind);
    void tint();

    engine::Color3B colour_;
    SocialHelper::SocialType socialType_ = SocialHelper::VK;
};
