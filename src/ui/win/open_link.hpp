#pragma once
// Opens an https:// link in the default browser as the logged-on user. The
// program runs elevated, and a browser started by it directly would be
// elevated too; the desktop shell (Explorer) runs unelevated, so the verb
// "open" is run through its own shell object. There is no fallback to an
// elevated start: without the desktop shell the link is not opened.
#include <string_view>

#include "util/result.hpp"

namespace vorflux {

[[nodiscard]] Status open_link_unelevated(std::string_view url);

}  // namespace vorflux
