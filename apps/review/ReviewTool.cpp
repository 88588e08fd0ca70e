/*
 * Turns a log of review events into JSON lines, one object per card: either each card's replayed
 * state or the cards due at a given time. Arguments are checked first, then the events are read
 * from a file or standard input, replayed into card states and printed. Bad input lines don't stop
 * the run; they are reported on `err` and only change the exit code.
 */
#include "ReviewTool.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <ostream>

#include "review/CardReplay.h"
#include "review/ReviewLines.h"
#include "review/UtcTime.h"

namespace zintra::review {

namespace {

constexpr const char* kUsage =
    "usage: zintra-review replay FILE\n"
    "       zintra-review due FILE --at TIME\n"
    "FILE holds review events as JSON lines {\"id\",\"item\",\"time\",\"rating\"}, TIME is\n"
    "ISO 8601 UTC (2027-01-04T12:00:00Z); - reads standard input.\n";

// Six decimals: what a reader compares, and the same on every processor's maths library.
double rounded(double value) {
    // For example 0.12345678 becomes 123456.78, rounds to 123457 and is returned as 0.123457.
    return std::round(value * 1e6) / 1e6;
}

// The events of a stream; bad lines are reported with their numbers and left out.
bool readEvents(std::istream& in, std::vector<ReviewEvent>& events, std::ostream& err) {
    std::ostringstream whole;
    // Empty input sets the fail bit of `whole`, but str() still gives an empty text.
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::vector<BadLine> bad;
    events = readReviewLines(text, &bad);
    for (const BadLine& line : bad)
        err << "line " << line.number << ": " << line.why << "\n";
    // False still leaves the good events in `events`, so the caller can go on with them.
    return bad.empty();
}

// `write` adds only the key and value pairs; the braces and the newline come from here, which
// keeps one object to a line.
template <typename Write>
void printLine(std::ostream& out, Write write) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    write(writer);
    writer.EndObject();
    out.write(buffer.GetString(), std::streamsize(buffer.GetSize()));
    out << '\n';
}

void printState(std::ostream& out, const ItemState& card) {
    printLine(out, [&](auto& w) {
        w.Key("item");
        w.String(card.item);
        w.Key("difficulty");
        w.Double(rounded(card.state.difficulty));
        w.Key("stability");
        w.Double(rounded(card.state.stability));
        w.Key("reps");
        w.Int(card.state.reps);
        w.Key("lapses");
        w.Int(card.state.lapses);
        w.Key("last_review");
        w.String(formatUtcTime(card.state.lastReview));
        w.Key("due");
        w.String(formatUtcTime(card.state.due));
        w.Key("scheduled_days");
        w.Int(card.state.scheduledDays);
    });
}

}  // namespace

int runReviewTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const bool replay = args.size() == 2 && args[0] == "replay";
    const bool due = args.size() == 4 && args[0] == "due" && args[2] == "--at";
    if (!replay && !due) {
        err << kUsage;
        return 2;
    }
    std::optional<int64_t> at;
    // Parsed only for `due`, so `at` stays empty for a replay and must be read only on the due
    // path.
    if (due && !(at = parseUtcTime(args[3]))) {
        err << "not an ISO 8601 UTC time: " << args[3] << "\n";
        return 2;
    }
    std::vector<ReviewEvent> events;
    bool allGood;
    if (args[1] == "-") {
        allGood = readEvents(std::cin, events, err);
    } else {
        std::ifstream file(args[1], std::ios::binary);
        if (!file) {
            err << "cannot read " << args[1] << "\n";
            return 2;
        }
        allGood = readEvents(file, events, err);
    }
    // Both commands replay the whole log first, since the due cards are chosen from the resulting
    // states.
    const std::vector<ItemState> cards = replayCards(events);
    if (replay) {
        for (const ItemState& card : cards)
            printState(out, card);
    } else {
        for (const DueCard& card : chooseDueCards(cards, *at, cards.size()))
            printLine(out, [&](auto& w) {
                w.Key("item");
                w.String(card.item);
                w.Key("due");
                w.String(formatUtcTime(card.due));
                w.Key("retrievability");
                w.Double(rounded(card.retrievability));
            });
    }
    // 1 tells that results were printed but some lines were left out; 2 is kept for bad arguments
    // or an unreadable file, where nothing is printed on `out`.
    return allGood ? 0 : 1;
}

}  // namespace zintra::review
