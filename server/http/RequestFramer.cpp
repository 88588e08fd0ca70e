/*
 * Finds where an HTTP/1 request ends in the bytes received so far, and turns down malformed or
 * ambiguous ones with the status to answer. `frameRequest` walks the head line by line and builds
 * a rewritten copy of it, in which the target, Host, Expect and Range may differ from what came;
 * `chunkedBodyLength` measures a chunked body. Neither keeps state between calls: each starts
 * again at the first byte given, so a caller with an unfinished request calls again once more
 * bytes are there. Body lengths are reported, not limited, here.
 */
#include "server/http/RequestFramer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace server {

namespace {

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return isTokenChar(static_cast<unsigned char>(c));
    });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether a comma-separated header value lists `token` (case-insensitive).
bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        // Without a further comma the item runs to the end of the value, and the removal below
        // then empties `value`, which ends the loop.
        const size_t comma = std::min(value.find(','), value.size());
        if (equalsIgnoringCase(trimmed(value.substr(0, comma)), token)) {
            return true;
        }
        value.remove_prefix(std::min(comma + 1, value.size()));
    }
    return false;
}

RequestFrame bad(int status) {
    RequestFrame frame;
    frame.kind = RequestFrame::Kind::Bad;
    frame.status = status;
    return frame;
}

// Content-Length: digits only; a list ("5, 5") must repeat one value.
bool parseContentLength(std::string_view value, uint64_t& out) {
    bool any = false;
    while (true) {
        const size_t comma = std::min(value.find(','), value.size());
        const std::string_view part = trimmed(value.substr(0, comma));
        // Eighteen digits fit in 64 bits, so `stoull` cannot throw. Empty items are refused as
        // well: "5," fails on its second pass.
        if (part.empty() || part.size() > 18 || !std::all_of(part.begin(), part.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            })) {
            return false;
        }
        const uint64_t length = std::stoull(std::string(part));
        if (any && length != out) {
            return false;
        }
        out = length;
        any = true;
        if (comma >= value.size()) {
            return true;
        }
        value.remove_prefix(comma + 1);
    }
}

struct Line {
    std::string_view text;  // without its line end
    size_t length = 0;      // with it
};

// The next line of `bytes` from `offset`; false while it has not ended. A CR that does not
// end a line makes `bareCr` true.
bool nextLine(std::string_view bytes, size_t offset, Line& line, bool& bareCr) {
    // A lone LF ends a line just as CRLF does. At most one CR is taken off with it, so "a\r\r\n"
    // leaves "a\r" as the text and sets `bareCr`.
    const size_t end = bytes.find('\n', offset);
    if (end == std::string_view::npos) {
        return false;
    }
    size_t textEnd = end;
    if (textEnd > offset && bytes[textEnd - 1] == '\r') {
        --textEnd;
    }
    line.text = bytes.substr(offset, textEnd - offset);
    line.length = end + 1 - offset;
    bareCr = line.text.find('\r') != std::string_view::npos;
    return true;
}

bool validRequestTarget(std::string_view target) {
    // Spaces, control characters and DEL are refused; bytes from 0x80 up pass.
    return !target.empty() && std::all_of(target.begin(), target.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > ' ' && u != 0x7f;
    });
}

// A Host value: an authority (host and port) and nothing else; empty is allowed.
bool validHost(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '?' || c == '#' || c == '@' ||
               c == ',';
    });
}

// "http://authority/path?query" (or https): true with the authority and the rest from the
// path on (possibly empty); false for any other target.
bool absoluteForm(std::string_view target, std::string_view& authority, std::string_view& origin) {
    // On false the outputs stay untouched, so the caller's target remains as received. An
    // authority `h:80` followed directly by `?x=1` gives `h:80` and `?x=1`; the caller puts the
    // missing slash in front.
    size_t schemeEnd = 0;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (target.size() > scheme.size() &&
            equalsIgnoringCase(target.substr(0, scheme.size()), scheme)) {
            schemeEnd = scheme.size();
        }
    }
    if (schemeEnd == 0) {
        return false;
    }
    const std::string_view rest = target.substr(schemeEnd);
    const size_t end = std::min(rest.find_first_of("/?"), rest.size());
    if (end == 0 || !validHost(rest.substr(0, end))) {
        return false;
    }
    authority = rest.substr(0, end);
    origin = rest.substr(end);
    return true;
}

}  // namespace

