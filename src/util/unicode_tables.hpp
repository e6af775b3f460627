#pragma once
// Tables generated at build time from the Unicode Character Database
// (tools/ucd/ucd_tables.cpp). Use them through games/unicode.hpp (game
// names) and util/printable.hpp (escaping in printed texts).
#include <cstdint>
#include <span>

namespace vorflux::unicode::tables {

// An inclusive range of code points; each table is sorted and disjoint.
struct Range {
  char32_t lo;
  char32_t hi;
};

// One case mapping: `to` is the single target character, or, with the top bit
// set, a pool slice: length in bits 24..30, start index in bits 0..23.
struct CaseEntry {
  char32_t cp;
  std::uint32_t to;
};

extern const std::span<const Range> alnum;           // Alphabetic, Nd, Nl, No
extern const std::span<const Range> cased;           // Cased
extern const std::span<const Range> case_ignorable;  // Case_Ignorable
extern const std::span<const Range> not_printable;   // Cc Cf Cs Co Cn Zl Zp, Zs but U+0020
extern const std::span<const Range> combining_mark;  // Mn Mc Me
extern const std::span<const CaseEntry> lower;       // full lower case, unconditional
extern const std::span<const CaseEntry> upper;       // full upper case, unconditional
extern const std::span<const char32_t> pool;

}  // namespace vorflux::unicode::tables
