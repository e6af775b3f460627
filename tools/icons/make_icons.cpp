// Build tool: draws the program's icons.
// Usage: make_icons <output folder>
// Writes vorflux.ico (application), tray_idle.ico and tray_game.ico (tray,
// 16/20/24/32 pixels) and logo_rgba.inc (the 64x64 window icon as straight
// RGBA bytes, rows from the top, as a C initializer list).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied while drawing
};

// Signed distance to a rounded box centred at the origin.
double rounded_box(double x, double y, double half, double radius) {
  // For half 0.94 and radius 0.36, the edge point (0.94, 0) has qx 0.36 and qy -0.58, which gives
  // 0.36 + 0 - 0.36 = 0. The centre gives -0.94: distances inside are negative.
  double qx = std::abs(x) - half + radius;
  double qy = std::abs(y) - half + radius;
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Projects the point onto the line and clamps t to the segment, so beyond an end the distance is
// taken to that end and a stroke gets round caps. The two ends must differ, as their squared
// distance is the divisor.
double segment(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Takes a straight colour and multiplies it by the coverage here, keeping dst premultiplied.
// Coverage 0 leaves dst as it is and 1 replaces it.
void over(Rgba& dst, double r, double g, double b, double coverage) {
  dst.r = r * coverage + dst.r * (1 - coverage);
  dst.g = g * coverage + dst.g * (1 - coverage);
  dst.b = b * coverage + dst.b * (1 - coverage);
  dst.a = coverage + dst.a * (1 - coverage);
}

// One sample of the logo in unit coordinates (-1..1, y down).
Rgba sample(double x, double y, bool game_badge, double px) {
  Rgba c;
  double aa = px;  // one output pixel of smoothing
  double box = rounded_box(x, y, 0.94, 0.36);
  // Coverage is 0.5 on the edge, 1 from half an output pixel inside and 0 from half a pixel
  // outside.
  double fill = std::clamp(0.5 - box / aa, 0.0, 1.0);
  if (fill > 0) {
    // Mint gradient from the top left to the bottom right.
    double t = std::clamp((x + y + 2) / 4, 0.0, 1.0);
    double r = (124 + (31 - 124) * t) / 255, g = (247 + (191 - 247) * t) / 255,
           b = (194 + (122 - 194) * t) / 255;
    over(c, r, g, b, fill);
  }
  // The "V": two strokes meeting low in the middle.
  double stroke = std::max(0.15, 1.6 * px);
  // stroke is half the line's width and at least 1.6 output pixels. At size 16 a pixel is 0.125
  // units and the V gets 0.2; from 24 up the fixed 0.15 is larger.
  double d = std::min(segment(x, y, -0.50, -0.46, 0.0, 0.50), segment(x, y, 0.50, -0.46, 0.0, 0.50));
  double v = std::clamp(0.5 - (d - stroke) / aa, 0.0, 1.0) * fill;
  over(c, 0.05, 0.18, 0.13, v);
  if (game_badge) {
    double bd = std::hypot(x - 0.58, y - 0.58);
    double ring = std::clamp(0.5 - (bd - 0.42) / aa, 0.0, 1.0);
    over(c, 1, 1, 1, ring);
    // Drawn over the white disc, so a ring 0.12 wide stays visible. The badge is not limited by
    // fill: it reaches 0.58 + 0.42 = 1.0, the edge of the image, past the box at 0.94.
    double dot = std::clamp(0.5 - (bd - 0.30) / aa, 0.0, 1.0);
    over(c, 1.0, 0.62, 0.10, dot);
  }
  return c;
}

// Straight-alpha RGBA rows from the top.
std::vector<std::uint8_t> render(int size, bool game_badge) {
  const int ss = 4;  // supersampling per axis
  std::vector<std::uint8_t> out(static_cast<size_t>(size) * size * 4);
  double px = 2.0 / size;
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      Rgba acc;
      for (int sj = 0; sj < ss; ++sj) {
        for (int si = 0; si < ss; ++si) {
          double x = -1 + (i + (si + 0.5) / ss) * px;
          double y = -1 + (j + (sj + 0.5) / ss) * px;
          Rgba s = sample(x, y, game_badge, px);
          acc.r += s.r, acc.g += s.g, acc.b += s.b, acc.a += s.a;
        }
      }
      double n = ss * ss;
      double a = acc.a / n;
      // Divides by the alpha to get back to straight colour; a pixel without coverage becomes 0,
      // which avoids a division by zero. If 8 of 16 samples are opaque white, the channel is 8 /
      // 16 / 0.5 = 1, stored as 255, with alpha 128.
      auto chan = [&](double v) {
        return static_cast<std::uint8_t>(a > 0 ? std::lround(std::clamp(v / n / a, 0.0, 1.0) * 255) : 0);
      };
      std::uint8_t* p = &out[(static_cast<size_t>(j) * size + i) * 4];
      p[0] = chan(acc.r);
      p[1] = chan(acc.g);
      p[2] = chan(acc.b);
      p[3] = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    }
  }
  return out;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// One icon image: a 32-bit DIB (bottom-up BGRA) followed by its AND mask.
std::string dib(int size, const std::vector<std::uint8_t>& rgba) {
  std::string s;
  put32(s, 40);
  put32(s, static_cast<std::uint32_t>(size));
  // The height field counts the colour rows and the mask rows together, so a 32-pixel image states
  // 64.
  put32(s, static_cast<std::uint32_t>(size * 2));
  put16(s, 1);
  put16(s, 32);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  put32(s, 0);
  for (int j = size - 1; j >= 0; --j) {
    for (int i = 0; i < size; ++i) {
      const std::uint8_t* p = &rgba[(static_cast<size_t>(j) * size + i) * 4];
      s += static_cast<char>(p[2]);
      s += static_cast<char>(p[1]);
      s += static_cast<char>(p[0]);
      s += static_cast<char>(p[3]);
    }
  }
  // Mask rows hold one bit per pixel and are padded to 32 bits: size 20 takes 4 bytes a row, size
  // 40 takes 8.
  int mask_row = ((size + 31) / 32) * 4;
  s.append(static_cast<size_t>(mask_row) * size, '\0');
  return s;
}

bool write_ico(const std::string& path, const std::vector<int>& sizes, bool game_badge) {
  std::vector<std::string> images;
  for (int size : sizes) images.push_back(dib(size, render(size, game_badge)));
  std::string s;
  put16(s, 0);
  put16(s, 1);
  put16(s, static_cast<unsigned>(sizes.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image, at 70 for four
  // sizes. The entries below must keep the order in which the images are appended.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (size_t k = 0; k < sizes.size(); ++k) {
    // The field is one byte and cannot hold 256; the format writes that size as 0.
    s += static_cast<char>(sizes[k] >= 256 ? 0 : sizes[k]);
    s += static_cast<char>(sizes[k] >= 256 ? 0 : sizes[k]);
    s += '\0';
    s += '\0';
    put16(s, 1);
    put16(s, 32);
    put32(s, static_cast<std::uint32_t>(images[k].size()));
    put32(s, offset);
    offset += static_cast<std::uint32_t>(images[k].size());
  }
  for (const auto& img : images) s += img;
  std::ofstream f(path, std::ios::binary);
  f << s;
  return static_cast<bool>(f);
}

bool write_logo(const std::string& path) {
  std::vector<std::uint8_t> px = render(64, false);
  std::ofstream f(path, std::ios::binary);
  for (size_t i = 0; i < px.size(); ++i) {
    f << static_cast<int>(px[i]) << (i % 32 == 31 ? ",\n" : ",");
  }
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icons <output folder>\n");
    return 2;
  }
  std::string dir = argv[1];
  // Stops at the first file that fails. The folder must exist already, since opening a stream does
  // not create it.
  bool ok = write_ico(dir + "/vorflux.ico", {16, 20, 24, 32, 40, 48, 64, 256}, false) &&
            write_ico(dir + "/tray_idle.ico", {16, 20, 24, 32}, false) &&
            write_ico(dir + "/tray_game.ico", {16, 20, 24, 32}, true) &&
            write_logo(dir + "/logo_rgba.inc");
  if (!ok) std::fprintf(stderr, "make_icons: cannot write to %s\n", argv[1]);
  return ok ? 0 : 1;
}
