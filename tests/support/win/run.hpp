#pragma once
// Starts a program next to the test executable and collects what it wrote.
#include <map>
#include <string>
#include <vector>

namespace vorflux::testing {

struct RunResult {
  unsigned long exit_code = 0;
  std::string out;  // standard output and standard error, in order of arrival
};

// The folder of the running test executable, with a trailing backslash.
std::wstring test_exe_dir();

// Runs `exe` (a path, or a name in the test executable's folder) with the
// arguments, each quoted by the Windows rules. `env` entries are added to,
// or with an empty value removed from, this process's environment.
RunResult run_program(const std::wstring& exe, const std::vector<std::wstring>& args,
                      const std::map<std::wstring, std::wstring>& env = {},
                      unsigned timeout_ms = 60000);

}  // namespace vorflux::testing
