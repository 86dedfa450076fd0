/*
 * Draws simple pictures into an Image in memory and turns them into BMP files. The basic shapes
 * cut themselves to the image, and the polygons, discs and rings paint a pixel when its centre
 * lies inside. Text and named glyphs are built on these shapes: letters from a small cell font,
 * glyphs from functions that draw in a unit box stretched over the caller's rectangle. Later
 * drawing covers earlier drawing, so backgrounds must come first. The BMP writers at the end only
 * read the finished image.
 */
#include "image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "le_fields.h"

namespace vistrel::res {

// Darkens or lightens by a percentage and keeps alpha. Below zero each channel moves towards 0,
// otherwise towards 255. A channel of 100 becomes 45 at -55 and 185 at 55. amount must stay within
// -100 to 100, or channels leave the range 0 to 255.
Pixel shade(Pixel p, int amount) {
  auto ch = [&](int c) {
    return amount < 0 ? c * (100 + amount) / 100 : c + (255 - c) * amount / 100;
  };
  return rgb(ch(red(p)), ch(green(p)), ch(blue(p)), alpha(p));
}

// Turns a colour into a pale, low-contrast grey. The weights add up to 100, so y stays within 0 to
// 255 and g within 128 to 191. Pure red gives y = 76 and g = 147. Alpha is kept.
Pixel greyed(Pixel p) {
  int y = (red(p) * 30 + green(p) * 59 + blue(p) * 11) / 100;
  int g = 128 + y / 4;
  return rgb(g, g, g, alpha(p));
}

// Cuts the rectangle to the image, so callers may pass boxes that lie partly or wholly outside. x
// = -2 with w = 5 paints columns 0 to 2. A width or height of zero or less paints nothing.
void Image::fill(int x, int y, int w, int h, Pixel p) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) px[static_cast<std::size_t>(j) * width + i] = p;
}

// Draws a border one pixel thick just inside the box: the last row is y + h - 1. w and h should be
// at least 1, since a height of 0 would put the bottom edge above the top one.
void Image::frame(int x, int y, int w, int h, Pixel p) {
  fill(x, y, w, 1, p);
  fill(x, y + h - 1, w, 1, p);
  fill(x, y, 1, h, p);
  fill(x + w - 1, y, 1, h, p);
}

// Draws a bevel of depth nested one-pixel borders, leaving the inside alone. Top and left get the
// light shade and bottom and right the dark one; a sunken frame swaps the two.
void Image::frame3d(int x, int y, int w, int h, Pixel face, bool raised, int depth) {
  Pixel light = shade(face, 55), dark = shade(face, -55);
  if (!raised) std::swap(light, dark);
  for (int d = 0; d < depth; ++d) {
    int xx = x + d, yy = y + d, ww = w - 2 * d, hh = h - 2 * d;
    // Stops when the borders have used up the box. A box 5 wide takes borders of width 5, 3 and 1,
    // and the next would be -1.
    if (ww <= 0 || hh <= 0) break;
    fill(xx, yy, ww, 1, light);
    fill(xx, yy, 1, hh, light);
    // Drawn after the light edges, so the bottom left and top right corners take the second shade.
    fill(xx, yy + hh - 1, ww, 1, dark);
    fill(xx + ww - 1, yy, 1, hh, dark);
  }
}

// Blends from top to bottom, one row at a time. The alpha of the two colours is not carried over.
void Image::vgradient(int x, int y, int w, int h, Pixel top, Pixel bottom) {
  for (int j = 0; j < h; ++j) {
    // Dividing by h - 1 makes the last row reach the bottom colour exactly: from 0 to 100 over 5
    // rows gives 0, 25, 50, 75, 100. A single row takes the top colour, which also avoids dividing
    // by zero.
    auto mix = [&](int a, int b) { return h > 1 ? a + (b - a) * j / (h - 1) : a; };
    fill(x, y + j, w, 1, rgb(mix(red(top), red(bottom)), mix(green(top), green(bottom)), mix(blue(top), blue(bottom))));
  }
}

