/*
 * Chooses the data folder: an environment override first, then the default folder, then a relative
 * path. Environment texts are checked for valid Unicode before they become paths, and an invalid
 * one counts as unset.
 */
#include "engine/data_dir.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace vorflux {
namespace {

#ifdef _WIN32
// The wide environment, so non-ASCII folders survive; valid when it holds no
// unpaired surrogate.
std::optional<std::filesystem::path> env_path(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (!value) return std::nullopt;
  std::wstring text = value;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    // A high surrogate followed by a low one is a valid pair, such as D83D DE00, and both units
    // are skipped. Any other surrogate rejects the text.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return std::filesystem::path(text);
}
#define VORFLUX_ENV(name) env_path(L##name)
#else
bool valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes, 9 marking an invalid lead byte. E2 82 AC has n = 2
    // and decodes to 20AC.
    size_t n = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2
             : (b >= 0xF0 && b <= 0xF4) ? 3 : 9;
    if (n == 9) return false;
    char32_t c = n == 0 ? b : (b & (0x3F >> n));
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Rejects overlong forms, values above 10FFFF and surrogates.
    if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !valid_utf8(value)) return std::nullopt;
  return std::filesystem::path(value);
}
#define VORFLUX_ENV(name) env_path(name)
#endif

}  // namespace

std::filesystem::path resolve_data_dir() {
  if (auto dir = VORFLUX_ENV("VORFLUX_DATA_DIR")) return *dir;
  if (auto def = default_data_dir()) return *def;
  // Relative, so it depends on the current directory.
  return std::filesystem::path("vorflux-data");
}

std::optional<std::filesystem::path> default_data_dir() {
  if (auto base = VORFLUX_ENV("ProgramData")) return *base / "Vorflux";
  return std::nullopt;
}

}  // namespace vorflux
