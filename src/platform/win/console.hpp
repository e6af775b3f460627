#pragma once
// Text output of a GUI-subsystem program: it reaches the parent's console
// when one was attached, or a pipe or file the parent redirected to.
#include <string_view>

namespace vorflux {

// Attaches to the console of the starting process; a failure is ignored.
void attach_parent_console();

// UTF-8 text to standard output or standard error; failures are silent.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace vorflux
