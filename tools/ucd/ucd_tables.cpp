// Build tool: writes the Unicode tables that game names need, from the
// Unicode Character Database files.
// Usage: ucd_tables <ucd folder> <output.cpp>
// Reads UnicodeData.txt, DerivedCoreProperties.txt and SpecialCasing.txt.
//
// Output: sorted code-point ranges for "letter or digit" (Alphabetic, or the
// general category Nd, Nl or No), Cased, Case_Ignorable, the characters that
// do not print (general category Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs but the
// blank) and the combining marks (Mn, Mc, Me), and the full (unconditional)
// lower- and upper-case mappings as sorted pairs. Mappings to one character
// are stored inline; longer ones point into a shared pool.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Set = std::set<std::uint32_t>;
using Mapping = std::map<std::uint32_t, std::vector<std::uint32_t>>;

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "ucd_tables: %s\n", text.c_str());
  std::exit(1);
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string strip(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::uint32_t hex(const std::string& s) {
  std::string t = strip(s);
  if (t.empty()) die("empty code point");
  return static_cast<std::uint32_t>(std::stoul(t, nullptr, 16));
}

std::vector<std::uint32_t> hex_list(const std::string& s) {
  std::vector<std::uint32_t> out;
  std::istringstream in(s);
  std::string word;
  while (in >> word) out.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
  return out;
}

// DerivedCoreProperties.txt: "0041..005A    ; Alphabetic # ..."
void read_property(const std::vector<std::string>& lines, const std::string& name, Set& out) {
  for (const std::string& raw : lines) {
    std::string line = raw.substr(0, raw.find('#'));
    auto fields = split(line, ';');
    if (fields.size() < 2 || strip(fields[1]) != name) continue;
    std::string range = strip(fields[0]);
    size_t dots = range.find("..");
    std::uint32_t lo = hex(range.substr(0, dots));
    std::uint32_t hi = dots == std::string::npos ? lo : hex(range.substr(dots + 2));
    for (std::uint32_t c = lo; c <= hi; ++c) out.insert(c);
  }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_of(const Set& set) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (std::uint32_t c : set) {
    if (!out.empty() && out.back().second + 1 == c) {
      out.back().second = c;
    } else {
      out.push_back({c, c});
    }
  }
  return out;
}

void write_ranges(std::string& out, const char* name, const Set& set) {
  auto ranges = ranges_of(set);
  out += "const Range " + std::string(name) + "_data[] = {";
  char buf[64];
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (i % 6 == 0) out += "\n ";
    std::snprintf(buf, sizeof buf, " {0x%X, 0x%X},", ranges[i].first, ranges[i].second);
    out += buf;
  }
  out += "\n};\n";
  out += "const std::span<const Range> " + std::string(name) + "(" + name + "_data);\n\n";
}