// Returns a default frame while the head has not ended, a Bad one with its status, or a Complete
// one. `headLength` counts from after the skipped line ends, so the body starts at `skipped +
// headLength` in `bytes`. The views taken along the way point into `bytes`, which must stay
// unchanged during the call.
RequestFrame frameRequest(std::string_view bytes, size_t maxHeadBytes, size_t maxTargetBytes) {
    size_t skipped = 0;
    while (skipped < bytes.size() && (bytes[skipped] == '\r' || bytes[skipped] == '\n')) {
        ++skipped;
    }
    const std::string_view rest = bytes.substr(skipped);
    Line line;
    bool bareCr = false;
    if (!nextLine(rest, 0, line, bareCr)) {
        // The line also holds the method and version, so an unfinished one may run 64 bytes past
        // the target's limit before it is refused without waiting for its end.
        if (rest.size() > maxTargetBytes + 64) {
            return bad(414);
        }
        return RequestFrame();
    }
    if (bareCr) {
        return bad(400);
    }
    // Request line: METHOD SP target SP HTTP/1.x
    const std::string_view requestLine = line.text;
    // The target is everything between the first and the last space. "GET /a b HTTP/1.1" therefore
    // yields the target "/a b", which `validRequestTarget` refuses for its space.
    const size_t firstSpace = requestLine.find(' ');
    const size_t lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) {
        return bad(400);
    }
    const std::string_view method = requestLine.substr(0, firstSpace);
    const std::string_view target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = requestLine.substr(lastSpace + 1);
    if (target.size() > maxTargetBytes) {
        return bad(414);
    }
    if (!isToken(method) || !validRequestTarget(target)) {
        return bad(400);
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        // "HTTP/2.0" gets 505, as a version not served; a last word that does not start with
        // "HTTP/" gets 400.
        return bad(version.rfind("HTTP/", 0) == 0 ? 505 : 400);
    }

    // Absolute form ("GET http://host/path"): served as its path, its host taking the place of
    // the Host header.
    std::string_view authority;
    std::string_view originTarget = target;
    const bool absolute = absoluteForm(target, authority, originTarget);
    RequestFrame frame;
    frame.skipped = skipped;
    frame.head.append(method);
    frame.head += ' ';
    if (absolute && (originTarget.empty() || originTarget.front() == '?')) {
        frame.head += '/';
    }
    frame.head.append(originTarget);
    frame.head += ' ';
    frame.head.append(version);
    frame.head += "\r\n";
    size_t hosts = 0;
    size_t offset = line.length;
    bool haveLength = false;
    bool chunked = false;
    bool keepAlive = false;
    bool close = false;
    std::vector<std::string_view> ranges;
    while (true) {
        // Checked before each line is read, so a head whose lines have all arrived is limited too.
        // The blank line that ends the head may itself cross the limit.
        if (offset > maxHeadBytes) {
            return bad(431);
        }
        if (!nextLine(rest, offset, line, bareCr)) {
            return rest.size() > maxHeadBytes ? bad(431) : RequestFrame();
        }
        offset += line.length;
        if (bareCr) {
            return bad(400);
        }
        if (line.text.empty()) {
            break;
        }
        if (line.text.front() == ' ' || line.text.front() == '\t') {
            return bad(400);  // obsolete line folding
        }
        const size_t colon = line.text.find(':');
        // The name must be a token right up to the colon, so "Host : a" is refused for the space
        // before it.
        if (colon == std::string_view::npos || !isToken(line.text.substr(0, colon))) {
            return bad(400);
        }
        const std::string_view name = line.text.substr(0, colon);
        const std::string_view value = trimmed(line.text.substr(colon + 1));
        const bool control = std::any_of(value.begin(), value.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < ' ' && u != '\t') || u == 0x7f;
        });
        if (control) {
            return bad(400);
        }
        if (equalsIgnoringCase(name, "Content-Length")) {
            uint64_t length = 0;
            // A repeated header passes only with the same length, as two different ones would
            // leave the end of the body in doubt.
            if (!parseContentLength(value, length) || (haveLength && length != frame.bodyLength)) {
                return bad(400);
            }
            frame.bodyLength = length;
            haveLength = true;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // Only chunked alone is understood; a second header or another coding is not.
            if (chunked || !equalsIgnoringCase(value, "chunked")) {
                return bad(501);
            }
            chunked = true;
        } else if (equalsIgnoringCase(name, "Expect")) {
            if (!equalsIgnoringCase(value, "100-continue")) {
                return bad(417);
            }
            // Kept out of the rewritten head: the flag alone tells the caller that the client
            // waits for a go-ahead.
            frame.expectContinue = true;
            continue;
        } else if (equalsIgnoringCase(name, "Range")) {
            // Held back until all headers are seen, since only a single Range is passed on.
            ranges.push_back(value);
            continue;
        } else if (equalsIgnoringCase(name, "Host")) {
            // Counted and checked even when the target names the host, so an HTTP/1.1 request in
            // absolute form still needs exactly one valid Host header.
            if (++hosts > 1 || !validHost(value)) {
                return bad(400);
            }
            if (absolute) {
                continue;  // the target's host stands in its place
            }
        } else if (equalsIgnoringCase(name, "Connection")) {
            // Results add up over several Connection headers, and each header is still copied into
            // the head below.
            close = close || listsToken(value, "close");
            keepAlive = keepAlive || listsToken(value, "keep-alive");
        }
        frame.head.append(line.text);
        frame.head += "\r\n";
    }
    // A chunked body with a Content-Length has two possible ends, so the request is refused
    // instead of choosing one. HTTP/1.0 may leave out Host.
    if ((chunked && haveLength) || (hosts == 0 && version == "HTTP/1.1")) {
        return bad(400);
    }
    if (absolute) {
        frame.head += "Host: ";
        frame.head.append(authority);
        frame.head += "\r\n";
    }
    frame.chunked = chunked;
    // Several Range headers, or one that httplib cannot parse, are dropped, and the request goes
    // on as if it had asked for no range.
    if (ranges.size() == 1) {
        httplib::Ranges parsed;
        if (httplib::detail::parse_range_header(std::string(ranges.front()), parsed)) {
            frame.head += "Range: ";
            frame.head.append(ranges.front());
            frame.head += "\r\n";
        }
    }
    frame.head += "\r\n";
    frame.headLength = offset;
    // `close` wins over `keep-alive` when both are listed. HTTP/1.1 stays open by default,
    // HTTP/1.0 only on request.
    frame.wantsClose = close || (version == "HTTP/1.0" && !keepAlive);
    // Without a body there is nothing for the client to hold back, so no go-ahead is due.
    if (frame.bodyLength == 0 && !frame.chunked) {
        frame.expectContinue = false;
    }
    frame.kind = RequestFrame::Kind::Complete;
    return frame;
}

