#pragma once
// Text conversions shared by the platform code: Windows speaks UTF-16, the
// rest of the program UTF-8.
#include <string>
#include <string_view>

namespace vorflux {

// UTF-16 to UTF-8; every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

// UTF-8 to UTF-16; every invalid byte sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// Removes tab, line feed, vertical tab, form feed, carriage return and blank
// from the end (trim_end) or from both ends (trim).
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace vorflux