// Fills row by row with the even-odd rule: where an outline overlaps itself, areas covered twice
// stay unpainted. Fewer than three points draw nothing.
void Image::polygon(const std::vector<std::pair<double, double>>& pts, Pixel p) {
  if (pts.size() < 3) return;
  double minY = pts[0].second, maxY = pts[0].second;
  for (auto& q : pts) minY = std::min(minY, q.second), maxY = std::max(maxY, q.second);
  for (int y = std::max(0, int(std::floor(minY))); y < std::min(height, int(std::ceil(maxY)) + 1); ++y) {
    // Each row is tested at the height of its pixel centres.
    double cy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      auto [x0, y0] = pts[i];
      // The last point joins the first, so callers do not repeat the starting point.
      auto [x1, y1] = pts[(i + 1) % pts.size()];
      // One end of the edge is included and the other is not, so an outline passing through a
      // corner at exactly this height is counted once. Level edges never match, which keeps y1 -
      // y0 from being zero in the division.
      if ((y0 <= cy && y1 > cy) || (y1 <= cy && y0 > cy)) xs.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    // Sorted crossings pair up as enter and leave. The ceil(x - 0.5) bounds pick the pixels whose
    // centres lie in the span: from 2.0 to 5.0 paints pixels 2, 3 and 4, so shapes sharing an edge
    // neither overlap nor leave a gap.
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = std::max(0, int(std::ceil(xs[i] - 0.5))); x < std::min(width, int(std::ceil(xs[i + 1] - 0.5))); ++x)
        set(x, y, p);
  }
}

// Paints the pixels whose centres are within r of (cx, cy). A very small disc can miss them all:
// with r = 0.4 around (5, 5) the nearest centres are about 0.71 away, so nothing is drawn.
void Image::disc(double cx, double cy, double r, Pixel p) {
  // The box to search is a pixel or so larger than the disc, because int() cuts off fractions; the
  // distance test decides.
  for (int y = std::max(0, int(cy - r - 1)); y < std::min(height, int(cy + r + 2)); ++y)
    for (int x = std::max(0, int(cx - r - 1)); x < std::min(width, int(cx + r + 2)); ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= r * r) set(x, y, p);
    }
}

// The thickness grows inwards from r, so the outer size does not depend on it.
void Image::ring(double cx, double cy, double r, double thickness, Pixel p) {
  // A thickness of r or more gives a full disc. Without the limit, r = 3 and thickness 5 would
  // give -2, whose square would open a hole of radius 2.
  double inner = std::max(0.0, r - thickness);
  for (int y = std::max(0, int(cy - r - 1)); y < std::min(height, int(cy + r + 2)); ++y)
    for (int x = std::max(0, int(cx - r - 1)); x < std::min(width, int(cx + r + 2)); ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d2 = dx * dx + dy * dy;
      if (d2 <= r * r && d2 >= inner * inner) set(x, y, p);
    }
}

// Draws a line of width t as a four-cornered polygon. The ends are cut square at the two points
// and do not reach beyond them.
void Image::line(double x0, double y0, double x1, double y1, double t, Pixel p) {
  double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the code below would divide by zero; a dot of
  // diameter t is drawn instead.
  if (len == 0) return disc(x0, y0, t / 2, p);
  // This is the line's normal with length t / 2. For a level line from (0, 5) to (10, 5) with t =
  // 4 it is (0, 2), so the corners lie at y = 7 and y = 3.
  double nx = -dy / len * t / 2, ny = dx / len * t / 2;
  polygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, p);
}

