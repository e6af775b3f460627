/*
 * Builds the path, arguments and command line that create or delete the logon task, and turns the
 * tool's exit into a Status. Arguments stay unescaped until build_command_line, which escapes the
 * quotes inside the /TR value so that they reach the tool intact.
 */
#include "platform/start_task.hpp"

#include <fmt/format.h>

#include "util/text.hpp"

namespace vorflux {

std::string schtasks_path(std::string_view system_dir) {
  std::string path(system_dir);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + "schtasks.exe";
}

std::vector<std::string> schtasks_arguments(bool on, std::string_view exe_path) {
  if (!on) return {"/Delete", "/F", "/TN", std::string(kTaskName)};
  return {"/Create", "/F",      "/TN", std::string(kTaskName),        "/SC", "ONLOGON",
          "/RL",     "HIGHEST", "/TR", fmt::format("\"{}\" --tray", exe_path)};
}

std::string quote_argument(std::string_view arg) {
  // An empty argument must be quoted too, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes are held back until the next character is known: one before a quote becomes
    // three, one before a letter stays one.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  // The closing quote follows, so trailing backslashes are doubled to keep them from escaping it.
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

std::string build_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line = quote_argument(program);
  for (const auto& a : args) {
    line += ' ';
    line += quote_argument(a);
  }
  return line;
}

Status schtasks_outcome(bool on, std::uint32_t exit_code, std::string_view std_err) {
  if (!on || exit_code == 0) return {};
  // Invalid UTF-8 becomes U+FFFD on the way through UTF-16.
  std::string text = utf16_to_utf8(utf8_to_utf16(std_err));
  std::string trimmed(trim(text));
  if (trimmed.empty()) return fail(fmt::format("schtasks failed (exit {})", exit_code));
  return fail(trimmed);
}

}  // namespace vorflux
