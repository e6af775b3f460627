/*
 * Gives the scan its disk access through the standard library. Each method first turns its UTF-8
 * text into a native path; a text that cannot be converted gives an empty optional or false. Names
 * found in a folder go the other way, to UTF-8.
 */
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "games/library/library.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace vorflux {
namespace {

namespace fs = std::filesystem;

// Paths are UTF-8 in our code; never the ANSI code page.
std::optional<fs::path> to_path(const std::string& text) {
  try {
    return fs::path(std::u8string(text.begin(), text.end()));
  } catch (...) {
    return std::nullopt;
  }
}

// A file name as UTF-8, invalid characters replaced by U+FFFD.
template <class Native>
std::string native_text(const Native& native) {
  if constexpr (std::is_same_v<typename Native::value_type, wchar_t>) {
    return utf16_to_utf8(std::u16string(native.begin(), native.end()));
  } else {
    std::string out;
    std::size_t pos = 0;
    std::string_view bytes(native);
    while (pos < bytes.size()) utf8::append(out, utf8::next(bytes, pos));
    return out;
  }
}

std::string name_text(const fs::path& name) { return native_text(name.native()); }

}  // namespace

std::optional<std::vector<std::string>> RealLibraryFiles::list_dir(const std::string& path) const {
  auto p = to_path(path);
  if (!p) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(*p, ec);
  if (ec) return std::nullopt;
  std::vector<std::string> names;
  // An error part-way ends the loop, and the names gathered so far are still returned.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(name_text(it->path().filename()));
  }
  return names;
}

std::optional<std::string> RealLibraryFiles::read_file(const std::string& path, std::size_t max_bytes) const {
  auto p = to_path(path);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    // The last, short read sets the fail state, yet gcount still reports its bytes, so the tail is
    // kept.
    std::size_t got = static_cast<std::size_t>(in.gcount());
    // Checked before appending, so the data never passes the limit; a file of exactly max_bytes is
    // accepted.
    if (data.size() + got > max_bytes) return std::nullopt;
    data.append(buf, got);
  }
  // Reaching the end also sets failbit, so only badbit marks a real read error.
  if (in.bad()) return std::nullopt;
  return data;
}

bool RealLibraryFiles::is_dir(const std::string& path) const {
  auto p = to_path(path);
  if (!p) return false;
  std::error_code ec;
  return fs::is_directory(*p, ec);
}

}  // namespace vorflux
