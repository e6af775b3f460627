#pragma once
// Fonts by name and families of fonts. Every (family, size) in use is
// baked into the atlas at its size in points times the window's scale; a
// size seen for the first time is drawn from the nearest baked one for that
// frame and baked before the next.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/color.hpp"
#include "toolkit/geometry.hpp"
#include "toolkit/style.hpp"

struct ImFont;
struct ImFontAtlas;
struct ImFontGlyph;

namespace vorflux::toolkit {

struct FontData {
  std::span<const uint8_t> bytes;      // TrueType or OpenType (CFF) file
  std::shared_ptr<const void> owner;  // keeps `bytes` alive when they are not static
};

struct FontDefinitions {
  // The toolkit's own font, always available under this name.
  static constexpr std::string_view builtin = "default";

  std::map<std::string, FontData> font_data;
  // Each family is a list of font names; later fonts fill glyphs that
  // earlier ones lack.
  std::map<FontFamily, std::vector<std::string>> families;
  // Sizes the application draws besides its text styles: baked with them
  // in the first bake, so the first frame needs no second one.
  std::vector<FontId> sizes;

  static FontDefinitions defaults();
};

// Code points baked for every font: Latin-1, dashes, quotes, bullet,
// ellipsis, the arrows U+2190-2199 and the minus sign.
std::span<const uint16_t> glyph_ranges();

// Line height over em size from a font file's hhea and head tables, or 1
// when the file does not say.
float line_height_per_em(std::span<const uint8_t> font_file);

class Fonts {
 public:
  explicit Fonts(ImFontAtlas* atlas);

  void set_definitions(FontDefinitions defs);
  const FontDefinitions& definitions() const { return defs_; }
  void set_pixels_per_point(float ppp);
  float pixels_per_point() const { return ppp_; }

  struct Face {
    ImFont* font = nullptr;
    float scale = 1;        // atlas pixels to points
    float line_height = 0;  // points
  };
  Face face(const FontId& id);

  bool needs_rebuild() const { return dirty_; }
  // Sizes asked for since the last bake and not baked yet.
  std::vector<FontId> unbaked() const;
  // A character outside the baked ranges that some text needs: baked at
  // the next rebuild by whichever font of the family has it (at most
  // kMaxExtraChars of them; a character no font has stays missing).
  void want_char(uint32_t codepoint);
  static constexpr size_t kMaxExtraChars = 4096;
  // Rebuilds the atlas pixels; the renderer uploads them again afterwards.
  void rebuild();
  uint64_t generation() const { return generation_; }

 private:
  struct Key {
    FontFamily family;
    float size;
    auto operator<=>(const Key&) const = default;
  };
  const std::vector<std::string>& family_fonts(const FontFamily& f) const;
  float ratio_of(const std::string& font_name) const;

  ImFontAtlas* atlas_;
  FontDefinitions defs_;
  float ppp_ = 1;
  bool dirty_ = true;
  uint64_t generation_ = 0;
  std::set<Key> wanted_;
  std::set<uint16_t> extra_chars_;
  std::vector<uint16_t> ranges_;  // what the atlas was last built with
  std::map<Key, ImFont*> baked_;
};

struct TextFormat {
  FontId font;
  Color32 color;
  float letter_spacing = 0;  // extra points between letters
  bool underline = false;
};

// Text laid out into rows, positions relative to its top-left corner.
struct Galley {
  struct Glyph {
    float x = 0;  // pen position
    uint32_t row = 0;
    const ImFontGlyph* glyph = nullptr;
  };
  struct Row {
    float y = 0;
    float height = 0;
    float x0 = 0;     // where the row's first glyph starts
    float width = 0;  // right edge of its last visible glyph
  };
  std::vector<Glyph> glyphs;
  std::vector<Row> rows;
  Vec2 size;
  TextFormat format;
  Fonts::Face face;
  std::string text;

  Rect row_rect(size_t i) const {
    const Row& r = rows[i];
    return {{r.x0, r.y}, {r.width, r.y + r.height}};
  }
};

// Lays out `text`, breaking at spaces so no row is wider than `wrap_width`;
// only a word wider than a whole row is broken inside. The first row starts
// `first_row_indent` in (a word that does not fit there moves whole to the
// next row, leaving the first one empty) and is at least
// `first_row_min_height` high.
Galley layout_text(Fonts& fonts, std::string_view text, const TextFormat& format,
                   float wrap_width = std::numeric_limits<float>::infinity(), float first_row_indent = 0,
                   float first_row_min_height = 0);

}  // namespace vorflux::toolkit
