/*
 * Checks the settings store against a real file in a temporary folder. A set call stages a value
 * that reads see at once, and flush() writes the staged values to the file. The store is one
 * instance for the process, so destroying it and fetching it again stands in for a restart:
 * whatever was not flushed is gone. The writable folder is set while no store is open, because the
 * next one opens its file there. Further tests cover batches, wiping, unusable and damaged files,
 * and a file held by a second process.
 */
#include "engine/storage/SettingsStore.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/base/Log.h"
#include "engine/storage/FileSystem.h"
#include "engine/storage/SettingsBatch.h"
#include "support/TempDir.h"

namespace {

using engine::SettingsStore;

// The folder is a member, so it is made before SetUp() and removed after TearDown() has closed the
// store that uses it.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsStore::destroyInstance();
        engine::FileSystem::getInstance().setWritablePath(dir_.path());
    }
    void TearDown() override { SettingsStore::destroyInstance(); }

    static SettingsStore& store() { return SettingsStore::getInstance(); }
    // Drops the instance with its staged values and opens the file anew. A reference taken before
    // this call is dangling afterwards, which is why the tests go through store() each time they
    // need it.
    static SettingsStore& reopened() {
        SettingsStore::destroyInstance();
        return SettingsStore::getInstance();
    }

    // The settings file of a fresh writable folder `dir`, as `spoil` made it; no store open.
    static std::string spoiled(const testing_support::TempDir& dir,
                               const std::function<void(const std::string&)>& spoil) {
        // The old store is closed and the folder switched before `spoil` runs, since `spoil` may
        // itself use the store to build the file. In that case it must close the store again
        // before it returns.
        SettingsStore::destroyInstance();
        engine::FileSystem::getInstance().setWritablePath(dir.path());
        const std::string path = dir.file("settings.sqlite");
        spoil(path);
        return path;
    }

    testing_support::TempDir dir_;
};

TEST_F(SettingsStoreTest, EveryTypeRoundTripsThroughAFlushAndAReopen) {
    const std::string russian = "Привет, мир! Учим английский";
    // The length is given because a plain literal would end at the zero byte and leave just "a".
    const std::string withZero("a\0b", 3);
    const std::string large(100000, 'x');
    const std::vector<std::pair<std::string, bool>> bools = {{"b_true", true}, {"b_false", false}};
    const std::vector<std::pair<std::string, int>> ints = {
        {"i_zero", 0},
        {"i_negative", -1},
        {"i_min", std::numeric_limits<int>::min()},
        {"i_max", std::numeric_limits<int>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"f_tenth", 0.1f},
        {"f_nine_tenths", 9.0f / 10.0f},
        {"f_negative_huge", -3.0e38f},
        {"f_denormal", std::numeric_limits<float>::denorm_min()},
        {"f_infinity", std::numeric_limits<float>::infinity()}};
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"s_empty", ""},
        {"s_russian", russian},
        {"s_zero_byte", withZero},
        {"s_large", large},
        {"ключ по-русски", "value under a Russian key"}};

    for (const auto& [key, value] : bools)
        store().setBool(key, value);
    for (const auto& [key, value] : ints)
        store().setInt(key, value);
    for (const auto& [key, value] : floats)
        store().setFloat(key, value);
    for (const auto& [key, value] : strings)
        store().setString(key, value);
    // Kept out of the table above because NaN is not equal to itself, so EXPECT_EQ would fail on
    // it.
    store().setFloat("f_nan", std::nanf(""));

    // The same checks run twice: first on the staged values in memory, then on what a new instance
    // reads from the file.
    for (const bool afterReopen : {false, true}) {
        SCOPED_TRACE(afterReopen ? "after flush and reopen" : "before flush");
        if (afterReopen) {
            ASSERT_TRUE(store().flush());
            reopened();
        }
        for (const auto& [key, value] : bools) {
            SCOPED_TRACE(key);
            // The default is the opposite of the expected value, so a missing key cannot pass. The
            // other loops use defaults that are not in their tables for the same reason.
            EXPECT_EQ(store().getBool(key, !value), value);
        }
        for (const auto& [key, value] : ints) {
            SCOPED_TRACE(key);
            EXPECT_EQ(store().getInt(key, 7), value);
        }
        for (const auto& [key, value] : floats) {
            SCOPED_TRACE(key);
            EXPECT_EQ(store().getFloat(key, 7.0f), value);
        }
        for (const auto& [key, value] : strings) {
            SCOPED_TRACE(key);
            EXPECT_EQ(store().getString(key, "default"), value);
        }
        EXPECT_TRUE(std::isnan(store().getFloat("f_nan", 1.0f)));
    }
}