// Entries: {cp, to}. A mapping to one character has `to` = that character;
// a longer one has the top bit set, the length in bits 24..30 and the pool
// index in bits 0..23.
void write_mapping(std::string& out, const char* name, const Mapping& map,
                   std::vector<std::uint32_t>& pool) {
  out += "const CaseEntry " + std::string(name) + "_data[] = {";
  char buf[64];
  size_t i = 0;
  for (const auto& [cp, to] : map) {
    std::uint32_t packed;
    if (to.size() == 1) {
      packed = to[0];
    } else {
      if (to.empty() || to.size() > 127 || pool.size() >= (1u << 24)) die("bad mapping");
      packed = 0x80000000u | (static_cast<std::uint32_t>(to.size()) << 24) |
               static_cast<std::uint32_t>(pool.size());
      pool.insert(pool.end(), to.begin(), to.end());
    }
    if (i++ % 6 == 0) out += "\n ";
    std::snprintf(buf, sizeof buf, " {0x%X, 0x%X},", cp, packed);
    out += buf;
  }
  out += "\n};\n";
  out += "const std::span<const CaseEntry> " + std::string(name) + "(" + name + "_data);\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ucd_tables <ucd folder> <output.cpp>\n");
    return 2;
  }
  std::string dir = argv[1];
  auto unicode_data = read_lines(dir + "/UnicodeData.txt");
  auto derived = read_lines(dir + "/DerivedCoreProperties.txt");
  auto special = read_lines(dir + "/SpecialCasing.txt");

  Set alnum, cased, ignorable, not_printable, combining;
  Mapping lower, upper;
  // Code points that UnicodeData.txt lists; every other one is unassigned (Cn).
  Set assigned;

  // UnicodeData.txt: code;name;gc;...;upper(12);lower(13);title(14).
  // Large blocks are given as a "<..., First>" line and a "<..., Last>" line.
  std::uint32_t first = 0;
  bool in_block = false;
  for (const std::string& line : unicode_data) {
    if (line.empty()) continue;
    auto f = split(line, ';');
    if (f.size() < 15) die("short UnicodeData line: " + line);
    std::uint32_t cp = hex(f[0]);
    const std::string& name = f[1];
    const std::string& gc = f[2];
    std::uint32_t lo = cp;
    if (name.size() > 8 && name.compare(name.size() - 8, 8, ", First>") == 0) {
      first = cp;
      in_block = true;
      continue;
    }
    if (name.size() > 7 && name.compare(name.size() - 7, 7, ", Last>") == 0) {
      if (!in_block) die("block end without start at " + f[0]);
      lo = first;
      in_block = false;
    }
    const bool digit = gc == "Nd" || gc == "Nl" || gc == "No";
    const bool unprintable = gc == "Cc" || gc == "Cf" || gc == "Cs" || gc == "Co" || gc == "Zl" ||
                             gc == "Zp" || gc == "Zs";
    const bool mark = gc == "Mn" || gc == "Mc" || gc == "Me";
    for (std::uint32_t c = lo; c <= cp; ++c) {
      assigned.insert(c);
      if (digit) alnum.insert(c);
      if (unprintable && c != 0x20) not_printable.insert(c);
      if (mark) combining.insert(c);
    }
    if (!strip(f[12]).empty()) upper[cp] = {hex(f[12])};
    if (!strip(f[13]).empty()) lower[cp] = {hex(f[13])};
  }
  for (std::uint32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!assigned.count(c)) not_printable.insert(c);
  }
  read_property(derived, "Alphabetic", alnum);
  read_property(derived, "Cased", cased);
  read_property(derived, "Case_Ignorable", ignorable);

  // SpecialCasing.txt: code; lower; title; upper; (condition;)? # comment.
  // Only the unconditional lines apply to every text.
  for (const std::string& raw : special) {
    std::string line = raw.substr(0, raw.find('#'));
    auto f = split(line, ';');
    if (f.size() < 4 || strip(f[0]).empty()) continue;
    if (f.size() >= 5 && !strip(f[4]).empty()) continue;  // conditional
    std::uint32_t cp = hex(f[0]);
    auto lo = hex_list(f[1]);
    auto up = hex_list(f[3]);
    if (lo.size() == 1 && lo[0] == cp) lower.erase(cp); else lower[cp] = lo;
    if (up.size() == 1 && up[0] == cp) upper.erase(cp); else upper[cp] = up;
  }
  // A mapping to itself says nothing.
  for (auto* m : {&lower, &upper}) {
    for (auto it = m->begin(); it != m->end();) {
      if (it->second.size() == 1 && it->second[0] == it->first) it = m->erase(it); else ++it;
    }
  }
  if (alnum.size() < 100000 || lower.size() < 1000 || upper.size() < 1000 || combining.size() < 2000) {
    die("the Unicode files look incomplete");
  }

  std::string out;
  out += "// Generated by tools/ucd/ucd_tables.cpp from the Unicode Character Database; do not edit.\n";
  out += "#include \"util/unicode_tables.hpp\"\n\nnamespace vorflux::unicode::tables {\n\n";
  write_ranges(out, "alnum", alnum);
  write_ranges(out, "cased", cased);
  write_ranges(out, "case_ignorable", ignorable);
  write_ranges(out, "not_printable", not_printable);
  write_ranges(out, "combining_mark", combining);
  std::vector<std::uint32_t> pool;
  write_mapping(out, "lower", lower, pool);
  write_mapping(out, "upper", upper, pool);
  out += "const char32_t pool_data[] = {";
  char buf[32];
  for (size_t i = 0; i < pool.size(); ++i) {
    if (i % 10 == 0) out += "\n ";
    std::snprintf(buf, sizeof buf, " 0x%X,", pool[i]);
    out += buf;
  }
  out += "\n};\nconst std::span<const char32_t> pool(pool_data);\n\n}  // namespace vorflux::unicode::tables\n";

  std::ofstream o(argv[2], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
