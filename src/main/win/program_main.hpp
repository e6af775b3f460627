#pragma once

namespace vorflux {

// The program: command line, console, crash reporter, start line, mode.
// Returns the process exit code.
int program_main();

}  // namespace vorflux
