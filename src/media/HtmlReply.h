#pragma once

// Whether a reply's Content-Type ("text/html", with or without parameters, in any case) says
// it is an HTML page: an error page of the server, a proxy or a captive portal in place of the
// medium asked for, which must never be stored as that medium. Null is no type.
bool isHtmlContentType(const char* contentType);
