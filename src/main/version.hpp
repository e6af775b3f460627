/*
 * Gives the version twice, alone and inside the printed line; change both together.
 */
#pragma once
#include <string_view>

namespace vorflux {

inline constexpr std::string_view kVersion = "0.1.147";
inline constexpr std::string_view kVersionLine = "Vorflux 0.1.147";

}  // namespace vorflux
