#pragma once

#include <cstddef>
#include <deque>
#include <string>

// One result waiting to reach the server: the knowledge and the rank reached in it.
struct SynchElement {
    int atom_id = 0;           // 0 is never a valid knowledge id
    float completed_rank = 0;  // 0.0 to 1.0
};

// The text format of the sync queue file "synch_queue" and of the rank in the sync request.
// Pure functions; any thread.
namespace synch_queue_file {

// The rank as the standard stream writes a float by default (6 significant digits, shortest
// form): 0.75, 1, 0.833333.
std::string formatRank(float rank);

// "<atom_id> <rank>\n": one element's line.
std::string formatLine(const SynchElement& element);

// " " then formatLine of each element, oldest first.
std::string format(const std::deque<SynchElement>& queue);

// A queue file far larger than this is not one the app wrote (a result line is ~15 bytes).
constexpr size_t kMaxFileBytes = 4 << 20;

// Whether `element` is a result worth sending: a knowledge id above 0 and a finite rank, which
// is clamped to 0..1 here. A rank of 0 ÷ 0 (a knowledge without exercises) is not one.
bool makeValid(SynchElement& element);

// Each line holds whitespace-separated pairs (an integer, then a float). A pair that does not
// read ends its line, an invalid one (see makeValid) is skipped; the other lines are kept.
std::deque<SynchElement> parse(const std::string& text);

}  // namespace synch_queue_file
