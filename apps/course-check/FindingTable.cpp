/*
 * Builds all rows as text first, then measures each column, then prints, because a column's width
 * is known only after its last row.
 */
#include "FindingTable.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;

// Letters, not bytes: the padding of UTF-8 text.
size_t shownWidth(const std::string& text) {
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx: a two-byte Cyrillic letter
    // counts as one.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

}  // namespace

void printFindingTable(const std::vector<Finding>& findings, FILE* out) {
    if (findings.empty()) {
        return;
    }
    std::vector<Row> rows = {{"kind", "course", "lesson", "knowledge", "item", "medium", "detail"}};
    for (const Finding& f : findings) {
        // The order must match the header row above.
        rows.push_back({findingKindName(f.kind), orDash(f.place.course), orDash(f.place.lesson),
                        orDash(f.place.knowledge), orDash(f.place.item), orDash(f.url), f.detail});
    }
    std::array<size_t, kColumns> widths{};
    for (const Row& row : rows) {
        for (size_t c = 0; c < kColumns; ++c) {
            widths[c] = std::max(widths[c], shownWidth(row[c]));
        }
    }
    for (const Row& row : rows) {
        std::string line;
        for (size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            if (c + 1 < kColumns) {
                // The width is the maximum over these same rows, so the subtraction cannot wrap. A
                // cell of 4 letters in a column of 9 gets 7 spaces; the last column gets none.
                line += std::string(widths[c] - shownWidth(row[c]) + 2, ' ');
            }
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}
