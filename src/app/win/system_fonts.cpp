#include "app/win/system_fonts.hpp"

#include <windows.h>

#include <memory>
#include <string>

#include "platform/system_folders.hpp"
#include "util/text.hpp"

namespace vorflux {

namespace {

// Symbols and Latin extras first, then the three CJK families.
constexpr const char* kFallbackFiles[] = {"segoeui.ttf", "seguisym.ttf", "msyh.ttc", "YuGothM.ttc", "malgun.ttf"};

// The file mapped read-only: pages are read only for the tables and glyphs
// that are baked.
std::optional<toolkit::FontData> map_font(const std::string& path) {
  const std::u16string wide = utf8_to_utf16(path);
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  HANDLE mapping = nullptr;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30))
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (mapping == nullptr) return std::nullopt;
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (view == nullptr) return std::nullopt;
  std::shared_ptr<const void> owner(view, [](const void* v) { UnmapViewOfFile(v); });
  return toolkit::FontData{{static_cast<const uint8_t*>(view), static_cast<size_t>(size.QuadPart)}, owner};
}

// A TrueType, OpenType or collection header whose table directory fits:
// the atlas fails as a whole on a font it cannot read.
bool looks_like_font(const toolkit::FontData& f) {
  const auto& b = f.bytes;
  if (b.size() < 12) return false;
  const uint32_t tag = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  size_t offset = 0;
  if (tag == 0x74746366) {  // "ttcf": the first font of the collection
    if (b.size() < 16) return false;
    offset = (size_t{b[12]} << 24) | (size_t{b[13]} << 16) | (size_t{b[14]} << 8) | b[15];
    if (offset > b.size() - 12) return false;
  }
  const uint32_t sfnt = (uint32_t{b[offset]} << 24) | (uint32_t{b[offset + 1]} << 16) |
                        (uint32_t{b[offset + 2]} << 8) | b[offset + 3];
  if (sfnt != 0x00010000 && sfnt != 0x4F54544F && sfnt != 0x74727565) return false;
  const size_t tables = (size_t{b[offset + 4]} << 8) | b[offset + 5];
  return tables > 0 && offset + 12 + tables * 16 <= b.size();
}

}  // namespace

toolkit::FontDefinitions add_system_fallback_fonts(toolkit::FontDefinitions defs) {
  const std::string folder = windows_folder() + "\\Fonts\\";
  std::vector<std::string> added;
  for (const char* file : kFallbackFiles) {
    if (auto font = map_font(folder + file); font && looks_like_font(*font)) {
      const std::string name = std::string("system:") + file;
      defs.font_data[name] = *font;
      added.push_back(name);
    }
  }
  for (auto& [family, fonts] : defs.families) {
    if (family == toolkit::FontFamily::monospace()) continue;
    fonts.insert(fonts.end(), added.begin(), added.end());
  }
  return defs;
}

}  // namespace vorflux