namespace {

// 5 x 7 cells, one row a byte (bit 4 is the leftmost column).
const std::map<char, std::array<std::uint8_t, 7>>& font() {
  // Built on the first call and never changed after, so the pointers that cell() returns into it
  // stay valid.
  static const std::map<char, std::array<std::uint8_t, 7>> f = {
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
      {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {' ', {0, 0, 0, 0, 0, 0, 0}},                      {'-', {0, 0, 0, 0x1F, 0, 0, 0}},
      {'+', {0, 0x04, 0x04, 0x1F, 0x04, 0x04, 0}},       {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
      {':', {0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0}},          {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},
      {'x', {0, 0, 0x11, 0x0A, 0x04, 0x0A, 0x11}},       {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
      {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0, 0x04}},    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0, 0x04}},
      {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
      {'_', {0, 0, 0, 0, 0, 0, 0x1F}},                   {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
  };
  return f;
}

// Finds the cell of a character and never returns null: a character the font lacks is shown as
// '?'.
const std::array<std::uint8_t, 7>* cell(char c) {
  // Small letters use the capitals' cells. 'x' is left out because the font has a cell of its own
  // for it.
  if (c >= 'a' && c <= 'z' && c != 'x') c = static_cast<char>(c - 'a' + 'A');
  auto it = font().find(c);
  return it == font().end() ? &font().at('?') : &it->second;
}

using Pts = std::vector<std::pair<double, double>>;
// Glyphs in a unit box (0..1 each way), drawn into the caller's box.
struct Box {
  // A reference, so shapes go straight into the caller's image; a Box must not outlive that image.
  Image& img;
  double x, y, w, h;
  Pixel p;
  double X(double u) const { return x + u * w; }
  double Y(double v) const { return y + v * h; }
  // Radii and line widths scale with the shorter side, so rings stay round in a box that is not
  // square. Positions still stretch with both sides.
  double S() const { return std::min(w, h); }
  // Takes the points by value, so they can be turned into pixel positions in place without
  // touching the caller's list.
  void poly(Pts unit) {
    for (auto& q : unit) q = {X(q.first), Y(q.second)};
    img.polygon(unit, p);
  }
  // Takes two opposite corners, not a corner and a size. In a box 20 pixels wide at x = 0, 0.25 to
  // 0.75 covers pixels 5 to 14.
  void rect(double u0, double v0, double u1, double v1) { poly({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}); }
  void ln(double u0, double v0, double u1, double v1, double t) { img.line(X(u0), Y(v0), X(u1), Y(v1), t * S(), p); }
  void ring(double u, double v, double r, double t) { img.ring(X(u), Y(v), r * S(), t * S(), p); }
  void disc(double u, double v, double r) { img.disc(X(u), Y(v), r * S(), p); }
  // u0 is the left end and u1 the right end in both arrow helpers: right() has its tip at u1,
  // left() at u0. Chaining them gives the double arrows.
  void right(double u0, double u1) { poly({{u0, 0.15}, {u1, 0.5}, {u0, 0.85}}); }
  void left(double u0, double u1) { poly({{u1, 0.15}, {u0, 0.5}, {u1, 0.85}}); }
  void grid(int n) {
    // n cells and n + 1 gaps fill the unit box exactly. For n = 2 a cell is (1 - 0.18) / 2 = 0.41,
    // so cells start at 0.06 and 0.53 and the last ends at 0.94.
    double gap = 0.06, cellSize = (1.0 - gap * (n + 1)) / n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        rect(gap + i * (cellSize + gap), gap + j * (cellSize + gap), gap + i * (cellSize + gap) + cellSize,
             gap + j * (cellSize + gap) + cellSize);
  }
};

using GlyphFn = std::function<void(Box&)>;
// The transparent std::less<> lets glyph() search with a string_view without building a
// std::string.
const std::map<std::string, GlyphFn, std::less<>>& glyphs() {
  static const std::map<std::string, GlyphFn, std::less<>> g = {
      {"up", [](Box& b) { b.poly({{0.5, 0.15}, {0.85, 0.8}, {0.15, 0.8}}); }},
      {"down", [](Box& b) { b.poly({{0.15, 0.2}, {0.85, 0.2}, {0.5, 0.85}}); }},
      {"left", [](Box& b) { b.poly({{0.15, 0.5}, {0.8, 0.15}, {0.8, 0.85}}); }},
      {"right", [](Box& b) { b.poly({{0.2, 0.15}, {0.85, 0.5}, {0.2, 0.85}}); }},
      {"play", [](Box& b) { b.right(0.3, 0.8); }},
      {"back", [](Box& b) { b.left(0.2, 0.7); }},
      {"stop", [](Box& b) { b.rect(0.25, 0.25, 0.75, 0.75); }},
      {"pause", [](Box& b) { b.rect(0.25, 0.2, 0.42, 0.8), b.rect(0.58, 0.2, 0.75, 0.8); }},
      {"ff", [](Box& b) { b.right(0.1, 0.5), b.right(0.5, 0.9); }},
      {"rw", [](Box& b) { b.left(0.1, 0.5), b.left(0.5, 0.9); }},
      {"first", [](Box& b) { b.rect(0.15, 0.15, 0.27, 0.85), b.left(0.27, 0.57), b.left(0.57, 0.87); }},
      {"last", [](Box& b) { b.right(0.13, 0.43), b.right(0.43, 0.73), b.rect(0.73, 0.15, 0.85, 0.85); }},
      {"prev", [](Box& b) { b.rect(0.2, 0.15, 0.32, 0.85), b.left(0.32, 0.8); }},
      {"next", [](Box& b) { b.right(0.2, 0.68), b.rect(0.68, 0.15, 0.8, 0.85); }},
      {"power", [](Box& b) { b.ring(0.5, 0.55, 0.33, 0.09), b.rect(0.44, 0.1, 0.56, 0.55); }},
      {"plus", [](Box& b) { b.rect(0.2, 0.43, 0.8, 0.57), b.rect(0.43, 0.2, 0.57, 0.8); }},
      {"minus", [](Box& b) { b.rect(0.2, 0.43, 0.8, 0.57); }},
      {"cross", [](Box& b) { b.ln(0.22, 0.22, 0.78, 0.78, 0.12), b.ln(0.78, 0.22, 0.22, 0.78, 0.12); }},
      {"check", [](Box& b) { b.ln(0.18, 0.52, 0.42, 0.76, 0.12), b.ln(0.42, 0.76, 0.84, 0.26, 0.12); }},
      {"zoomin",
       [](Box& b) {
         // The lens and handle are the same as in "zoomout", so the two pictures form a pair; only
         // the upright bar of the plus is added.
         b.ring(0.42, 0.42, 0.28, 0.08), b.ln(0.62, 0.62, 0.88, 0.88, 0.12);
         b.rect(0.28, 0.38, 0.56, 0.46), b.rect(0.38, 0.28, 0.46, 0.56);
       }},
      {"zoomout",
       [](Box& b) { b.ring(0.42, 0.42, 0.28, 0.08), b.ln(0.62, 0.62, 0.88, 0.88, 0.12), b.rect(0.28, 0.38, 0.56, 0.46); }},
      {"sun",
       [](Box& b) {
         // The rays start at 0.27, outside the disc's radius of 0.18, which leaves a gap between
         // them.
         b.disc(0.5, 0.5, 0.18);
         for (int i = 0; i < 8; ++i) {
           // Eight steps of 45 degrees. Ray 0 runs from (0.77, 0.5) to (0.9, 0.5).
           double a = i * 3.14159265 / 4, c = std::cos(a), s = std::sin(a);
           b.ln(0.5 + 0.27 * c, 0.5 + 0.27 * s, 0.5 + 0.4 * c, 0.5 + 0.4 * s, 0.07);
         }
       }},
      {"moon", [](Box& b) { b.ring(0.5, 0.5, 0.33, 0.14); b.disc(0.5, 0.5, 0.12); }},
      {"halfsun", [](Box& b) { b.ring(0.5, 0.5, 0.34, 0.08), b.poly({{0.5, 0.16}, {0.5, 0.84}, {0.2, 0.7}, {0.16, 0.5}, {0.2, 0.3}}); }},
      {"grid1", [](Box& b) { b.grid(1); }},
      {"grid2", [](Box& b) { b.grid(2); }},
      {"grid3", [](Box& b) { b.grid(3); }},
      {"grid4", [](Box& b) { b.grid(4); }},
      {"grid6", [](Box& b) { b.grid(6); }},
      {"fullscreen",
       [](Box& b) {
         // Four triangles, each with its right angle towards a corner of the box, leaving the
         // middle empty.
         b.poly({{0.1, 0.1}, {0.4, 0.1}, {0.1, 0.4}}), b.poly({{0.9, 0.1}, {0.9, 0.4}, {0.6, 0.1}});
         b.poly({{0.1, 0.9}, {0.1, 0.6}, {0.4, 0.9}}), b.poly({{0.9, 0.9}, {0.6, 0.9}, {0.9, 0.6}});
       }},
      {"panorama", [](Box& b) { b.rect(0.1, 0.3, 0.9, 0.7), b.ln(0.1, 0.8, 0.9, 0.8, 0.06); }},
      {"printer",
       [](Box& b) { b.rect(0.3, 0.12, 0.7, 0.38), b.rect(0.12, 0.38, 0.88, 0.7), b.rect(0.3, 0.62, 0.7, 0.88); }},
      {"disk", [](Box& b) { b.rect(0.15, 0.15, 0.85, 0.85), b.ln(0.32, 0.28, 0.68, 0.28, 0.1); }},
      {"undo", [](Box& b) { b.ring(0.55, 0.58, 0.28, 0.1), b.poly({{0.1, 0.55}, {0.42, 0.55}, {0.26, 0.3}}); }},
      {"revert", [](Box& b) { b.ring(0.5, 0.5, 0.32, 0.1), b.poly({{0.62, 0.1}, {0.9, 0.22}, {0.66, 0.38}}); }},
      {"folder", [](Box& b) { b.poly({{0.1, 0.25}, {0.4, 0.25}, {0.48, 0.35}, {0.9, 0.35}, {0.9, 0.8}, {0.1, 0.8}}); }},
      {"flag", [](Box& b) { b.rect(0.22, 0.12, 0.3, 0.9), b.poly({{0.3, 0.12}, {0.82, 0.3}, {0.3, 0.5}}); }},
      {"camera", [](Box& b) { b.rect(0.1, 0.3, 0.66, 0.72), b.poly({{0.66, 0.45}, {0.9, 0.3}, {0.9, 0.72}, {0.66, 0.58}}); }},
      {"eye", [](Box& b) { b.ring(0.5, 0.5, 0.36, 0.08), b.disc(0.5, 0.5, 0.14); }},
      {"blur", [](Box& b) { b.disc(0.5, 0.5, 0.34); }},
      {"sharp", [](Box& b) { b.poly({{0.5, 0.1}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}}); }},
      {"equalize", [](Box& b) { b.rect(0.15, 0.55, 0.3, 0.85), b.rect(0.42, 0.35, 0.58, 0.85), b.rect(0.7, 0.15, 0.85, 0.85); }},
      {"stretch", [](Box& b) { b.ln(0.1, 0.5, 0.9, 0.5, 0.08), b.left(0.05, 0.3), b.right(0.7, 0.95); }},
      {"arrow", [](Box& b) { b.poly({{0.1, 0.05}, {0.1, 0.8}, {0.3, 0.62}, {0.45, 0.95}, {0.55, 0.9}, {0.42, 0.58}, {0.68, 0.58}}); }},
      {"hand",
       [](Box& b) {
         b.rect(0.25, 0.45, 0.8, 0.9);
         // The fingers reach down to 0.5 while the palm starts at 0.45; the overlap avoids a seam
         // between them.
         b.rect(0.25, 0.2, 0.36, 0.5), b.rect(0.39, 0.1, 0.5, 0.5), b.rect(0.53, 0.12, 0.64, 0.5), b.rect(0.67, 0.2, 0.78, 0.5);
       }},
      {"move", [](Box& b) {
         b.poly({{0.5, 0.05}, {0.65, 0.25}, {0.35, 0.25}}), b.poly({{0.5, 0.95}, {0.35, 0.75}, {0.65, 0.75}});
         b.poly({{0.05, 0.5}, {0.25, 0.35}, {0.25, 0.65}}), b.poly({{0.95, 0.5}, {0.75, 0.65}, {0.75, 0.35}});
         // The bars run from 0.2 to 0.8, past the bases of the arrowheads at 0.25 and 0.75, so the
         // parts join.
         b.rect(0.46, 0.2, 0.54, 0.8), b.rect(0.2, 0.46, 0.8, 0.54);
       }},
      {"crosshair", [](Box& b) { b.ring(0.5, 0.5, 0.3, 0.07), b.rect(0.47, 0.05, 0.53, 0.95), b.rect(0.05, 0.47, 0.95, 0.53); }},
      {"keyboard",
       [](Box& b) {
         // Three rows of six keys. Columns are 0.15 apart and keys 0.11 wide, so the last one ends
         // at 0.92; the last row ends at 0.82.
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 6; ++c) b.rect(0.06 + c * 0.15, 0.12 + r * 0.26, 0.17 + c * 0.15, 0.3 + r * 0.26);
       }},
      {"gear",
       [](Box& b) {
         b.ring(0.5, 0.5, 0.3, 0.14);
         for (int i = 0; i < 8; ++i) {
           double a = i * 3.14159265 / 4;
           // The teeth start at 0.25, inside the ring's outer radius of 0.3, so they are joined to
           // it, and stick out to 0.42.
           b.ln(0.5 + 0.25 * std::cos(a), 0.5 + 0.25 * std::sin(a), 0.5 + 0.42 * std::cos(a), 0.5 + 0.42 * std::sin(a), 0.12);
         }
       }},
      {"calendar", [](Box& b) { b.rect(0.15, 0.2, 0.85, 0.32), b.rect(0.15, 0.36, 0.85, 0.85); }},
      {"list", [](Box& b) { for (int i = 0; i < 4; ++i) b.rect(0.15, 0.15 + i * 0.2, 0.85, 0.27 + i * 0.2); }},
      {"text", [](Box& b) { b.rect(0.15, 0.15, 0.85, 0.3), b.rect(0.42, 0.3, 0.58, 0.85); }},
      {"clock", [](Box& b) { b.ring(0.5, 0.5, 0.38, 0.08), b.rect(0.46, 0.22, 0.54, 0.54), b.rect(0.46, 0.46, 0.74, 0.54); }},
      {"logo", [](Box& b) { b.ring(0.5, 0.5, 0.42, 0.12), b.disc(0.5, 0.5, 0.2); }},
      {"site", [](Box& b) { b.poly({{0.5, 0.1}, {0.9, 0.45}, {0.1, 0.45}}), b.rect(0.2, 0.45, 0.8, 0.9); }},
      {"location", [](Box& b) { b.disc(0.5, 0.38, 0.28), b.poly({{0.26, 0.5}, {0.74, 0.5}, {0.5, 0.95}}); }},
      {"record", [](Box& b) { b.disc(0.5, 0.5, 0.3); }},
      {"motion", [](Box& b) { b.ln(0.1, 0.7, 0.35, 0.35, 0.1), b.ln(0.35, 0.35, 0.6, 0.6, 0.1), b.ln(0.6, 0.6, 0.9, 0.2, 0.1); }},
      {"event", [](Box& b) { b.poly({{0.5, 0.1}, {0.9, 0.85}, {0.1, 0.85}}); }},
  };
  return g;
}

}  // namespace

