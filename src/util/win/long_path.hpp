#pragma once
// The long form of a path ("\\?\C:\..." or "\\?\UNC\server\share\..."), in
// which the file functions take paths of any length, not only up to 260
// characters.
#include <string>
#include <string_view>

namespace vorflux::win {

// `path` (UTF-8, '/' or '\' separated, absolute or relative to the current
// folder) made absolute and normalized as the system does, in its long form.
// A path already in a "\\?\" or "\\.\" form is kept as it is. Empty when the
// path cannot be made absolute.
std::wstring long_path(std::string_view path);

}  // namespace vorflux::win
