#pragma once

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

// " " then "<atom_id> <rank>\n" per element, oldest first.
std::string format(const std::deque<SynchElement>& queue);

// Whitespace-separated pairs (an integer, then a float) until a read fails or the text ends;
// pairs whose id is 0 are skipped, an incomplete last pair is dropped.
std::deque<SynchElement> parse(const std::string& text);

}  // namespace synch_queue_file
