#pragma once

// The host's cookie store, which carries the login session. Main thread.
class CookiesHelper {
public:
    // Persists the session cookie; after every successful login or registration.
    static void flushCookies();
    // Forgets every cookie; on sign-out.
    static void clearCookies();
    // The host keeps its store loaded; nothing to do on this platform.
    static void loadCookies() {}
};