TEST_F(SettingsStoreTest, MissingKeysAndUnconvertibleValuesGiveTheDefault) {
    store().setString("text", "hello");
    store().setString("number_text", "12");
    store().setInt("number", 3);
    store().setFloat("real", 2.75f);
    store().setBool("flag", true);
    // Flushed and reopened first, so the conversions below work on values that come from the file.
    ASSERT_TRUE(store().flush());
    reopened();

    EXPECT_FALSE(store().hasKey("never_written"));
    EXPECT_EQ(store().getBool("never_written", true), true);
    EXPECT_EQ(store().getInt("never_written", -1), -1);
    EXPECT_EQ(store().getFloat("never_written", -1.0f), -1.0f);
    EXPECT_EQ(store().getString("never_written", "zero"), "zero");
    EXPECT_EQ(store().getInt("never_written"), 0);

    // Text that is not a number gives the caller's default, not 0.
    EXPECT_EQ(store().getInt("text", 5), 5);
    EXPECT_EQ(store().getBool("text", true), true);
    EXPECT_EQ(store().getFloat("text", 1.5f), 1.5f);
    // Text that is a number converts, and a number reads as text in the other direction.
    EXPECT_EQ(store().getInt("number_text", 5), 12);
    EXPECT_EQ(store().getString("number", ""), "3");
    EXPECT_EQ(store().getBool("number", false), true);
    // 2.75 becomes 2: the fraction is cut off, not rounded to 3.
    EXPECT_EQ(store().getInt("real", 0), 2);
    EXPECT_EQ(store().getInt("flag", 0), 1);
}

TEST_F(SettingsStoreTest, OnlyFlushedValuesReachTheFile) {
    store().setInt("kept", 1);
    ASSERT_TRUE(store().flush());
    // Staged over the flushed 1 and never flushed, so the reopen brings the 1 back.
    store().setInt("kept", 2);
    store().setInt("lost", 3);
    EXPECT_EQ(store().getInt("kept"), 2);
    reopened();
    EXPECT_EQ(store().getInt("kept"), 1);
    EXPECT_FALSE(store().hasKey("lost"));
    EXPECT_TRUE(std::filesystem::exists(dir_.file("settings.sqlite")));
}

TEST_F(SettingsStoreTest, FlushesInABatchReachTheFileTogetherWhenTheOutermostEnds) {
    store().setInt("before", 1);
    ASSERT_TRUE(store().flush());
    {
        engine::SettingsBatch outer;
        store().setInt("index", 3);
        // Inside a batch flush() returns true although nothing has reached the file yet, as the
        // reopen further down shows.
        EXPECT_TRUE(store().flush());
        {
            // The end of this inner scope must not write anything: "knowledge" is still missing
            // from the file after it.
            engine::SettingsBatch inner;
            store().setInt("knowledge", 0);
            EXPECT_TRUE(store().flush());
        }
        store().setBool("finished", true);
        EXPECT_TRUE(store().flush());
        EXPECT_EQ(store().getInt("index"), 3);  // reads see the batch at once
        // A process that ends now (a kill) leaves none of the batch's changes.
        SettingsStore& lost = reopened();
        // Flushed before the batch began, so it is not lost with it.
        EXPECT_EQ(lost.getInt("before"), 1);
        EXPECT_FALSE(lost.hasKey("index"));
        EXPECT_FALSE(lost.hasKey("knowledge"));
        // The batch that `outer` opened went away with the old instance, but `outer` will still
        // end one when its scope closes. Without this call the flush below would write at once,
        // and the test would not show that the end of the outermost batch does the writing.
        lost.beginBatch();  // the batch the scope closes, on the reopened store
        store().setInt("index", 3);
        store().setInt("knowledge", 0);
        store().setBool("finished", true);
        store().flush();
    }
    SettingsStore& after = reopened();
    EXPECT_EQ(after.getInt("index"), 3);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(after.getInt("knowledge", -1), 0);
    EXPECT_TRUE(after.getBool("finished"));
    EXPECT_TRUE(after.endBatch());  // no batch open: nothing happens
}

