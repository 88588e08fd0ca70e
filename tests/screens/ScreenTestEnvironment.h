#pragma once

#include "ShellTestEnvironment.h"

// The shell's test environment with every screen of the app registered, as `zintra` has them.
// Requests go to a closed loopback port unless a test sets a server, so nothing leaves the
// machine and a request fails at once.
class ScreenTestEnvironment : public ShellTestEnvironment {
protected:
    void SetUp() override;
};
