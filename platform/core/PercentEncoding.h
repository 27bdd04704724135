#pragma once
// Percent-encoding of URL query values and form fields, for the app and the sandbox alike.
#include <string>
#include <string_view>

namespace platform {

// The punctuation an encoding leaves as it is (ASCII letters and digits always stay).
// Forms and queries the app writes: the unreserved marks of a URL.
inline constexpr std::string_view kUnreservedMarks = "-._~";
// The moderation service's signed query: it keeps ! * ( ) and escapes '~'.
inline constexpr std::string_view kModerationMarks = "-_.!*()";

// The bytes of text with ASCII letters, digits and keptMarks as they are, a space as '+',
// every other byte (UTF-8 bytes included) as %XX in upper-case hex.
std::string PercentEncode(std::string_view text, std::string_view keptMarks = kUnreservedMarks);

}  // namespace platform
