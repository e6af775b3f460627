/*
 * Asks for the variable's size, then its text, and checks surrogate pairs before converting to
 * UTF-8.
 */
#include <windows.h>

#include <string>

#include "games/library/library.hpp"
#include "util/text.hpp"

namespace vorflux {

std::optional<std::string> environment_utf8(const char* name) {
  std::wstring wname(name, name + std::char_traits<char>::length(name));
  DWORD size = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(wname.c_str(), value.data(), size);
  // The count excludes the terminator that size includes, so reaching size means the value grew in
  // between; an empty value gives 0.
  if (got == 0 || got >= size) return std::nullopt;
  value.resize(got);
  // Not valid Unicode (an unpaired surrogate) counts as not set.
  for (std::size_t i = 0; i < value.size(); ++i) {
    wchar_t c = value[i];
    if (c >= 0xd800 && c <= 0xdbff) {
      if (i + 1 >= value.size() || value[i + 1] < 0xdc00 || value[i + 1] > 0xdfff) return std::nullopt;
      // Skips the low half, which would otherwise be taken as unpaired.
      ++i;
    } else if (c >= 0xdc00 && c <= 0xdfff) {
      return std::nullopt;
    }
  }
  return utf16_to_utf8(std::u16string(value.begin(), value.end()));
}

}  // namespace vorflux
