#pragma once
// Game icons as textures: one texture per executable path, made the first
// time a game of that path is shown and kept while the window exists.
#include <map>
#include <optional>
#include <string>

#include "platform/system_ops.hpp"
#include "toolkit/context.hpp"

namespace vorflux {

using IconTextures = std::map<std::string, toolkit::TextureHandle>;

// The texture for a game of `exe_path`; made from `icon` when the path has
// none yet. Nothing for a game without an icon, or one whose pixels do not
// fill its edge length (nothing is then cached). A texture the renderer
// could not make is remembered as such and not tried again.
std::optional<toolkit::TextureHandle> game_icon_texture(IconTextures& cache, toolkit::Context& ctx,
                                                        const std::string& exe_path,
                                                        const std::optional<IconImage>& icon);

}  // namespace vorflux
