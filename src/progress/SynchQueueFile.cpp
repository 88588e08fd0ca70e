#include "progress/SynchQueueFile.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace synch_queue_file {

std::string formatRank(float rank) {
    // %g with precision 6 is what an output stream writes for a float by default; to_chars
    // gives the same digits without depending on the global locale.
    char buffer[32];
    const auto result =
        std::to_chars(buffer, buffer + sizeof(buffer), rank, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string format(const std::deque<SynchElement>& queue) {
    std::string text = " ";
    for (const auto& element : queue) {
        text += std::to_string(element.atom_id);
        text += ' ';
        text += formatRank(element.completed_rank);
        text += '\n';
    }
    return text;
}

std::deque<SynchElement> parse(const std::string& text) {
    std::deque<SynchElement> queue;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    while (true) {
        SynchElement element;
        element.atom_id = 0;
        element.completed_rank = 0;
        if (!(in >> element.atom_id >> element.completed_rank)) {
            break;
        }
        if (element.atom_id != 0) {
            queue.push_back(element);
        }
    }
    return queue;
}

}  // namespace synch_queue_file
