#pragma once

namespace vorflux {

// Installs the crash reporter with the real log, standard error, fatal box
// and fail-fast end, and routes uncaught C++ exceptions, std::terminate and
// unhandled structured exceptions of every thread to it.
void install_windows_crash_reporter(bool has_window);

}  // namespace vorflux
