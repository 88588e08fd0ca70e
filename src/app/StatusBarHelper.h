#pragma once

// The system status bar above the app: none on this platform.
class StatusBarHelper {
public:
    static float getSystemStatusBarHeight() { return 0; }
};
