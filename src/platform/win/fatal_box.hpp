#pragma once
// The modal error box that points the user to the log.
#include <string_view>

namespace vorflux {

// Shows "{message}\n\nDetails are in {log path}" with the caption "Vorflux",
// an error icon and an OK button; returns when the user closes it.
void show_fatal_error(std::string_view message);

}  // namespace vorflux
