#pragma once
// Which characters a printed (debug) text writes as an escape, from the
// Unicode tables generated at build time.
#include <span>

#include "util/unicode_tables.hpp"

namespace vorflux::unicode {

// Whether `c` lies in one of the sorted, disjoint ranges of a generated table.
bool in_ranges(std::span<const tables::Range> ranges, char32_t c);

// General category Cc, Cf, Cs, Co, Cn (unassigned), Zl, Zp, or a space
// separator (Zs) other than the blank U+0020.
bool is_not_printable(char32_t c);

// General category Mn, Mc or Me: a mark that joins the character before it.
bool is_combining_mark(char32_t c);

}  // namespace vorflux::unicode
