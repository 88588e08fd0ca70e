#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/ServerProcess.h"
#include "support/TempDir.h"

// The reference server with one fault injected on every sign-in path ("auth.php" and
// "pass_recovery.php"), for the tables of misbehaving replies.
struct FaultyServer {
    explicit FaultyServer(const std::string& fault)
        : server(dir.path(), {"--faults", "auth.php:" + fault + ";pass_recovery.php:" + fault}) {}

    testing_support::TempDir dir;
    testing_support::ServerProcess server;
};

// Every fault a sign-in is tried with: HTTP 500, an HTML page, a cut body, a dropped
// connection.
inline auto signInFaults() {
    return ::testing::Values("error=1", "html=1", "truncate=1", "drop=1");
}

// "error=1" -> "error".
inline std::string faultName(const ::testing::TestParamInfo<const char*>& param) {
    const std::string rule = param.param;
    return rule.substr(0, rule.find('='));
}
