/*
 * Hands cookie persistence and clearing straight on to the host.
 */
#include "api/CookiesHelper.h"

#include "host/HostBridge.h"

void CookiesHelper::flushCookies() {
    host::getHost().flushCookies();
}

void CookiesHelper::clearCookies() {
    host::getHost().clearCookies();
}
