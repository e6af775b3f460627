/*
 * Bakes the wanted pairs of family and size into an ImGui atlas and lays text out into rows of its
 * glyphs. Layout feeds the atlas: face and want_char record what is missing in wanted_ and
 * extra_chars_ and set dirty_, while a nearby baked font stands in. rebuild then bakes both sets
 * from scratch, which frees the old fonts. Galleys point into those fonts, so they must be laid
 * out again whenever generation_ changes.
 */
#include "toolkit/fonts.hpp"

#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace vorflux::toolkit {
namespace {

// Inclusive first-last pairs ended by 0, the form ImGui takes. want_char stops at the 0 and
// rebuild strips it before adding pairs, so it has to stay last.
constexpr uint16_t kRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D, 0x2022, 0x2022,
                                0x2026, 0x2026, 0x2190, 0x2199, 0x2212, 0x2212, 0};

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Decodes one UTF-8 sequence; malformed bytes read as U+FFFD.
uint32_t next_codepoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // The mask keeps the lead byte's payload bits. E2 80 93 gives 2, then 0x80, then 0x2013.
  uint32_t c = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is left unread and starts the next sequence: E2 41 gives U+FFFD, then A.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

std::span<const uint16_t> glyph_ranges() { return kRanges; }

// Walks the table directory, 16-byte records after a 12-byte header. Descent is signed and
// normally negative: ascent 1900, descent -500 and 2048 units per em give 2400 / 2048, about 1.17.
float line_height_per_em(std::span<const uint8_t> f) {
  if (f.size() < 12) return 1;
  uint16_t tables = be16(f.data() + 4);
  int units_per_em = 0, ascent = 0, descent = 0;
  bool have_head = false, have_hhea = false;
  for (uint16_t t = 0; t < tables; ++t) {
    size_t rec = 12 + size_t{t} * 16;
    if (rec + 16 > f.size()) break;
    const uint8_t* r = f.data() + rec;
    const size_t off = be32(r + 8);  // widened: an offset near 4 GiB must not wrap past the check
    if (std::memcmp(r, "head", 4) == 0 && off + 20 <= f.size()) {
      units_per_em = be16(f.data() + off + 18);
      have_head = true;
    } else if (std::memcmp(r, "hhea", 4) == 0 && off + 8 <= f.size()) {
      ascent = static_cast<int16_t>(be16(f.data() + off + 4));
      descent = static_cast<int16_t>(be16(f.data() + off + 6));
      have_hhea = true;
    }
  }
  if (!have_head || !have_hhea || units_per_em <= 0 || ascent - descent <= 0) return 1;
  return static_cast<float>(ascent - descent) / static_cast<float>(units_per_em);
}

FontDefinitions FontDefinitions::defaults() {
  FontDefinitions d;
  // Empty bytes select ImGui's own font in rebuild and a ratio of 1 in ratio_of.
  d.font_data[std::string(builtin)] = {};
  d.families[FontFamily::proportional()] = {std::string(builtin)};
  d.families[FontFamily::monospace()] = {std::string(builtin)};
  return d;
}

Fonts::Fonts(ImFontAtlas* atlas) : atlas_(atlas), defs_(FontDefinitions::defaults()) {}

void Fonts::set_definitions(FontDefinitions defs) {
  defs_ = std::move(defs);
  if (!defs_.font_data.contains(std::string(FontDefinitions::builtin)))
    defs_.font_data[std::string(FontDefinitions::builtin)] = {};
  // Sizes wanted under the old definitions stay in the set and are baked again with the new ones.
  for (const FontId& id : defs_.sizes) wanted_.insert({id.family, id.size});
  dirty_ = true;
}

std::vector<FontId> Fonts::unbaked() const {
  std::vector<FontId> out;
  for (const Key& k : wanted_)
    if (!baked_.contains(k)) out.push_back({k.size, k.family});
  return out;
}

void Fonts::set_pixels_per_point(float ppp) {
  if (ppp <= 0 || ppp == ppp_) return;
  ppp_ = ppp;
  dirty_ = true;
}

// The list returned is never empty, so face can call front() on it. The reference may point into
// defs_ and then lasts until set_definitions.
const std::vector<std::string>& Fonts::family_fonts(const FontFamily& f) const {
  static const std::vector<std::string> fallback{std::string(FontDefinitions::builtin)};
  auto it = defs_.families.find(f);
  if (it == defs_.families.end() || it->second.empty()) {
    auto p = defs_.families.find(FontFamily::proportional());
    return p != defs_.families.end() && !p->second.empty() ? p->second : fallback;
  }
  return it->second;
}

