#pragma once

#include "app/AppHostCallbacks.h"
#include "app/DownloadQueueController.h"
#include "app/ShellApiDelegate.h"

// The application's lifecycle as the platform reports it; the one entry the program's main
// calls. The platform has set the device profile, resource root, writable path and host bridge
// before `applicationDidFinishLaunching`. While it lives it is registered as the host's
// callbacks, the API client's delegate and the connection monitor's download queue; the
// destructor withdraws each registration that is still its own. Main thread.
//
// Example:
//   AppDelegate app;
//   app.applicationDidFinishLaunching();   // the first screen is on its way
//   ... frames ...
//   app.applicationDidEnterBackground();
class AppDelegate {
public:
    AppDelegate();
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Frame interval, HTTP time-outs, search paths, screen metrics, the base scene, the
    // background refresh of a signed-in user, the first screen. True when set up.
    bool applicationDidFinishLaunching();
    // The screen pauses, downloads stop, the frame loop stops.
    void applicationDidEnterBackground();
    // Downloads and the frame loop resume, the screen resumes, a signed-in user's course data
    // is refreshed.
    void applicationWillEnterForeground();

    AppHostCallbacks& hostCallbacks() { return hostCallbacks_; }

private:
    AppHostCallbacks hostCallbacks_;
    ShellApiDelegate apiDelegate_;
    DownloadQueueController downloadQueue_;
};
