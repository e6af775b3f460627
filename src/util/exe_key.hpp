#pragma once
#include <string>
#include <string_view>

namespace vorflux {

// The key under which executables are compared everywhere: the file name of
// the path (after the last "\" or "/", the whole text when there is none)
// with ASCII letters lower-cased.
std::string exe_key(std::string_view path);

// ASCII-only lower case; other bytes (UTF-8 included) are kept.
std::string ascii_lower(std::string_view text);

}  // namespace vorflux
