#pragma once

#include <string>
#include <vector>

// Decodes configuration values that differ by platform and application version. Stateless;
// any thread (the application version comes from the host, so main thread in practice).
//
// A value either is plain text, returned as it is, or a list of rules
// "param(platform,version,value);..." of which the first for "android" or "all" with the
// app's exact version wins, else the first with version "all", else "".
// Example: "param(ios,all,5);param(android,3.1.0,2);param(all,all,7)" gives "2" in version
// 3.1.0 and "7" in any other.
class ParametersManager {
public:
    static std::string getParameterValue(const std::string& text);
    // The same with the application version given (getParameterValue uses the host's).
    static std::string getParameterValueForVersion(const std::string& text,
                                                   const std::string& appVersion);
    // Splits at every `separator`; empty pieces between separators or before a leading one
    // are kept, a trailing empty piece is not. "a;;b;" gives "a", "", "b".
    static std::vector<std::string> getPartedStringBy(const std::string& text, char separator);
};