// Returns the coded length of the whole body, trailers included, 0 while it has not ended, or -1
// when it is malformed. No finished body has length 0, so the values cannot clash.
// "5\r\nhello\r\n0\r\n\r\n" gives 15: 3 for the size line, 7 for the data and its line end, 3 for
// the last chunk's line and 2 for the empty line.
int64_t chunkedBodyLength(std::string_view bytes) {
    size_t at = 0;
    while (true) {
        Line line;
        bool bareCr = false;
        if (!nextLine(bytes, at, line, bareCr)) {
            return bytes.size() - at > 1024 ? -1 : 0;
        }
        if (bareCr) {
            return -1;
        }
        // chunk-size [; extensions]
        const std::string_view sizeText = line.text.substr(0, line.text.find(';'));
        // Extensions are cut off and ignored: "1a;x=1" leaves "1a", a chunk of 26 bytes.
        const std::string_view digits = trimmed(sizeText);
        // Fifteen hex digits stay below 2^60, so neither `stoull` nor the `size + 2` further down
        // can overflow.
        if (digits.empty() || digits.size() > 15 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            return -1;
        }
        const uint64_t size = std::stoull(std::string(digits), nullptr, 16);
        at += line.length;
        if (size == 0) {
            // Trailer lines up to an empty one.
            while (true) {
                if (!nextLine(bytes, at, line, bareCr)) {
                    return bytes.size() - at > 8 * 1024 ? -1 : 0;
                }
                at += line.length;
                if (bareCr) {
                    return -1;
                }
                if (line.text.empty()) {
                    return static_cast<int64_t>(at);
                }
            }
        }
        // Waits for the data and two bytes more, which keeps the reads below in range. A chunk
        // ended by a lone LF does not stall here, as at least another size line must follow it.
        if (bytes.size() - at < size + 2) {
            return 0;
        }
        // The data is stepped over unread, so line ends inside it do not matter.
        at += size;
        if (bytes.compare(at, 2, "\r\n") == 0) {
            at += 2;
        } else if (bytes[at] == '\n') {
            at += 1;
        } else {
            return -1;
        }
    }
}

}  // namespace server
