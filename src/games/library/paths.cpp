/*
 * Handles path texts without touching the disk; a join first looks at how its second text begins,
 * which decides how much of the base survives.
 */
#include "games/library/paths.hpp"

namespace vorflux {
namespace {

bool is_sep(char c) { return c == '\\' || c == '/'; }

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_drive(std::string_view p) {
  return p.size() >= 2 && is_drive_letter(p[0]) && p[1] == ':';
}

bool starts_with_unc(std::string_view p) { return p.size() >= 2 && is_sep(p[0]) && is_sep(p[1]); }

// The drive part of a path: "D:", "\\server\share", or nothing.
std::string_view drive_of(std::string_view p) {
  if (starts_with_drive(p)) return p.substr(0, 2);
  if (starts_with_unc(p)) {
    std::size_t server_end = p.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos) return p;
    std::size_t share_end = p.find_first_of("\\/", server_end + 1);
    return share_end == std::string_view::npos ? p : p.substr(0, share_end);
  }
  return {};
}

}  // namespace

// For example, "D:/Games/" and "d:\games" both give "d:\games", while a text of separators alone
// gives an empty key.
std::string normalize_path(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '/') {
      c = '\\';
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string join_path(std::string_view base, std::string_view part) {
  // Tested before the single separator below, because a share also starts with one and would
  // otherwise be appended to the base's drive.
  if (starts_with_drive(part) || starts_with_unc(part)) return std::string(part);
  if (!part.empty() && is_sep(part[0])) {
    std::string out(drive_of(base));
    out += part;
    return out;
  }
  std::string out(base);
  // With "D:" and "x" the result is "D:x", which Windows resolves against that drive's current
  // folder, not its root.
  bool bare_drive = base.size() == 2 && starts_with_drive(base);
  if (!base.empty() && !bare_drive && !is_sep(base.back())) out += '\\';
  out += part;
  return out;
}

std::string slashes_to_backslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

}  // namespace vorflux
