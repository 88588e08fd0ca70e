#pragma once

#include <string>
#include <string_view>

namespace server {

// `text` made safe for a one-line log entry: control characters (C0, DEL and the C1 range),
// bytes that are not UTF-8 and the backslash are written as "\xNN" ("\\" for the backslash), so
// that outside text (a decoded path, a header) can neither start a forged line nor send a
// terminal escape. Other UTF-8 text, Russian included, stays as it is.
std::string logText(std::string_view text);

// `text` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that
// outside text (a header, a stored address) placed in a JSON reply leaves it valid UTF-8.
std::string validUtf8(std::string_view text);

}  // namespace server