float Fonts::ratio_of(const std::string& name) const {
  auto it = defs_.font_data.find(name);
  if (it == defs_.font_data.end() || it->second.bytes.empty()) return 1;
  return line_height_per_em(it->second.bytes);
}

Fonts::Face Fonts::face(const FontId& id) {
  Key key{id.family, id.size};
  const float line = id.size * ratio_of(family_fonts(id.family).front());
  auto it = baked_.find(key);
  if (it == baked_.end()) {
    // Only the first request sets dirty_, so a key that rebuild could not bake does not force a
    // rebuild every frame.
    if (wanted_.insert(key).second) dirty_ = true;
    // Nearest size of the same family, else anything baked.
    ImFont* best = nullptr;
    float best_d = std::numeric_limits<float>::infinity();
    for (const auto& [k, f] : baked_) {
      // The 1000 outweighs ordinary size differences: for size 14, the same family at 20 scores 6
      // and another family at 14 scores 1000.
      float d = std::abs(k.size - id.size) + (k.family == id.family ? 0 : 1000);
      if (d < best_d) best_d = d, best = f;
    }
    if (!best) best = atlas_->Fonts.empty() ? nullptr : atlas_->Fonts[0];
    if (!best) return {nullptr, 1, line};
    return {best, line / best->FontSize, line};
  }
  // For a baked size this comes to 1 / ppp_: size 14, ratio 1.2 and ppp_ 2 give 16.8 / 33.6 = 0.5.
  return {it->second, line / it->second->FontSize, line};
}

