#pragma once

// Screen edges covered by the device (notches, rounded corners): none on this platform.
class SafeAreaInsetsHelper {
public:
    static float getTop() { return 0; }
    static float getBottom() { return 0; }
    static float getLeft() { return 0; }
    static float getRight() { return 0; }
};