TEST_F(SettingsStoreTest, WipeRemovesEveryKeyAtOnce) {
    store().setString("currentcourse_key", "abc");
    store().setBool("testmode", true);
    ASSERT_TRUE(store().flush());
    // Left unflushed on purpose, so the wipe has to clear staged values as well as stored ones.
    store().setInt("staged_only", 4);

    store().wipe();
    EXPECT_FALSE(store().hasKey("currentcourse_key"));
    EXPECT_FALSE(store().hasKey("staged_only"));
    // No flush comes between the wipe and this reopen, so the wipe itself must have emptied the
    // file.
    EXPECT_FALSE(reopened().hasKey("testmode"));
    EXPECT_FALSE(store().hasKey("staged_only"));

    // The same instance goes on working after a wipe and can store new values.
    store().setInt("after_wipe", 5);
    ASSERT_TRUE(store().flush());
    EXPECT_EQ(reopened().getInt("after_wipe"), 5);
}

TEST_F(SettingsStoreTest, UnusableFileKeepsValuesInMemoryAndFlushRetries) {
    // `spoil` makes the path unusable before the store opens it, and `mend` clears the way again
    // while the store is still open.
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> spoil;
        std::function<void(const std::string& path)> mend;
    };
    const std::vector<Case> cases = {
        {"a folder in the way",
         [](const std::string& path) { std::filesystem::create_directory(path); },
         [](const std::string& path) { std::filesystem::remove(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const std::string path = spoiled(dir, c.spoil);
        const std::string before = engine::FileSystem::getInstance().getStringFromFile(path);

        // Starts before the first store() call, which creates the instance, so a message logged on
        // opening is caught.
        engine::LogCapture log;
        store().setString("key", "value");
        EXPECT_FALSE(store().flush());
        EXPECT_TRUE(log.containsFragment("SettingsStore: cannot open " + path));
        // The failed flush leaves the value readable and staged.
        EXPECT_EQ(store().getString("key"), "value");
        EXPECT_EQ(engine::FileSystem::getInstance().getStringFromFile(path), before)
            << "an unreadable file is left as it was";

        // The store is not reopened here: the second flush() has to open the file itself and write
        // the change kept from the first one.
        c.mend(path);
        EXPECT_TRUE(store().flush()) << "the staged change was kept for the next flush";
        EXPECT_EQ(reopened().getString("key"), "value");
    }
}

TEST_F(SettingsStoreTest, ADamagedFileIsSetAsideOnceAndAnEmptyStoreTakesOver) {
    // `spoil` leaves a file that exists but is no usable database. Unlike a blocked path, it needs
    // no mending: the store replaces it.
    struct Case {
        std::string name;
        std::function<void(const std::string& path)> spoil;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const std::string& path) {
             std::string bytes(8192, '\0');
             // The start value is fixed, so the bytes look random but are the same on every run.
             // The higher bits are used because the lowest bits of such a generator repeat after a
             // few steps.
             unsigned state = 7;
             for (auto& byte : bytes) {
                 state = state * 1103515245u + 12345u;
                 byte = static_cast<char>(state >> 16);
             }
             engine::FileSystem::getInstance().writeStringToFile(bytes, path);
         }},
        {"zero-filled",
         [](const std::string& path) {
             // Zeros rather than no bytes at all, since SQLite takes an empty file for a new
             // database.
             engine::FileSystem::getInstance().writeStringToFile(std::string(16384, '\0'), path);
         }},
        {"truncated",
         [](const std::string& path) {
             // 2000 values of 100 bytes make at least 200000 bytes, so cutting the file in half
             // removes a large part of the data.
             for (int i = 0; i < 2000; ++i) {
                 store().setString("filler" + std::to_string(i), std::string(100, 'f'));
             }
             ASSERT_TRUE(store().flush());
             // Closed before the cut, so the open store cannot write to the file afterwards.
             SettingsStore::destroyInstance();
             std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        const std::string path = spoiled(dir, c.spoil);
        // The damaged bytes, kept to compare with the file that was set aside.
        const std::string before = engine::FileSystem::getInstance().getStringFromFile(path);

        engine::LogCapture log;
        store().setString("key", "value");
        EXPECT_TRUE(store().flush());
        EXPECT_EQ(reopened().getString("key"), "value");
        // Matters for the truncated case: nothing is recovered from the half that is left, and the
        // new store starts empty.
        EXPECT_FALSE(store().hasKey("filler0"));
        const auto lines = log.lines();
        // The file is opened twice, at first use and by reopened(), yet the message appears once:
        // the second opening finds the healthy replacement.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) {
                                    return line.find("set aside " + path + ": ") !=
                                           std::string::npos;
                                }),
                  1);
        // The damaged file is kept beside the new one with its bytes unchanged.
        EXPECT_EQ(engine::FileSystem::getInstance().getStringFromFile(path + ".unreadable"),
                  before);
    }
}