void Fonts::want_char(uint32_t c) {
  // What passes fits in uint16_t and cannot be 0, which would end the range list early.
  if (c < 0x20 || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  for (size_t i = 0; kRanges[i] != 0; i += 2)
    if (c >= kRanges[i] && c <= kRanges[i + 1]) return;
  if (extra_chars_.size() >= kMaxExtraChars) return;
  if (extra_chars_.insert(static_cast<uint16_t>(c)).second) dirty_ = true;
}

void Fonts::rebuild() {
  atlas_->Clear();
  baked_.clear();
  // Kept in a member because the atlas holds a pointer to the ranges until Build; the vector must
  // not change once fonts are being added.
  ranges_.assign(std::begin(kRanges), std::end(kRanges) - 1);
  for (uint16_t c : extra_chars_) {
    ranges_.push_back(c);
    ranges_.push_back(c);
  }
  ranges_.push_back(0);
  if (wanted_.empty()) wanted_.insert({FontFamily::proportional(), 13});
  for (const Key& key : wanted_) {
    const auto& names = family_fonts(key.family);
    ImFont* font = nullptr;
    bool first = true;
    for (const std::string& name : names) {
      auto data = defs_.font_data.find(name);
      if (data == defs_.font_data.end()) continue;
      ImFontConfig cfg;
      // ImGui merges into the font added last, so a key's fonts are added back to back. The first
      // name that has data creates the font.
      cfg.MergeMode = !first;
      cfg.OversampleH = 2;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = false;
      // The atlas reads the bytes in place, so defs_ has to keep them alive through Build.
      cfg.FontDataOwnedByAtlas = false;
      cfg.GlyphRanges = reinterpret_cast<const ImWchar*>(ranges_.data());
      // ImGui's pixel size spans ascent to descent, not the em, hence the ratio. Merged font files
      // each use their own and so share one em: 28 pixels for size 14 at ppp_ 2.
      cfg.SizePixels = std::max(1.0f, key.size * ratio_of(name) * ppp_);
      std::snprintf(cfg.Name, sizeof cfg.Name, "%s %.1f", name.c_str(), key.size);
      ImFont* f = nullptr;
      if (data->second.bytes.empty()) {
        f = atlas_->AddFontDefault(&cfg);
      } else {
        f = atlas_->AddFontFromMemoryTTF(const_cast<uint8_t*>(data->second.bytes.data()),
                                         static_cast<int>(data->second.bytes.size()), cfg.SizePixels, &cfg,
                                         cfg.GlyphRanges);
      }
      if (first) font = f;
      first = false;
    }
    if (font) baked_[key] = font;
  }
  atlas_->Build();
  // The line height of a font is its configured size, including merged ones.
  for (auto& [key, f] : baked_) f->Scale = 1.0f / ppp_;
  dirty_ = false;
  ++generation_;
}

// Places glyphs at the pen x and, when one passes wrap_width, moves the current word down. With
// 10-point glyphs and a width of 45, "aa bb" overflows at the second b: the first b moves from 30
// to 0, the pen from 40 to 10, and both rows end up 20 wide.
Galley layout_text(Fonts& fonts, std::string_view text, const TextFormat& format, float wrap_width,
                   float first_row_indent, float first_row_min_height) {
  Galley g;
  g.format = format;
  g.text = std::string(text);
  g.face = fonts.face(format.font);
  const float line = g.face.line_height;
  ImFont* font = g.face.font;
  const float ls = format.letter_spacing;

  Galley::Row row{0, std::max(line, first_row_min_height), first_row_indent, first_row_indent};
  float x = first_row_indent;
  size_t row_first = 0;           // index of the row's first glyph
  size_t last_space = SIZE_MAX;  // glyph index of the last space in this row
  // Closes the row before glyph index `end` and opens the next one; the caller must renumber and
  // shift glyphs already placed from `end` on.
  auto finish_row = [&](size_t end) {
    // Width ends at the last glyph that is not a space.
    float w = row.x0;
    for (size_t k = row_first; k < end; ++k) {
      const auto* gl = g.glyphs[k].glyph;
      if (gl && gl->Codepoint != ' ') w = g.glyphs[k].x + gl->AdvanceX * g.face.scale;
    }
    row.width = w;
    g.rows.push_back(row);
    float y = row.y + row.height;
    row = Galley::Row{y, line, 0, 0};
    row_first = end;
    last_space = SIZE_MAX;
  };

  size_t i = 0;
  while (i < text.size()) {
    uint32_t c = next_codepoint(text, i);
    if (c == '\n') {
      finish_row(g.glyphs.size());
      x = 0;
      continue;
    }
    if (c == '\r') continue;
    const ImWchar wc = static_cast<ImWchar>(c > 0xFFFF ? 0xFFFD : c);
    const ImFontGlyph* gl = font ? font->FindGlyphNoFallback(wc) : nullptr;
    if (font && !gl) {
      fonts.want_char(wc);
      gl = font->FindGlyph(wc);
    }
    float adv = gl ? gl->AdvanceX * g.face.scale : 0;
    bool row_empty = g.glyphs.size() == row_first;
    // Spaces may hang past the edge, since row widths leave trailing ones out. The 0.01 absorbs
    // rounding when wrap_width is the text's own measured width.
    if (x + adv > wrap_width + 0.01f && c != ' ') {
      // The word moves whole to a new row: the word after the row's last
      // space, or, on a first row that starts after an earlier item, the
      // row's only word so far. A word wider than a whole row is broken.
      const bool indented_first = g.rows.empty() && first_row_indent > 0;
      if (last_space != SIZE_MAX || indented_first) {
        size_t word = last_space != SIZE_MAX ? last_space + 1 : row_first;
        // With no glyph of the word placed yet, the shift is the pen itself and x becomes 0.
        float shift = word < g.glyphs.size() ? g.glyphs[word].x : x;
        uint32_t new_row = static_cast<uint32_t>(g.rows.size() + 1);
        finish_row(word);
        for (size_t k = word; k < g.glyphs.size(); ++k) {
          g.glyphs[k].x -= shift;
          g.glyphs[k].row = new_row;
        }
        x -= shift;
      } else if (!row_empty) {
        // Needs a glyph in the row, so a width too narrow for even one glyph still places one per
        // row instead of adding empty rows.
        finish_row(g.glyphs.size());
        x = 0;
      }
    }
    if (c == ' ' && g.glyphs.size() == row_first && !g.rows.empty()) {
      // A wrapped row does not start with the space that broke it.
      continue;
    }
    if (gl) {
      if (g.glyphs.size() > row_first) x += ls;
      g.glyphs.push_back({x, static_cast<uint32_t>(g.rows.size()), gl});
      if (c == ' ') last_space = g.glyphs.size() - 1;
      x += adv;
    }
  }
  // Runs for empty text too, so rows has at least one entry and back() below is valid.
  finish_row(g.glyphs.size());
  float w = 0;
  for (const auto& r : g.rows) w = std::max(w, r.width);
  g.size = {w, g.rows.back().y + g.rows.back().height};
  return g;
}

}  // namespace vorflux::toolkit
