/*
 * Runs xdotool and xwd as short-lived child processes and turns what they print or write into
 * window ids, sizes and pictures. The calls that ask for or act on a window go through one helper,
 * which finds the tool on PATH, collects its output lines and reduces its exit to true or false.
 * Waiting for the X server is done by polling: looking for a window and confirming a resize both
 * repeat a tool call until a deadline. Reading pixels goes through a dump file, whose bytes are
 * decoded separately from the tool run, so the decoder needs no X server.
 */
#include "XWindowTools.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/ChildProcess.h"

namespace testing_support {
namespace xwindow {

namespace {

constexpr auto kToolLimit = std::chrono::seconds(30);
constexpr auto kWindowLimit = std::chrono::seconds(90);

// Tries each PATH folder in order and returns the first executable match, or the bare name when
// none has it. For "/a:/b" the first `end` is 2; the second search finds no colon, so `end` is
// clamped to 5 and `start` becomes 6, which ends the loop.
std::string toolPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return name;
}

// Runs a tool to its end; its standard output lines, and whether it exited with 0.
bool run(std::vector<std::string> argv, std::vector<std::string>* lines = nullptr) {
    // `argv` is taken by value, so swapping in the full path leaves the caller's list alone.
    argv[0] = toolPath(argv[0]);
    ChildProcess tool(argv);
    if (!tool.started()) {
        return false;
    }
    // The limit applies to each line rather than to the whole run. An empty string ends the loop,
    // so lines after a blank one are not collected.
    for (std::string line = tool.readLine(kToolLimit); !line.empty();
         line = tool.readLine(kToolLimit)) {
        if (lines) {
            lines->push_back(line);
        }
    }
    return tool.waitForExit(kToolLimit) == 0;
}

// The bytes are widened before shifting because a promoted `int` could not hold a first byte of
// 128 or more moved up 24 bits. Bytes 0, 0, 3, 132 give 3 * 256 + 132 = 900.
uint32_t bigEndian(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

uint16_t bigEndian16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// One channel of a pixel: its bits under `mask`, looked up in the colour map's table for the
// channel when the visual has one (DirectColor), else scaled to 8 bits (TrueColor).
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    std::vector<int> table;  // 8-bit values by index; empty: none

    explicit Channel(uint32_t m) : mask(m) {
        // `shift` ends at the lowest set bit: 0xFF00 gives 8. The test for a zero mask is what
        // stops the loop when there is no bit to find.
        while (mask != 0 && ((mask >> shift) & 1) == 0) {
            ++shift;
        }
    }
    uint32_t index(uint32_t pixel) const { return (pixel & mask) >> shift; }
    uint8_t value(uint32_t pixel) const {
        const uint32_t i = index(pixel);
        // A slot of -1 means the colour map had no entry for this index, and the value is then
        // scaled as if there were no table.
        if (i < table.size() && table[i] >= 0) {
            return static_cast<uint8_t>(table[i]);
        }
        // `top` is the channel's largest index, so full intensity maps to 255 whatever the width.
        // With mask 0xF800 it is 31, and index 16 becomes 16 * 255 / 31 = 131. A zero mask yields
        // 0 instead of a division by zero.
        const uint32_t top = mask >> shift;
        return top == 0 ? 0 : static_cast<uint8_t>(i * 255 / top);
    }
};

}  // namespace

std::string find(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + kWindowLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> ids;
        // xdotool matches names as a regular expression: the anchors demand the whole title, and
        // special characters in `title` would act as a pattern. The result of the run is ignored
        // because finding nothing yet just means another round.
        run({"xdotool", "search", "--name", "^" + title + "$"}, &ids);
        if (!ids.empty()) {
            return ids.front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

bool size(const std::string& window, int& width, int& height) {
    std::vector<std::string> lines;
    if (!run({"xdotool", "getwindowgeometry", "--shell", window}, &lines)) {
        return false;
    }
    // Both values must be seen for success; on false, one of the outputs may already have been
    // overwritten.
    bool haveWidth = false;
    bool haveHeight = false;
    for (const std::string& line : lines) {
        if (line.rfind("WIDTH=", 0) == 0) {
            width = std::atoi(line.c_str() + 6);
            haveWidth = true;
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            height = std::atoi(line.c_str() + 7);
            haveHeight = true;
        }
    }
    return haveWidth && haveHeight;
}

bool resize(const std::string& window, int width, int height) {
    if (!run({"xdotool", "windowsize", window, std::to_string(width), std::to_string(height)})) {
        return false;
    }
    // A completed xdotool call only means the resize was requested, so the size is polled until
    // both sides match exactly. A window that settles at another size gives false after the limit.
    const auto deadline = std::chrono::steady_clock::now() + kToolLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int w = 0;
        int h = 0;
        if (size(window, w, h) && w == width && h == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool click(const std::string& window, int x, int y) {
    // Moving and clicking are chained in one xdotool call, so the click follows the move without a
    // second process in between.
    return run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
                "click", "1"});
}

engine::Image read(const std::string& window, const std::string& scratchFile) {
    // A few tries: on a loaded machine the tool may be cut short (its reason is on stderr).
    constexpr int kTries = 3;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        // A failed tool run and an undecodable dump each use up one try, and the next try writes
        // the same scratch file again.
        if (!run({"xwd", "-silent", "-id", window, "-out", scratchFile})) {
            std::fprintf(stderr, "xwd: try %d of %d failed\n", attempt, kTries);
            continue;
        }
        std::ifstream in(scratchFile, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::string error;
        engine::Image image = decodeXwd(bytes, error);
        if (!image.isEmpty()) {
            return image;
        }
        std::fprintf(stderr, "xwd: try %d of %d: %s\n", attempt, kTries, error.c_str());
    }
    return {};
}

engine::Image decodeXwd(const std::vector<uint8_t>& bytes, std::string& error) {
    // The header: 25 big-endian 32-bit fields, then the window's name up to header_size.
    constexpr size_t kFields = 25;
    if (bytes.size() < kFields * 4) {
        error = "shorter than an XWD header";
        return {};
    }
    uint32_t field[kFields];
    for (size_t i = 0; i < kFields; ++i) {
        field[i] = bigEndian(&bytes[i * 4]);
    }
    // This size includes the window's name, so it is also the offset of the colour map.
    const uint32_t headerSize = field[0];
    const uint32_t format = field[2];
    const auto width = static_cast<int>(field[4]);
    const auto height = static_cast<int>(field[5]);
    const uint32_t byteOrder = field[7];
    const uint32_t bitsPerPixel = field[11];
    const uint32_t bytesPerLine = field[12];
    const uint32_t visualClass = field[13];
    const uint32_t masks[3] = {field[14], field[15], field[16]};
    const uint32_t colours = field[19];
    constexpr uint32_t kZPixmap = 2;
    constexpr uint32_t kTrueColor = 4;
    constexpr uint32_t kDirectColor = 5;
    if (format != kZPixmap || (visualClass != kTrueColor && visualClass != kDirectColor) ||
        (bitsPerPixel != 32 && bitsPerPixel != 24) || width <= 0 || height <= 0) {
        error = "not a TrueColor or DirectColor picture of 24 or 32 bits a pixel";
        return {};
    }
    // Pixels follow the colour map, whose entries take 12 bytes each, and it must be skipped even
    // for TrueColor. A header of 107 bytes with 256 colours puts the first pixel at 107 + 3072 =
    // 3179.
    const size_t start = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    const size_t step = bitsPerPixel / 8;
    // Rows may be padded, so a line can be longer than its pixels but not shorter. The second test
    // covers the colour map as well as the rows, which keeps the unchecked indexing below within
    // `bytes`.
    if (bytesPerLine < width * step ||
        bytes.size() < start + static_cast<size_t>(bytesPerLine) * height) {
        error = "the pixels are cut short";
        return {};
    }
    Channel channels[3] = {Channel(masks[0]), Channel(masks[1]), Channel(masks[2])};
    if (visualClass == kDirectColor) {
        // The colour map: entries of a 32-bit pixel, three 16-bit values, flags and a pad.
        for (Channel& c : channels) {
            // Indexing the mask by itself gives the largest index, so 0xFF0000 yields 256 slots,
            // and no masked pixel can fall outside the table.
            c.table.assign(static_cast<size_t>(c.index(c.mask)) + 1, -1);
        }
        for (uint32_t i = 0; i < colours; ++i) {
            const uint8_t* entry = &bytes[headerSize + static_cast<size_t>(i) * 12];
            const uint32_t pixel = bigEndian(entry);
            for (int c = 0; c < 3; ++c) {
                // One entry serves all three channels, each at the index its own mask picks from
                // the pixel. Colour values are 16 bits wide and the high byte is kept: 0x80FF
                // becomes 0x80.
                channels[c].table[channels[c].index(pixel)] = bigEndian16(entry + 4 + 2 * c) >> 8;
            }
        }
    }
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &bytes[start + static_cast<size_t>(y) * bytesPerLine];
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = row + static_cast<size_t>(x) * step;
            uint32_t pixel = 0;
            for (size_t b = 0; b < step; ++b) {
                // byte order 0: least significant byte first
                const size_t shift = byteOrder == 0 ? b : step - 1 - b;
                // Bytes 0x10, 0x20, 0x30, 0x00 with order 0 form 0x00302010, so a red mask of
                // 0xFF0000 reads 0x30. In the other order the first byte lands highest.
                pixel |= static_cast<uint32_t>(p[b]) << (8 * shift);
            }
            uint8_t* out = image.pixel(x, y);
            for (int c = 0; c < 3; ++c) {
                out[c] = channels[c].value(pixel);
            }
            out[3] = 255;
        }
    }
    return image;
}

}  // namespace xwindow
}  // namespace testing_support
