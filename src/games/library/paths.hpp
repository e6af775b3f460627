#pragma once
// Windows path texts as plain text, so the same code runs on fixture trees in
// host tests: the folder key, joining by Windows rules, separator changes.
#include <string>
#include <string_view>

namespace vorflux {

// The key under which two paths count as the same folder: '/' becomes '\',
// every trailing '\' is removed, ASCII letters are lower-cased.
std::string normalize_path(std::string_view path);

// `base` joined with `part` by the usual Windows rules: a '\' goes between
// them unless `base` is empty, a bare drive ("D:") or already ends in a
// separator; a `part` that names a drive (or a \\server share) replaces
// `base`; a `part` that starts with a separator keeps only `base`'s drive.
std::string join_path(std::string_view base, std::string_view part);

// A copy with every '/' replaced by '\'.
std::string slashes_to_backslashes(std::string_view text);

}  // namespace vorflux
