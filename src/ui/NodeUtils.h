#pragma once

#include <functional>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/scene/Color.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/Layout.h"
#include "media/RemotePicture.h"

// Builders of the nodes many screens share. No state; main thread.
class NodeUtils {
public:
    // The no-network block: "Нет сети" over "Не удалось загрузить данные" (larger unless
    // `compact`), above a retry picture tinted `iconColour`. A completed tap on the retry area
    // first removes the block from its parent, then runs `onRetry`, so that a new failure can
    // show a fresh block.
    static engine::RefPtr<engine::Layout> createDisconnectLayout(
        const engine::Size& size, std::function<void()> onRetry, bool compact,
        const engine::Color3B& titleColour, const engine::Color3B& messageColour,
        const engine::Color3B& iconColour);
    // "В этом уроке пока нет материалов" in "SegoeUI", #323232, centred and wrapped at `width`:
    // what a lesson screen shows instead of content it does not have.
    static engine::RefPtr<engine::Label> createNoMaterialsLabel(float width);
    // An invisible button of `size` and `anchor`: a touch area.
    static engine::RefPtr<engine::Button> createAlphaButton(const engine::Size& size,
                                                            const engine::Vec2& anchor);
    // The edit box of the login screens: screen width − 300 wide, anchored at its top centre,
    // "SegoeUI" text in black with a grey placeholder, one line, the return key "done".
    static engine::RefPtr<engine::EditBox> createZintraLoginEditBox();
    // A sprite of a smoothed copy of `node` as it looks with its scale: the node drawn into an
    // off-screen target of its scaled size, shown with linear filtering, anchored at its
    // bottom-left. Null for a node smaller than one pixel.
    static engine::RefPtr<engine::Sprite> antialiasNode(engine::Node& node);
    // antialiasNode applied twice (smoother edges); upright like the node.
    static engine::RefPtr<engine::Sprite> antialiasNode2x(engine::Node& node);
    // A picture from a URL through the picture caches (see RemotePicture::getSpriteFromURL).
    static engine::RefPtr<engine::Sprite> getSpriteFromURL(const std::string& url,
                                                           const engine::Size& size,
                                                           RemotePicture::Loaded onLoaded,
                                                           const engine::Vec2& anchor,
                                                           RemotePicture::Data onData);
};
