/*
 * Compares only the start of the value, ignoring case, and then requires its end, a semicolon or a
 * space, so "text/htmlx" does not match.
 */
#include "media/HtmlReply.h"

#include <strings.h>

#include <cstring>

bool isHtmlContentType(const char* contentType) {
    if (contentType == nullptr) {
        return false;
    }
    while (*contentType == ' ') {
        ++contentType;
    }
    const char* type = "text/html";
    const size_t length = std::strlen(type);
    return strncasecmp(contentType, type, length) == 0 &&
           (contentType[length] == '\0' || contentType[length] == ';' ||
            contentType[length] == ' ');
}
