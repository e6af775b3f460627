/*
 * Turns the raw command line into UTF-8 arguments, picks the run mode from them and renders them
 * for the log. Splitting walks the UTF-16 text once with a single index: first past the program
 * path, then through the arguments, resolving backslashes and quotes on the way. The mode comes
 * from the first argument alone, and an unknown one selects the usage mode.
 */
#include "main/command_line.hpp"

#include "catalog/debug_text.hpp"
#include "util/text.hpp"

namespace vorflux {

const std::string_view kUsageText =
    "Vorflux - game performance optimizer\n"
    "\n"
    "  vorflux              open the window\n"
    "  vorflux --tray       start hidden in the tray (used by Start with Windows)\n"
    "  vorflux --restore-all  undo every change Vorflux made, then exit\n"
    "  vorflux --selftest     apply, verify and undo every tweak (test machines only)\n"
    "  vorflux --version";

std::vector<std::string> split_command_line(std::u16string_view line) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = line.size();

  // The program path: quotes toggle, blank or tab outside quotes ends it.
  bool quoted = false;
  // Backslashes have no special meaning in this part. For "C:\My Dir\v.exe" --tray the blank
  // inside the quotes is passed over and the loop stops at the one after the closing quote.
  while (i < n) {
    char16_t c = line[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u' ' || c == u'\t')) {
      break;
    }
    ++i;
  }

  std::u16string current;
  bool in_item = false;
  quoted = false;
  while (i < n) {
    char16_t c = line[i];
    if (!quoted && (c == u' ' || c == u'\t')) {
      if (in_item) {
        items.push_back(utf16_to_utf8(current));
        current.clear();
        in_item = false;
      }
      ++i;
      continue;
    }
    if (c == u'\\') {
      size_t slashes = 0;
      while (i < n && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      // Backslashes are special only right before a quote: each pair gives one, and an odd one
      // left over makes the quote literal. Three and a quote give one backslash and a quote
      // character; two and a quote give one backslash, and the quote then opens or closes quoting.
      if (i < n && line[i] == u'"') {
        current.append(slashes / 2, u'\\');
        in_item = true;
        if (slashes % 2 == 1) {
          current += u'"';
          ++i;
        }
        // An even run leaves the quote to the rule below.
      } else {
        current.append(slashes, u'\\');
        in_item = true;
      }
      continue;
    }
    if (c == u'"') {
      in_item = true;
      if (!quoted) {
        quoted = true;
        ++i;
      } else if (i + 1 < n && line[i + 1] == u'"') {
        // A doubled quote inside quotes gives one quote character and quoting goes on, so "a""b"
        // becomes a"b.
        current += u'"';
        i += 2;
      } else {
        quoted = false;
        ++i;
      }
      continue;
    }
    current += c;
    in_item = true;
    ++i;
  }
  // An item that only held quotes ("") is an empty argument.
  if (in_item) items.push_back(utf16_to_utf8(current));
  return items;
}

std::string argument_list_text(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t a = 0; a < args.size(); ++a) {
    if (a) out += ", ";
    out += quoted_debug_text(args[a]);
  }
  return out + "]";
}

Mode mode_for(const std::vector<std::string>& args) {
  if (args.empty()) return Mode::window;
  const std::string& first = args.front();
  if (first == "--tray") return Mode::tray;
  if (first == "--version") return Mode::version;
  if (first == "--selftest") return Mode::selftest;
  if (first == "--restore-all") return Mode::restore_all;
  return Mode::usage;
}

bool mode_has_window(Mode mode) { return mode == Mode::window || mode == Mode::tray; }

}  // namespace vorflux