// Each character takes 5 columns and a blank one, and the last blank is not counted: two
// characters are 11 wide. This is the width at scale 1.
int textWidth(std::string_view s) { return s.empty() ? 0 : static_cast<int>(s.size()) * 6 - 1; }

void Image::text(std::string_view s, int x, int y, int w, int h, Pixel p, int scale) {
  int tw = textWidth(s) * scale, th = 7 * scale;
  // Centres the text in the box. At scale 2, two characters measure 22 x 14, so in a 40 x 20 box
  // they start 9 in and 3 down. Text larger than the box spills over on both sides and is cut only
  // at the image edge.
  int ox = x + (w - tw) / 2, oy = y + (h - th) / 2;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto& rows = *cell(s[i]);
    // 0x10 >> c runs from the leftmost column's bit to the rightmost. Each set bit becomes a
    // square of scale x scale pixels; clear bits leave the background as it is.
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (rows[r] & (0x10 >> c)) fill(ox + (static_cast<int>(i) * 6 + c) * scale, oy + r * scale, scale, scale, p);
  }
}

// Draws the named glyph stretched over the rectangle. An unknown name returns false and leaves the
// image untouched.
bool Image::glyph(std::string_view name, int x, int y, int w, int h, Pixel p) {
  auto it = glyphs().find(name);
  if (it == glyphs().end()) return false;
  Box b{*this, double(x), double(y), double(w), double(h), p};
  it->second(b);
  return true;
}

