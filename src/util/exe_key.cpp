/*
 * Cuts a path to its file name and lower-cases it, so "C:\Games\Foo.EXE" and "foo.exe" give the
 * same key.
 */
#include "util/exe_key.hpp"

namespace vorflux {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string exe_key(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  return ascii_lower(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace vorflux
