/*
 * Picks the data folder from environment variables, falling back to a relative path, without
 * touching the disk. Each call reads the environment afresh, so a change to it shows in the next
 * result.
 */
#include "storage/data_dir.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include "util/utf8.hpp"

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
    // A high surrogate followed by a low one is a single character: D83D DE00 passes and both
    // units are skipped. D83D alone, or DE00 first, rejects the whole value.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    }
  }
  return std::filesystem::path(text);
}
// Pasting L onto the name makes a wide literal, so callers must pass a string literal, not a
// variable.
#define VORFLUX_ENV(name) env_path(L##name)
#else
std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !utf8::is_valid(value)) return std::nullopt;
  return std::filesystem::path(value);
}
#define VORFLUX_ENV(name) env_path(name)
#endif

}  // namespace

std::filesystem::path resolve_data_dir() {
  if (auto dir = VORFLUX_ENV("VORFLUX_DATA_DIR")) return *dir;
  if (auto def = default_data_dir()) return *def;
  return std::filesystem::path("vorflux-data");
}

std::optional<std::filesystem::path> default_data_dir() {
  if (auto base = VORFLUX_ENV("ProgramData")) return *base / "Vorflux";
  return std::nullopt;
}

}  // namespace vorflux
