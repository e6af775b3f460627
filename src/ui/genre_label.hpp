/*
 * Maps each genre to its fixed display text, also at compile time; the views point at string
 * literals, so callers may keep them.
 */
#pragma once
#include <string_view>

#include "catalog/records.hpp"

namespace vorflux {

// The interface's name of each genre.
constexpr std::string_view genre_label(Genre g) {
  switch (g) {
    case Genre::shooter: return "Competitive shooter";
    case Genre::moba: return "MOBA";
    case Genre::strategy: return "Strategy";
    case Genre::open_world: return "Open world & RPG";
    case Genre::racing: return "Racing & sports";
    case Genre::sandbox: return "Sandbox & survival";
    case Genre::mmo: return "Online RPG";
    case Genre::casual: return "Casual & indie";
  }
  // Reached only by a value outside the cases above.
  return "";
}

}  // namespace vorflux
