// The environment outside Windows (Windows:
// games/library/win/environment_win.cpp).
#include <cstdlib>

#include "games/library/library.hpp"
#include "util/utf8.hpp"

namespace vorflux {

std::optional<std::string> environment_utf8(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !utf8::is_valid(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace vorflux
