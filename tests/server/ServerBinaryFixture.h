#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "support/ServerProcess.h"

namespace server_testing {

// The real server binary over the small course (CourseFixture), started by a test with the
// settings it needs ("key=value", passed as --set).
class ServerBinaryFixture : public ::testing::Test {
protected:
    void startServer(const std::vector<std::string>& settings = {}) {
        std::vector<std::string> args = {"--content", course_.root()};
        for (const auto& setting : settings) {
            args.insert(args.end(), {"--set", setting});
        }
        server_ = std::make_unique<testing_support::ServerProcess>(data_.path(), args);
        ASSERT_TRUE(server_->ok()) << server_->error();
    }
    const std::string& url() const { return server_->url(); }
    int port() const { return server_->port(); }

    CourseFixture course_;
    testing_support::TempDir data_;
    std::unique_ptr<testing_support::ServerProcess> server_;
};

}  // namespace server_testing
