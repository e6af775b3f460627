#include "main/command_line.hpp"

#include <cstdint>
#include <fmt/format.h>

namespace vorflux {

const std::string_view kUsageText =
    "Vorflux - game performance optimizer\n"
    "\n"
    "  vorflux              open the window\n"
    "  vorflux --tray       start hidden in the tray (used by Start with Windows)\n"
    "  vorflux --restore-all  undo every change Vorflux made, then exit\n"
    "  vorflux --selftest     apply, verify and undo every tweak (test machines only)\n"
    "  vorflux --version";

namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

// Decodes one UTF-8 sequence at `i` (input is valid UTF-8 from to_utf8 or
// from the caller); invalid bytes decode as U+FFFD one at a time.
char32_t next_code_point(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + k]);
    if ((cb & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cb & 0x3F);
  }
  i += len;
  return c;
}

// Combining marks are escaped so that a logged argument never merges with
// the quote before it. The ranges are the main combining blocks.
bool is_combining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_unprintable(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xD800 && c <= 0xDFFF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::vector<std::string> split_command_line(std::u16string_view line) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = line.size();

  // The program path: quotes toggle, blank or tab outside quotes ends it.
  bool quoted = false;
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
        items.push_back(to_utf8(current));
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
  if (in_item) items.push_back(to_utf8(current));
  return items;
}

std::string argument_list_text(const std::vector<std::string>& args) {
  std::string out = "[";
  for (size_t a = 0; a < args.size(); ++a) {
    if (a) out += ", ";
    out += '"';
    const std::string& s = args[a];
    for (size_t i = 0; i < s.size();) {
      size_t start = i;
      char32_t c = next_code_point(s, i);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case 0: out += "\\0"; break;
        default:
          if (is_unprintable(c) || is_combining(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
          } else {
            out.append(s, start, i - start);
          }
      }
    }
    out += '"';
  }
  out += "]";
  return out;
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
