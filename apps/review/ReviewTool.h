#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zintra::review {

// `zintra-review replay FILE` and `zintra-review due FILE --at TIME`: the exit code, with the
// states or due cards on `out` and bad lines and usage on `err`.
int runReviewTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zintra::review
