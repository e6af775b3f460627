#pragma once
// Fonts of the system that fill characters Inter lacks (™, Chinese,
// Japanese, Korean in game names). Only the glyphs a text needs are baked.
#include "toolkit/fonts.hpp"

namespace vorflux {

// Adds the system's fallback fonts found in its fonts folder after every
// family's own fonts; a font that is missing is passed over.
toolkit::FontDefinitions add_system_fallback_fonts(toolkit::FontDefinitions defs);

}  // namespace vorflux
