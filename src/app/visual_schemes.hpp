#pragma once
// The window's dark and light visual schemes: the toolkit's own schemes
// with the program's colours, radii and shadows.
#include "toolkit/style.hpp"

namespace vorflux {

toolkit::Visuals app_visuals(toolkit::Theme theme);

}  // namespace vorflux
