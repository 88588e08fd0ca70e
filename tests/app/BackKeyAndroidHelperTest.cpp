/*
 * Checks who gets a back key press: the popup registered last, then the popups below it, and the
 * screen's own callback once no popup is left. Handlers append "name.method" to a shared list, so
 * each test can compare the exact sequence of calls. The helper keeps its registrations in static
 * state, which is why the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BackKeyAndroidHelper.h"
#include "engine/base/MainThread.h"
#include "engine/scene/Node.h"

namespace {

// Shared by all handlers and emptied in SetUp, so a test sees just its own calls.
std::vector<std::string> calls;

// A handler object with two methods, so that entries of one object can differ by method.
class Handler : public engine::Node {
public:
    static engine::RefPtr<Handler> make(std::string name) {
        engine::RefPtr<Handler> handler = engine::adoptRef(new Handler());
        handler->name_ = std::move(name);
        return handler;
    }
    void close() { calls.push_back(name_ + ".close"); }
    void other() { calls.push_back(name_ + ".other"); }
    // Closes itself as a popup does: unregisters on the first call.
    void closeOnce() {
        calls.push_back(name_ + ".closeOnce");
        // Removes its own entry while executeCallback() is still running it, so the helper has to
        // cope with its list changing during the call.
        BackKeyAndroidHelper::removeBackKeyPopupCallback(this);
    }

private:
    std::string name_;
};

class BackKeyAndroidHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setMainThread();
        calls.clear();
        BackKeyAndroidHelper::reset();
    }
    void TearDown() override { BackKeyAndroidHelper::reset(); }
};

TEST_F(BackKeyAndroidHelperTest, NothingRegisteredDoesNothing) {
    BackKeyAndroidHelper::executeCallback();
    EXPECT_TRUE(calls.empty());
}

TEST_F(BackKeyAndroidHelperTest, TopmostPopupFirstThenTheScreen) {
    auto screen = Handler::make("screen");
    auto lower = Handler::make("lower");
    auto upper = Handler::make("upper");
    BackKeyAndroidHelper::setCurrentBackKeyCallback(screen.get(), &Handler::close);
    BackKeyAndroidHelper::addBackKeyPopupCallback(lower.get(), &Handler::closeOnce);
    BackKeyAndroidHelper::addBackKeyPopupCallback(upper.get(), &Handler::closeOnce);
    // A second registration of the same popup is ignored.
    BackKeyAndroidHelper::addBackKeyPopupCallback(upper.get(), &Handler::other);
    // Two popups, three registrations: the repeated one for upper neither adds an entry nor
    // replaces closeOnce.
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 2u);

    // Presses 1 and 2 each close and unregister a popup, upper before lower. Presses 3 and 4 both
    // reach the screen, whose callback stays registered after use.
    for (int press = 0; press < 4; ++press) {
        BackKeyAndroidHelper::executeCallback();
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"upper.closeOnce", "lower.closeOnce", "screen.close",
                                               "screen.close"}));
}

TEST_F(BackKeyAndroidHelperTest, RemovalTakesEveryEqualEntryOfTheFirstMatch) {
    auto popup = Handler::make("popup");
    auto keep = Handler::make("keep");
    BackKeyAndroidHelper::addBackKeyPopupCallback(keep.get(), &Handler::other);
    BackKeyAndroidHelper::addBackKeyPopupCallback(popup.get(), &Handler::close);
    BackKeyAndroidHelper::removeBackKeyPopupCallback(popup.get());
    BackKeyAndroidHelper::removeBackKeyPopupCallback(popup.get());  // not there: nothing
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 1u);
    BackKeyAndroidHelper::executeCallback();
    // The press goes to the entry that was below the removed one, so removal left it intact.
    EXPECT_EQ(calls, std::vector<std::string>{"keep.other"});
}

TEST_F(BackKeyAndroidHelperTest, DeadHandlersAreNeverCalled) {
    auto screen = Handler::make("screen");
    BackKeyAndroidHelper::setCurrentBackKeyCallback(screen.get(), &Handler::close);
    {
        // The only reference ends with this scope while the entry is still registered, so the
        // helper must notice the death by itself.
        auto gone = Handler::make("gone");
        BackKeyAndroidHelper::addBackKeyPopupCallback(gone.get(), &Handler::close);
    }
    // One press passes over the dead popup, drops its entry and still reaches the screen.
    BackKeyAndroidHelper::executeCallback();
    EXPECT_EQ(calls, std::vector<std::string>{"screen.close"});
    EXPECT_EQ(BackKeyAndroidHelper::popupCallbackCount(), 0u);

    screen.reset();
    BackKeyAndroidHelper::executeCallback();
    // With the screen gone as well, the press adds nothing and the count stays at 1.
    EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
