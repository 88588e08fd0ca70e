/*
 * Translates caption places into the host's button codes and finds a caption that actually has a
 * button.
 */
#include "host/desktop/DesktopAlert.h"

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
    // With only caption 3 filled, place 1 resolves to 3; several candidates yield the lowest.
    for (int other = 1; other <= 3; ++other) {
        if (!captions[static_cast<size_t>(other - 1)].empty()) {
            return other;
        }
    }
    return 0;
}

}  // namespace host
