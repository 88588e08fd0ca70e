/*
 * Turns up to three captions into an SDL message box and the press into the host's button code.
 * The 1-based place of a caption doubles as the SDL button id, so a press comes back as a place
 * and buttonForCaption translates it. resolvePlace serves answers picked without a box.
 */
#include "host/desktop/DesktopAlert.h"

#include <SDL.h>

#include <vector>

#include "engine/base/Log.h"

namespace host {

int DesktopAlert::buttonForCaption(int place) {
    switch (place) {
        case 1:
            return -2;
        case 2:
            return -1;
        case 3:
            return -3;
        default:
            return 0;
    }
}

int DesktopAlert::resolvePlace(int place) const {
    if (place < 1 || place > 3) {
        return 0;
    }
    if (!captions[static_cast<size_t>(place - 1)].empty()) {
        return place;
    }
    // With only the positive caption set, place 1 moves on to 2, which buttonForCaption turns into
    // -1.
    for (int other = 1; other <= 3; ++other) {
        if (!captions[static_cast<size_t>(other - 1)].empty()) {
            return other;
        }
    }
    return 0;
}

int DesktopAlert::showModal(bool& shown) const {
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (int place = 1; place <= 3; ++place) {
        const std::string& caption = captions[static_cast<size_t>(place - 1)];
        if (caption.empty()) {
            continue;
        }
        Uint32 flags = 0;
        if (place == 2) {
            flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        } else if (place == 1) {
            flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        // SDL gets a pointer into this alert's own string, which stays valid for the blocking
        // call.
        buttons.push_back({flags, place, caption.c_str()});
    }
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_INFORMATION;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        engine::logf("host: no message box can be shown: %s", SDL_GetError());
        shown = false;
        return 0;
    }
    shown = true;
    // An id outside 1 to 3, as for a box closed without a button, becomes 0.
    return buttonForCaption(pressed);
}

}  // namespace host