// One process owns the file while its store is open; another one works in memory meanwhile
// and, once the file is free, adds the stored pairs under what it set itself.
TEST_F(SettingsStoreTest, FileHeldByAnotherProcessIsUsedOnceItIsFree) {
    // `opened` carries one byte from the child once it holds the file. `release` carries no data:
    // the parent closes its write end to let the child finish.
    int opened[2];
    int release[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Forked before this test has opened a store, because an SQLite connection must not be carried
    // across a fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child first closes its own copy of the write end of `release`. While that stayed open,
    // its read below would never see the end of file.
    if (child == 0) {
        ::close(release[1]);
        auto& owner = SettingsStore::getInstance();
        owner.setString("owner", "child");
        owner.setString("shared", "from child");
        const bool flushed = owner.flush();
        char byte = flushed ? 'y' : 'n';
        // The read blocks, with the file still held, until the parent closes the pipe. It then
        // returns 0, so only a negative result is an error.
        if (::write(opened[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) < 0) {
            ::_exit(2);
        }
        // Closed by hand because _exit() runs no destructors. _exit() also keeps the child from
        // going on with the parent's tests.
        SettingsStore::destroyInstance();
        ::_exit(0);
    }
    ::close(release[0]);
    char byte = 0;
    // Waits for the child's flush, so the file is held before the parent first tries to open it.
    ASSERT_EQ(::read(opened[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    engine::LogCapture log;
    store().setString("shared", "from parent");
    EXPECT_FALSE(store().flush());
    EXPECT_TRUE(log.containsFragment("database is locked"));
    // Though already in the file, the child's value stays unseen while the parent works in memory.
    EXPECT_FALSE(store().hasKey("owner"));

    ::close(release[1]);
    // Closing `release` has ended the child's read. Waiting for its exit makes sure the file is
    // free before the next flush.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This flush opens the file and joins both sides: "owner" comes from the file, while the
    // parent's staged "shared" wins over the child's.
    EXPECT_TRUE(store().flush());
    EXPECT_EQ(store().getString("owner"), "child");
    EXPECT_EQ(store().getString("shared"), "from parent");
    // The reopen shows that the parent's value also replaced the child's in the file, not just in
    // memory.
    EXPECT_EQ(reopened().getString("shared"), "from parent");
    for (const int fd : {opened[0], opened[1]}) {
        ::close(fd);
    }
}

}  // namespace
