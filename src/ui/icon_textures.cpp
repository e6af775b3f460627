#include "ui/icon_textures.hpp"

namespace vorflux {

std::optional<toolkit::TextureHandle> game_icon_texture(IconTextures& cache, toolkit::Context& ctx,
                                                        const std::string& exe_path,
                                                        const std::optional<IconImage>& icon) {
  if (!icon) return std::nullopt;
  auto usable = [](const toolkit::TextureHandle& h) -> std::optional<toolkit::TextureHandle> {
    if (h.id == nullptr) return std::nullopt;  // the upload failed: the placeholder, not retried
    return h;
  };
  // The path alone is the key, so a different icon for a known path does not replace its texture.
  if (auto it = cache.find(exe_path); it != cache.end()) return usable(it->second);
  const std::size_t edge = icon->size;
  // The limit of 1024 keeps the product from overflowing and the casts to int exact. An edge of 32
  // needs 4096 bytes.
  if (edge == 0 || edge > 1024 || icon->rgba.size() != edge * edge * 4) return std::nullopt;
  // The renderers blend straight alpha: the pixels are uploaded as they come.
  auto image = toolkit::ColorImage::from_rgba_unmultiplied(static_cast<int>(edge), static_cast<int>(edge), icon->rgba);
  toolkit::TextureHandle handle = ctx.load_texture(exe_path, image);
  // Stored before the handle is judged, so a null one is found by the next lookup too.
  cache.emplace(exe_path, handle);
  return usable(handle);
}

}  // namespace vorflux
