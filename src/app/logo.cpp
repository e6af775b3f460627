/*
 * Holds the icon's 64 * 64 * 4 = 16384 bytes, included as text.
 */
#include "app/logo.hpp"

namespace vorflux {

const std::array<std::uint8_t, 64 * 64 * 4> kLogoRgba = {
#include "icons/logo_rgba.inc"
};

}  // namespace vorflux
