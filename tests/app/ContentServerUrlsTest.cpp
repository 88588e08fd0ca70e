/*
 * Checks how switching the content server rewrites the other configured addresses.
 * content_server::use() stores the new server, moves the addresses that lie on the old one and
 * leaves those on other hosts alone. It compares against the production_base_url in the settings,
 * so the old values must be in place before the call.
 */
#include <gtest/gtest.h>

#include "app/ContentServerUrls.h"
#include "engine/base/BuildSettings.h"

namespace {

// The shipped addresses on the default server, and one set to another host.
void shipDefaults() {
    engine::BuildSettings& settings = engine::BuildSettings::getInstance();
    settings.clear();
    settings.set("production_base_url", "http://127.0.0.1:18734");
    settings.set("site_base_url", "http://127.0.0.1:18734");
    settings.set("userphoto_base_url", "http://127.0.0.1:18734/media/userphoto/");
    settings.set("store_url", "http://127.0.0.1:18734/store/zintra");
    settings.set("timetable_url", "https://timetable.example.com/timetable");
}

TEST(ContentServerUrlsTest, AddressesOnTheReplacedServerFollowItAndOthersStay) {
    struct Case {
        const char* server;
        const char* site;
        const char* userphoto;
        const char* store;
    };
    // The second server ends in a slash: production_base_url keeps it as given, while the derived
    // addresses get neither a trailing nor a doubled slash.
    const Case cases[] = {
        {"http://127.0.0.1:41234", "http://127.0.0.1:41234",
         "http://127.0.0.1:41234/media/userphoto/", "http://127.0.0.1:41234/store/zintra"},
        {"https://content.example.com/", "https://content.example.com",
         "https://content.example.com/media/userphoto/",
         "https://content.example.com/store/zintra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // Each case needs the old addresses back, because use() has overwritten them in the shared
        // settings.
        shipDefaults();
        content_server::use(c.server);
        engine::BuildSettings& settings = engine::BuildSettings::getInstance();
        EXPECT_EQ(settings.get("production_base_url"), c.server);
        EXPECT_EQ(settings.get("site_base_url"), c.site);
        EXPECT_EQ(settings.get("userphoto_base_url"), c.userphoto);
        EXPECT_EQ(settings.get("store_url"), c.store);
        EXPECT_EQ(settings.get("timetable_url"), "https://timetable.example.com/timetable");
    }
    // The settings are a singleton, so they are emptied for the tests that follow.
    engine::BuildSettings::getInstance().clear();
}

TEST(ContentServerUrlsTest, AnAddressOnAPortThatOnlyBeginsLikeTheServersStays) {
    engine::BuildSettings& settings = engine::BuildSettings::getInstance();
    settings.clear();
    // As text, this server is a prefix of the photo address below. Replacing by prefix alone would
    // turn port 18734 into 50004, so the match has to end at a boundary of the address.
    settings.set("production_base_url", "http://127.0.0.1:1873");
    settings.set("userphoto_base_url", "http://127.0.0.1:18734/media/userphoto/");
    content_server::use("http://127.0.0.1:5000");
    EXPECT_EQ(settings.get("userphoto_base_url"), "http://127.0.0.1:18734/media/userphoto/");
    settings.clear();
}

}  // namespace