// Lists the names glyph() accepts. They come from the same map, so the two cannot drift apart, and
// they are in sorted order because the map is.
const std::vector<std::string>& glyphNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (auto& [k, f] : glyphs()) v.push_back(k);
    return v;
  }();
  return names;
}

namespace {

// BITMAPFILEHEADER (14 bytes) and BITMAPINFOHEADER (40 bytes).
constexpr std::uint32_t kFileHeader = 14, kInfoHeader = 40;

// Writes a complete BMP file. bits must be 24 or 32, because the pixel loop writes three bytes and
// adds a fourth only for 32.
std::vector<unsigned char> bmp(const Image& img, int bits) {
  // BMP rows are padded to a multiple of four bytes. A row of 5 pixels at 24 bits is 15 bytes, and
  // (15 + 3) & ~3 makes it 16.
  std::uint32_t stride = (static_cast<std::uint32_t>(img.width) * bits / 8 + 3) & ~3u;
  std::uint32_t imageSize = stride * static_cast<std::uint32_t>(img.height);
  std::vector<unsigned char> o;
  o.reserve(kFileHeader + kInfoHeader + imageSize);
  o.push_back('B');
  o.push_back('M');
  le_append32(o, kFileHeader + kInfoHeader + imageSize);
  le_append32(o, 0);
  // The pixels start right after the two headers, at byte 54, as there is no palette.
  le_append32(o, kFileHeader + kInfoHeader);
  le_append32(o, kInfoHeader);
  le_append32(o, static_cast<std::uint32_t>(img.width));
  // A positive height means that the rows are stored bottom row first, which the loop below must
  // follow.
  le_append32(o, static_cast<std::uint32_t>(img.height));
  le_append16(o, 1);
  le_append16(o, static_cast<std::uint16_t>(bits));
  le_append32(o, 0);  // BI_RGB
  le_append32(o, imageSize);
  le_append32(o, 2835);  // 72 dpi
  le_append32(o, 2835);
  le_append32(o, 0);
  le_append32(o, 0);
  for (int y = img.height - 1; y >= 0; --y) {
    // Remembers where the row starts, so the padding counts this row's bytes alone. At 32 bits the
    // rows are already a multiple of four and get none.
    std::size_t rowStart = o.size();
    for (int x = 0; x < img.width; ++x) {
      Pixel p = img.at(x, y);
      // BMP stores a pixel as blue, green, red; alpha follows as the fourth byte at 32 bits.
      o.push_back(static_cast<unsigned char>(blue(p)));
      o.push_back(static_cast<unsigned char>(green(p)));
      o.push_back(static_cast<unsigned char>(red(p)));
      if (bits == 32) o.push_back(static_cast<unsigned char>(alpha(p)));
    }
    while (o.size() - rowStart < stride) o.push_back(0);
  }
  return o;
}

}  // namespace

// Alpha is lost here; pictures that need it must go through bmp32.
std::vector<unsigned char> bmp24(const Image& img) { return bmp(img, 24); }
std::vector<unsigned char> bmp32(const Image& img) { return bmp(img, 32); }

}  // namespace vistrel::res
