/*
 * Checks how a Range header and a file size become the first and last byte to send, including
 * headers that cannot be used, which select the whole file, and ranges outside the file, which are
 * unsatisfiable.
 */
#include "server/core/ByteRange.h"

#include <gtest/gtest.h>

namespace {

using server::ByteRange;
using server::parseByteRange;

TEST(ByteRangeTest, ReadsSingleRangesOfAThousandByteFile) {
    // Both ends are inclusive, so the last byte of 1000 is 999. "-10" means the final ten bytes,
    // 990 to 999, and an end of 5000 is cut to 999, but a start of 1000 is already outside.
    const struct {
        const char* header;
        ByteRange::Kind kind;
        uint64_t first;
        uint64_t last;
    } cases[] = {
        {"bytes=0-0", ByteRange::Kind::Partial, 0, 0},
        {"bytes=100-199", ByteRange::Kind::Partial, 100, 199},
        {"bytes=999-999", ByteRange::Kind::Partial, 999, 999},
        {"bytes=500-", ByteRange::Kind::Partial, 500, 999},
        {"bytes=990-5000", ByteRange::Kind::Partial, 990, 999},
        {"bytes=-10", ByteRange::Kind::Partial, 990, 999},
        {"bytes=-5000", ByteRange::Kind::Partial, 0, 999},
        {"bytes=1000-", ByteRange::Kind::Unsatisfiable, 0, 0},
        {"bytes=1000-1005", ByteRange::Kind::Unsatisfiable, 0, 0},
        {"bytes=-0", ByteRange::Kind::Unsatisfiable, 0, 0},
        {"", ByteRange::Kind::Whole, 0, 0},
        {"bytes=5-1", ByteRange::Kind::Whole, 0, 0},
        {"bytes=0-1,5-6", ByteRange::Kind::Whole, 0, 0},
        {"items=0-1", ByteRange::Kind::Whole, 0, 0},
        {"bytes=a-b", ByteRange::Kind::Whole, 0, 0},
        {"bytes=-", ByteRange::Kind::Whole, 0, 0},
        {"bytes=99999999999999999999999-", ByteRange::Kind::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const ByteRange range = parseByteRange(c.header, 1000);
        EXPECT_EQ(range.kind, c.kind);
        // The offsets matter for partial ranges only; the zeros in the other rows are fillers.
        if (c.kind == ByteRange::Kind::Partial) {
            EXPECT_EQ(range.first, c.first);
            EXPECT_EQ(range.last, c.last);
        }
    }
}

TEST(ByteRangeTest, NothingOfAnEmptyFileIsSatisfiable) {
    // With size 0 there is no last byte, and size - 1 would wrap around in unsigned arithmetic.
    EXPECT_EQ(parseByteRange("bytes=0-", 0).kind, ByteRange::Kind::Unsatisfiable);
    EXPECT_EQ(parseByteRange("bytes=-1", 0).kind, ByteRange::Kind::Unsatisfiable);
}

}  // namespace
