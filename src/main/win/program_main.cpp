/*
 * Runs one launch of the program, from the process command line to its exit code. The arguments
 * are split and give a mode, the crash reporter is installed, a start line is logged and one
 * branch does the work. The mode has to be known before the reporter is installed, since that must
 * be told whether there will be a window.
 */
#include "main/win/program_main.hpp"

#include <windows.h>

#include <string>

#include "main/command_line.hpp"
#include "main/version.hpp"
#include "main/win/crash_win.hpp"
#include "main/win/restore_all_win.hpp"
#include "main/win/window_mode.hpp"
#include "platform/log.hpp"
#include "platform/win/console.hpp"
#include "selftest/win/selftest_win.hpp"

namespace vorflux {
namespace {

std::vector<std::string> process_arguments() {
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return {};
  // wchar_t is 16 bits on Windows, so the same buffer can be read as UTF-16.
  std::u16string text(reinterpret_cast<const char16_t*>(line));
  return split_command_line(text);
}

}  // namespace

int program_main() {
  std::vector<std::string> args = process_arguments();
  // A GUI program starts without a console, so the caller's is attached before anything is
  // printed.
  if (!args.empty()) attach_parent_console();
  const Mode mode = mode_for(args);
  install_windows_crash_reporter(mode_has_window(mode));
  log_line(std::string(kVersionLine) + " started " + argument_list_text(args));

  switch (mode) {
    case Mode::window:
    case Mode::tray:
      run_window_mode(mode == Mode::tray);
      return 0;
    case Mode::version:
      write_stdout(std::string(kVersionLine) + "\n");
      return 0;
    case Mode::selftest:
      return run_selftest();
    case Mode::restore_all:
      return restore_all_command();
    case Mode::usage:
      break;
  }
  write_stdout(std::string(kUsageText) + "\n");
  // A mistyped mode in a script must not read as success.
  return 2;
}

}  // namespace vorflux
