/*
 * Looks code points up in sorted range tables by binary search.
 */
#include "util/printable.hpp"

#include <algorithm>

namespace vorflux::unicode {

bool in_ranges(std::span<const tables::Range> ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const tables::Range& r) { return v < r.lo; });
  // Only the range before the first one starting past c can hold it.
  return it != ranges.begin() && c <= (it - 1)->hi;
}

bool is_not_printable(char32_t c) { return c > 0x10FFFF || in_ranges(tables::not_printable, c); }

bool is_combining_mark(char32_t c) { return in_ranges(tables::combining_mark, c); }

}  // namespace vorflux::unicode
