// Fonts (Windows face names mapped through fontconfig to installed fonts,
// drawn with FreeType without anti-aliasing) and text.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <tuple>

#include "gdi_internal.h"
#include "print_device.h"
#include "win32/errors.h"

namespace vistrel::win32::gdi {

// One opened face of a font file, shared by the fonts that use it. Its FT_Face carries the current
// size and the last loaded glyph, so it is used with textMutex() held.
struct FontFace {
  std::string path;
  int index = 0;
  FT_Face face = nullptr;
  bool bold = false, italic = false;
  bool fixedPitch = false;
  ~FontFace() {
    if (face) FT_Done_Face(face);
  }
};

namespace {

// Guards the FreeType faces and the caches below. It is allocated and not freed, so it still works
// while static objects are destroyed at exit. Where a DC's mutex is needed too, that one is taken
// first; the reverse order could deadlock.
std::mutex& textMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Initialised once. If that fails the null result stays for the life of the process, and openFace
// then returns null for every face not yet cached.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Windows face names and the installed family each stands for, with the
// style a name implies. The Latin faces go to the Liberation families, whose
// widths match Arial, Times New Roman and Courier New glyph for glyph, so
// text laid out for those faces fits where it was meant to.
struct FaceAlias {
  const char* windowsName;
  const char* family;
  bool bold, italic;
};
// resolve takes the first row whose folded name matches. A name without a row goes to fontconfig
// as it is.
const FaceAlias kAliases[] = {
    {"", "Liberation Sans", false, false},
    {"System", "Liberation Sans", false, false},
    {"MS Sans Serif", "Liberation Sans", false, false},
    {"Microsoft Sans Serif", "Liberation Sans", false, false},
    {"MS Shell Dlg", "Liberation Sans", false, false},
    {"MS Shell Dlg 2", "Liberation Sans", false, false},
    {"MS UI Gothic", "Liberation Sans", false, false},
    {"Arial", "Liberation Sans", false, false},
    {"Arial Bold", "Liberation Sans", true, false},
    {"Arial Bold Italic", "Liberation Sans", true, true},
    // The program's own heavy display face: the heaviest installed sans.
    {"ORNO Black", "Liberation Sans", true, false},
    {"Helvetica", "Liberation Sans", false, false},
    {"Tahoma", "Liberation Sans", false, false},
    {"Verdana", "Liberation Sans", false, false},
    {"Segoe UI", "Liberation Sans", false, false},
    {"Times New Roman", "Liberation Serif", false, false},
    {"MS Serif", "Liberation Serif", false, false},
    // The printed report's face, which printers substitute: a serif face.
    {"Garmond", "Liberation Serif", false, false},
    {"Courier New", "Liberation Mono", false, false},
    {"Courier New Bold", "Liberation Mono", true, false},
    {"Courier", "Liberation Mono", false, false},
    {"Lucida Console", "Liberation Mono", false, false},
    {"Fixedsys", "Liberation Mono", false, false},
    {"Terminal", "Liberation Mono", false, false},
    {"Consolas", "Liberation Mono", false, false},
    {"MS Gothic", "Liberation Mono", false, false},
    {"Gulim", "NanumGothic", false, false},
    {"GulimChe", "NanumGothicCoding", false, false},
    {"New Gulim", "NanumGothic", false, false},
    {"Dotum", "NanumGothic", false, false},
    {"DotumChe", "NanumGothicCoding", false, false},
    {"Malgun Gothic", "NanumGothic", false, false},
    {"Batang", "NanumMyeongjo", false, false},
    {"BatangChe", "NanumMyeongjo", false, false},
    {"Gungsuh", "NanumMyeongjo", false, false},
    {"GungsuhChe", "NanumMyeongjo", false, false},
    {"\xea\xb5\xb4\xeb\xa6\xbc", "NanumGothic", false, false},                      // Gulim
    {"\xeb\x8f\x8b\xec\x9b\x80", "NanumGothic", false, false},                      // Dotum
    {"\xeb\xb0\x94\xed\x83\x95", "NanumMyeongjo", false, false},                    // Batang
    {"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95", "NanumGothic", false, false},  // Malgun Gothic
};

// Case and spaces do not count when names are compared ("Nanum Gothic" is
// "NanumGothic").
std::string foldFace(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ') continue;
    // Only ASCII letters are lowered; the bytes of UTF-8 names pass through unchanged.
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

// Keyed by path and index because one file can hold several faces. Entries are not removed, which
// keeps the raw FontFace pointers in the glyph cache keys valid.
std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>& faceCache() {
  static auto* cache = new std::map<std::pair<std::string, int>, std::shared_ptr<FontFace>>;
  return *cache;
}

// Opens (once) a font file. Caller holds textMutex().
std::shared_ptr<FontFace> openFace(const std::string& path, int index) {
  auto key = std::make_pair(path, index);
  auto& cache = faceCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (!library()) return nullptr;
  auto f = std::make_shared<FontFace>();
  f->path = path;
  f->index = index;
  if (FT_New_Face(library(), path.c_str(), index, &f->face) != 0) {
    // Leaves the destructor nothing to free. A failure is not cached, so the next request tries
    // the file again.
    f->face = nullptr;
    return nullptr;
  }
  f->bold = (f->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  f->italic = (f->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  f->fixedPitch = FT_IS_FIXED_WIDTH(f->face);
  cache[key] = f;
  return f;
}

// The installed font of `family` closest to the style, or null when no
// installed family has that name. Caller holds textMutex().
std::shared_ptr<FontFace> matchFamily(const std::string& family, bool bold, bool italic) {
  // Fontconfig answers with its nearest font even when the family is not installed, so the family
  // of the match is compared with the one asked for before the file is opened.
  static bool ready = FcInit() == FcTrue;
  if (!ready) return nullptr;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution steps have to run before FcFontMatch: they apply the configured rules and
  // fill in the values the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  bool same = false;
  FcChar8* name = nullptr;
  std::string wanted = foldFace(family);
  // A font can list several family names, for instance one per language; any of them may match.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (foldFace(reinterpret_cast<const char*>(name)) == wanted) {
      same = true;
      break;
    }
  }
  std::shared_ptr<FontFace> face;
  FcChar8* file = nullptr;
  int index = 0;
  if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = openFace(reinterpret_cast<const char*>(file), index);
  }
  // The name and file strings belong to match, so it is released only after openFace has copied
  // the path.
  FcPatternDestroy(match);
  return face;
}

// Faces asked for glyphs the chosen face lacks (Hangul first).
const std::vector<std::shared_ptr<FontFace>>& fallbackFaces() {
  // Filled on the first glyph a face lacks, and in order of preference. Families that are not
  // installed are left out, so the list may be empty. The caller holds textMutex(), as matchFamily
  // requires.
  static std::vector<std::shared_ptr<FontFace>> faces = [] {
    std::vector<std::shared_ptr<FontFace>> v;
    for (const char* family : {"NanumGothic", "DejaVu Sans"}) {
      auto f = matchFamily(family, false, false);
      if (f) v.push_back(f);
    }
    return v;
  }();
  return faces;
}

// The chosen face plus the styles it lacks, which glyphOf has to imitate on the outline.
struct Resolved {
  std::shared_ptr<FontFace> face;
  bool synthBold = false, synthItalic = false;
};

// Caller holds textMutex().
std::optional<Resolved> resolve(const LOGFONT& lf) {
  // The length is bounded because the name may fill the whole array without a terminator.
  std::string name(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  std::string family = name;
  bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
  std::string folded = foldFace(name);
  for (const FaceAlias& a : kAliases) {
    if (foldFace(a.windowsName) == folded) {
      family = a.family;
      // An alias can add a style but not take one away: "Arial Bold" is bold even at normal
      // weight, and "Arial" with a heavy weight is bold as well.
      bold = bold || a.bold;
      italic = italic || a.italic;
      break;
    }
  }
  auto face = matchFamily(family, bold, italic);
  if (!face) return std::nullopt;
  Resolved r;
  r.face = face;
  // Imitation is needed only where the matched face lacks the style. If bold was asked for and a
  // bold face was found, nothing is thickened a second time.
  r.synthBold = bold && !face->bold;
  r.synthItalic = italic && !face->italic;
  return r;
}

// ---- metrics and glyphs -----------------------------------------------------------

struct Metrics {
  // Sizes in pixels; ppem is the vertical em size and xppem the horizontal one, which differ when
  // a font sets its own width. The defaults serve a font without a face.
  int ppem = 16, xppem = 16;
  int ascent = 13, descent = 3;
  int aveWidth = 7, maxWidth = 16;
  int height() const { return ascent + descent; }
};

void faceVerticalUnits(FT_Face f, double& ascent, double& descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // The Windows ascent and descent are preferred when the font has them. FreeType's descender is
  // negative below the baseline, so the fallback flips its sign to give a positive distance.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else {
    ascent = f->ascender;
    descent = -f->descender;
  }
}

// "MS Sans Serif" is a raster face on Windows, drawn only at the sizes it was
// drawn in (8, 10, 12, 14, 18 and 24 points: these em heights in pixels); a
// size between two of them is drawn at the one below, so text laid out in
// that face (the day map's 9-point dates, one an hour) takes the room it
// took there. Sizes outside the range scale freely.
double rasterStrike(const LOGFONT& lf, double ppem) {
  static const double kStrikes[] = {11, 13, 16, 19, 24, 32};
  if (foldFace(std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE))) != "mssansserif") return ppem;
  if (ppem < kStrikes[0] || ppem > kStrikes[std::size(kStrikes) - 1]) return ppem;
  // The last strike not above ppem wins: 12 becomes 11 and 15 becomes 13. The 0.01 forgives
  // rounding in the scaled size, so 12.995 still counts as 13.
  double strike = kStrikes[0];
  for (double s : kStrikes)
    if (s <= ppem + 0.01) strike = s;
  return strike;
}

// Caller holds textMutex(). `scaleY` turns logical heights into pixels.
Metrics metricsOf(const Font& font, double scaleY, double scaleX) {
  Metrics m;
  FT_Face f = font.face ? font.face->face : nullptr;
  double h = std::fabs(font.log.lfHeight * scaleY);
  if (!f) {
    // Without a face only the em size follows the font's height; the other values keep their
    // defaults.
    if (h > 0) m.ppem = m.xppem = std::max(1, static_cast<int>(std::lround(h)));
    return m;
  }
  double upem = f->units_per_EM ? f->units_per_EM : 2048;
  double asc, desc;
  faceVerticalUnits(f, asc, desc);
  double ppem;
  // A negative height is the em size, a positive one the whole cell. With 1000 units per em,
  // ascent 900 and descent 300, a height of 24 gives 24 * 1000 / 1200 = 20 pixels per em, and a
  // height of -24 gives 24. Zero asks for a cell of 16 pixels.
  if (font.log.lfHeight < 0) ppem = h;
  else if (font.log.lfHeight > 0) ppem = h * upem / (asc + desc);  // cell height
  else ppem = 16 * upem / (asc + desc);
  ppem = rasterStrike(font.log, ppem);
  m.ppem = std::max(1, static_cast<int>(std::lround(ppem)));
  // Rounds up so that the cell holds the full glyph; the 0.01 keeps floating-point noise from
  // adding a row. At 20 pixels per em, 900 and 300 of 1000 units give 18 and 6.
  m.ascent = static_cast<int>(std::ceil(asc * m.ppem / upem - 0.01));
  m.descent = static_cast<int>(std::ceil(desc * m.ppem / upem - 0.01));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  double avgUnits = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : upem / 2;
  m.xppem = m.ppem;
  if (font.log.lfWidth != 0) {
    // lfWidth is the wanted average character width, so the horizontal em size is worked back from
    // the font's own average. With 500 of 1000 units, a width of 8 pixels needs an xppem of 16.
    double wantAvg = std::fabs(font.log.lfWidth * scaleX);
    m.xppem = std::max(1, static_cast<int>(std::lround(wantAvg * upem / avgUnits)));
  }
  m.aveWidth = std::max(1, static_cast<int>(std::lround(avgUnits * m.xppem / upem)));
  m.maxWidth = std::max(1, static_cast<int>(std::lround(f->max_advance_width * m.xppem / upem)));
  return m;
}

// One rendered character in pixels. left runs from the pen to the bitmap's first column, top from
// the baseline up to its first row, and advance is how far the pen moves on.
struct Glyph {
  int width = 0, rows = 0, left = 0, top = 0, advance = 0;
  std::vector<std::uint8_t> on;  // width * rows, 1 = ink
};

using GlyphKey = std::tuple<FontFace*, int, int, bool, bool, unsigned>;

// Keyed by everything that changes the bitmap: face, both sizes, both imitated styles and glyph
// index. Fonts that share a face and size therefore share glyphs.
std::map<GlyphKey, Glyph>& glyphCache() {
  static auto* cache = new std::map<GlyphKey, Glyph>;
  return *cache;
}

// The face and glyph index that draw `ch`: the font's own, else the first
// fallback face that has it. Caller holds textMutex().
FontFace* faceFor(const Font& font, char32_t ch, unsigned& index, bool& synthBold, bool& synthItalic) {
  FontFace* face = font.face.get();
  index = face ? FT_Get_Char_Index(face->face, ch) : 0;
  synthBold = font.synthBold;
  synthItalic = font.synthItalic;
  // Index 0 means the face has no glyph for the character. If no fallback has one either, the
  // font's own face stays chosen with index 0 and draws its missing-glyph shape. A font without a
  // face returns null and does not try the fallbacks.
  if (face && index == 0) {
    for (const auto& f : fallbackFaces()) {
      unsigned i = FT_Get_Char_Index(f->face, ch);
      if (i) {
        // The flags are worked out again because the fallback face may have other styles than the
        // font's own face.
        synthBold = font.log.lfWeight >= FW_SEMIBOLD && !f->bold;
        synthItalic = font.log.lfItalic && !f->italic;
        face = f.get();
        index = i;
        break;
      }
    }
  }
  return face;
}

// Caller holds textMutex().
const Glyph& glyphOf(const Font& font, const Metrics& m, char32_t ch) {
  // The returned reference points into the cache and may be invalidated by the next call, which
  // can clear it. Finish with one glyph before asking for another.
  static const Glyph none{0, 0, 0, 0, 0, {}};
  unsigned index = 0;
  bool synthBold = false, synthItalic = false;
  FontFace* face = faceFor(font, ch, index, synthBold, synthItalic);
  if (!face) return none;
  GlyphKey key{face, m.xppem, m.ppem, synthBold, synthItalic, index};
  auto& cache = glyphCache();
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Keeps the cache from growing without limit by dropping everything at once; glyphs in use are
  // simply rendered again.
  if (cache.size() > 20000) cache.clear();
  Glyph g;
  FT_Face f = face->face;
  // The size is set each time because one FT_Face serves fonts of many sizes. If sizing or loading
  // fails, an empty glyph with no advance is cached, so the failure is not repeated for each
  // character.
  if (FT_Set_Pixel_Sizes(f, static_cast<FT_UInt>(m.xppem), static_cast<FT_UInt>(m.ppem)) == 0 &&
      FT_Load_Glyph(f, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
    // Both effects work on the outline, so they come before rendering. Emboldening can also widen
    // the advance, which is why that is read afterwards.
    if (synthBold) FT_GlyphSlot_Embolden(f->glyph);
    if (synthItalic) FT_GlyphSlot_Oblique(f->glyph);
    if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& b = f->glyph->bitmap;
      g.width = static_cast<int>(b.width);
      g.rows = static_cast<int>(b.rows);
      g.left = f->glyph->bitmap_left;
      g.top = f->glyph->bitmap_top;
      g.on.resize(static_cast<size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y) {
        // The bitmap holds one bit per pixel with the leftmost in the highest bit: x = 10 is byte
        // 1, shifted right by 5. Rows are pitch bytes apart, which may be more than the width
        // needs.
        const unsigned char* row = b.buffer + y * b.pitch;
        for (int x = 0; x < g.width; ++x) g.on[y * g.width + x] = (row[x / 8] >> (7 - x % 8)) & 1;
      }
    }
    // FreeType counts in 64ths of a pixel; adding 32 rounds to nearest, so 480 (7.5 pixels)
    // becomes 8.
    g.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
  }
  return cache.emplace(key, std::move(g)).first->second;
}

// ---- text ----------------------------------------------------------------------------

std::u32string decodeUtf8(const char* text, size_t bytes) {
  // Turns malformed input into U+FFFD one byte at a time and then tries again at the next byte, so
  // it cannot stall or read past the end. C3 A9 gives U+00E9, while a cut-off E2 82 gives two
  // U+FFFD.
  std::u32string out;
  size_t i = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (i < bytes) {
    unsigned char c = s[i];
    char32_t cp;
    int extra;
    if (c < 0x80) cp = c, extra = 0;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else { out += U'\uFFFD'; ++i; continue; }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= bytes || (s[i + k] & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) { out += U'\uFFFD'; ++i; continue; }
    out += cp;
    i += extra + 1;
  }
  return out;
}

// The reverse of decodeUtf8, with one to four bytes depending on the value: U+00E9 gives C3 A9.
// print uses it to hand each character on as text.
std::string encodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Everything needed to lay out and draw one DC's text. Caller holds the DC
// lock and textMutex().
struct TextContext {
  // Both members are references into the DC, and the metrics are taken once at construction. The
  // object must not outlive the locks, and a font selected later would not show in it.
  DC& dc;
  const Font& font;
  Metrics m;
  bool fixed = false;  // the test printer: every character advances aveWidth
  TextContext(DC& d) : dc(d), font(*d.s.font), m(metricsOf(*d.s.font, d.scaleY(), d.scaleX())) {
    if (d.device && d.device->fixedText()) {
      fixed = true;
      // Replaces the font's metrics with figures that follow from the height alone, so the layout
      // does not depend on installed fonts. A height of 20 gives ascent 16, descent 4 and an
      // advance of 10.
      int h = font.log.lfHeight ? std::max(1, static_cast<int>(std::lround(std::fabs(font.log.lfHeight * d.scaleY()))))
                                : 16;
      m.ppem = m.xppem = h;
      m.ascent = h * 4 / 5;
      m.descent = h - m.ascent;
      m.aveWidth = m.maxWidth = std::max(1, h / 2);
    }
  }

  int advance(char32_t c) const { return fixed ? m.aveWidth : glyphOf(font, m, c).advance; }

  // Adds the same advances that draw uses to move its pen, so measured and drawn widths agree when
  // no dx is given.
  int width(const std::u32string& text) const {
    if (fixed) return m.aveWidth * static_cast<int>(text.size());
    int w = 0;
    for (char32_t c : text) w += glyphOf(font, m, c).advance;
    return w;
  }

  // A printer DC: the run goes to the device as text.
  void print(const std::u32string& text, int left, int top, const RectList& clip, const INT* dx) {
    PrintText t;
    t.top = top;
    t.left = left;
    t.baseline = top + m.ascent;
    t.ppem = m.ppem;
    t.xppem = m.xppem;
    t.ascent = m.ascent;
    t.descent = m.descent;
    t.colour = dc.s.textColour;
    t.underline = font.log.lfUnderline != 0;
    t.strikeOut = font.log.lfStrikeOut != 0;
    double pen = left;
    for (size_t i = 0; i < text.size(); ++i) {
      PrintText::Glyph g;
      // With fixed text no glyph source is looked up; the device gets the characters and their
      // positions only.
      if (!fixed) g.source = glyphSource(font, text[i]);
      g.utf8 = encodeUtf8(text[i]);
      g.x = pen;
      t.utf8 += g.utf8;
      t.glyphs.push_back(std::move(g));
      // Each given advance is scaled and rounded separately, as in draw, so a run has the same
      // spacing on paper and on screen.
      pen += dx ? static_cast<int>(std::lround(dx[i] * dc.scaleX())) : advance(text[i]);
    }
    t.right = pen;
    dc.device->text(dc, std::move(t), clip);
  }

  // Draws `text` with its cell's top-left at canvas (left, top); clipped to
  // the DC's clip and `limit`.
  void draw(const std::u32string& text, int left, int top, const RectList& clip, const INT* dx = nullptr) {
    // A device DC leaves here and touches no pixels.
    if (dc.device) return print(text, left, top, clip, dx);
    Canvas c = dc.canvas();
    if (!c.valid()) return;
    Px colour = pxFromColorref(dc.s.textColour);
    int pen = left;
    int baseline = top + m.ascent;
    for (size_t i = 0; i < text.size(); ++i) {
      const Glyph& g = glyphOf(font, m, text[i]);
      // g.top is measured upwards from the baseline, whereas canvas y grows downwards, hence the
      // subtraction.
      int gx = pen + g.left, gy = baseline - g.top;
      RECT box{gx, gy, gx + g.width, gy + g.rows};
      for (const RECT& cr : clip) {
        RECT a = intersectRect(cr, box);
        if (emptyRect(a)) continue;
        for (int y = a.top; y < a.bottom; ++y)
          for (int x = a.left; x < a.right; ++x)
            if (g.on[(y - gy) * g.width + (x - gx)]) c.put(x, y, colour);
      }
      // With dx the caller's spacing replaces the glyph's own advance; the bitmap stays the same.
      pen += dx ? static_cast<int>(std::lround(dx[i] * dc.scaleX())) : g.advance;
    }
    // One pixel for each 14 of the em size, but at least one: 12 gives 1 and 28 gives 2.
    int thickness = std::max(1, m.ppem / 14);
    // Runs from the start of the text to the final pen position, so it also covers spaces and any
    // extra room from dx. It must therefore be called after the glyph loop.
    auto line = [&](int y) {
      for (const RECT& cr : clip) {
        RECT a = intersectRect(cr, RECT{left, y, pen, y + thickness});
        for (int yy = a.top; yy < a.bottom; ++yy)
          for (int x = a.left; x < a.right; ++x) c.put(x, yy, colour);
      }
    };
    if (font.log.lfUnderline) line(baseline + std::max(1, m.descent / 2));
    if (font.log.lfStrikeOut) line(baseline - m.ascent / 3);
  }
};

// The background of text cells in opaque mode.
void fillCells(DC& dc, const RectList& clip, RECT cells) {
  // A printer has no canvas to write to, so the cells go to the device as a filled rectangle.
  if (dc.device) {
    Brush bk;
    bk.colour = dc.s.bkColour;
    return dc.device->fill(dc, bk, cells, R2_COPYPEN);
  }
  Canvas c = dc.canvas();
  if (!c.valid()) return;
  Px bk = pxFromColorref(dc.s.bkColour);
  for (const RECT& cr : clip) {
    RECT a = intersectRect(cr, cells);
    for (int y = a.top; y < a.bottom; ++y)
      for (int x = a.left; x < a.right; ++x) c.put(x, y, bk);
  }
}

// Returns a list of its own, so narrowing it to limit leaves the DC's clip alone. A null limit
// means the DC's clip as it stands.
RectList clipWith(DC& dc, const RECT* limit) {
  const RectList& base = dc.clipRects();
  if (!limit) return base;
  return intersect(base, RectList{*limit});
}

}  // namespace

std::mutex& textLock() { return textMutex(); }

// Takes no lock itself: the caller holds textLock(). print calls it with that mutex already held,
// and locking again would deadlock. A font without a face gives a result with no file set.
GlyphSource glyphSource(const Font& font, char32_t ch) {
  GlyphSource out;
  FontFace* face = faceFor(font, ch, out.glyph, out.synthBold, out.synthItalic);
  if (face) {
    out.file = face->path;
    out.faceIndex = face->index;
  }
  return out;
}

std::shared_ptr<Font> defaultFont() {
  // Built on first use and shared from then on. Do not make that first call with textMutex() held,
  // because the initialiser locks it. If no face is found the font still exists, and metricsOf
  // falls back to its defaults.
  static std::shared_ptr<Font> font = [] {
    auto f = std::make_shared<Font>();
    f->log.lfHeight = 16;
    f->log.lfWeight = FW_BOLD;
    f->log.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(f->log.lfFaceName, "System");
    {
      std::lock_guard lock(textMutex());
      if (auto r = resolve(f->log)) {
        f->face = r->face;
        f->synthBold = r->synthBold;
        f->synthItalic = r->synthItalic;
      }
    }
    f->stock = true;
    addObject(f);
    return f;
  }();
  return font;
}

}  // namespace vistrel::win32::gdi

using namespace vistrel::win32::gdi;

HFONT CreateFontIndirectA(const LOGFONT* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto font = std::make_shared<Font>();
  font->log = *lf;
  // Makes sure the stored name is terminated, whatever the caller passed in.
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  {
    // Only the lookup needs the text lock; the block releases it before the font is added to the
    // object table.
    std::lock_guard lock(textMutex());
    auto r = resolve(font->log);
    if (!r) {
      // The face is not installed: fail, so the caller tries its next face.
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    font->face = r->face;
    font->synthBold = r->synthBold;
    font->synthItalic = r->synthItalic;
  }
  return static_cast<HFONT>(addObject(font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Compared with zero before narrowing, since a plain cast to BYTE would lose a value such as
  // 0x100.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (face) {
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  return CreateFontIndirectA(&lf);
}

// A negative count means the text ends at its NUL; null text has no bytes whatever the count says.
static size_t textBytes(LPCSTR text, int count) {
  if (!text) return 0;
  return count < 0 ? std::strlen(text) : static_cast<size_t>(count);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  auto dc = findDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    // DC lock first, then text lock, as in the other text calls. Both end with this block.
    std::lock_guard lock(dc->mutex);
    std::lock_guard textLock(textMutex());
    TextContext t(*dc);
    std::u32string s = text ? decodeUtf8(text, count) : std::u32string();
    // dx holds one advance per byte; keep those of each character's first byte.
    std::vector<INT> advances;
    // For the bytes C3 A9 61 with dx 10, 0, 7 the loop keeps 10 and 7, one for each decoded
    // character.
    if (dx && text) {
      for (UINT i = 0; i < count; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) advances.push_back(dx[i]);
      // Malformed text can decode to more characters than it has first bytes, since a stray
      // continuation byte becomes a character too. The padding makes sure draw finds an advance
      // for each character.
      advances.resize(s.size(), 0);
    }
    std::optional<RECT> box;
    if (rect) box = dc->rectToCanvas(*rect);
    // The rectangle is filled even when there is no text, and before the text so that it lies
    // underneath.
    if ((options & ETO_OPAQUE) && box) {
      Brush bk;
      bk.colour = dc->s.bkColour;
      if (dc->device) dc->device->fill(*dc, bk, *box, R2_COPYPEN);
      else fillWithBrush(*dc, bk, *box, R2_COPYPEN);
    }
    if (!s.empty()) {
      POINT p = dc->toCanvas(x, y);
      int width = 0;
      if (!advances.empty()) {
        // Rounds each advance separately, as draw does, so the background ends where the pen
        // stops. Rounding the sum once could differ by some pixels.
        for (INT a : advances) width += static_cast<int>(std::lround(a * dc->scaleX()));
      } else {
        width = t.width(s);
      }
      // The rectangle limits the text only with ETO_CLIPPED; otherwise the DC's own clip applies
      // alone.
      RectList clip = clipWith(*dc, (options & ETO_CLIPPED) && box ? &*box : nullptr);
      if (dc->s.bkMode == OPAQUE) fillCells(*dc, clip, RECT{p.x, p.y, p.x + width, p.y + t.m.height()});
      t.draw(s, p.x, p.y, clip, advances.empty() ? nullptr : advances.data());
    }
  }
  // Runs after the block above has released both locks, because a change callback must not be
  // entered with a GDI lock held.
  notifyChange(*dc);
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // A negative count would turn into a huge unsigned one in the cast below.
  if (count < 0) return FALSE;
  return ExtTextOutA(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
  auto dc = findDC(hdc);
  if (!dc || !size || count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(dc->mutex);
  std::lock_guard textLock(textMutex());
  TextContext t(*dc);
  int w = text ? t.width(decodeUtf8(text, static_cast<size_t>(count))) : 0;
  double sx = std::fabs(dc->scaleX()), sy = std::fabs(dc->scaleY());
  // Pixels go back to logical units: 30 pixels at a scale of 2 are 15 units. A scale of zero is
  // replaced by 1 to avoid dividing by it.
  size->cx = static_cast<LONG>(std::lround(w / (sx ? sx : 1)));
  size->cy = static_cast<LONG>(std::lround(t.m.height() / (sy ? sy : 1)));
  return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRIC out) {
  auto dc = findDC(hdc);
  if (!dc || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(dc->mutex);
  std::lock_guard textLock(textMutex());
  TextContext t(*dc);
  double sx = std::fabs(dc->scaleX()), sy = std::fabs(dc->scaleY());
  if (!sx) sx = 1;
  if (!sy) sy = 1;
  auto ly = [&](int v) { return static_cast<LONG>(std::lround(v / sy)); };
  auto lx = [&](int v) { return static_cast<LONG>(std::lround(v / sx)); };
  const Font& f = *dc->s.font;
  TEXTMETRIC tm{};
  tm.tmHeight = ly(t.m.height());
  tm.tmAscent = ly(t.m.ascent);
  tm.tmDescent = ly(t.m.descent);
  // The part of the cell that exceeds the em size: a height of 24 at 20 pixels per em leaves 4. It
  // does not go below zero.
  tm.tmInternalLeading = ly(std::max(0, t.m.height() - t.m.ppem));
  tm.tmExternalLeading = 0;
  tm.tmAveCharWidth = lx(t.m.aveWidth);
  tm.tmMaxCharWidth = lx(t.m.maxWidth);
  tm.tmWeight = f.log.lfWeight ? f.log.lfWeight : FW_NORMAL;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmItalic = f.log.lfItalic;
  tm.tmUnderlined = f.log.lfUnderline;
  tm.tmStruckOut = f.log.lfStrikeOut;
  // Windows sets the "fixed pitch" bit for variable-pitch fonts.
  bool fixed = f.face && f.face->fixedPitch;
  tm.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_TRUETYPE | TMPF_VECTOR |
                                          (fixed ? FF_MODERN : FF_SWISS));
  tm.tmCharSet = f.log.lfCharSet;
  *out = tm;
  return TRUE;
}

// ---- DrawText ---------------------------------------------------------------------------

namespace {

// Removes mnemonic prefixes: "&x" shows x, "&&" shows one "&".
std::u32string stripPrefixes(const std::u32string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Takes the character after the "&" as it is, so "A && B" gives "A & B" and "&File" gives
    // "File". A lone "&" at the very end is dropped.
    if (s[i] == U'&' && i + 1 < s.size()) {
      out += s[++i];
      continue;
    }
    if (s[i] != U'&') out += s[i];
  }
  return out;
}

// Splits the text into paragraphs, expands tabs, then wraps each paragraph to maxWidth pixels.
// DT_SINGLELINE yields exactly one line and is not wrapped even with DT_WORDBREAK.
std::vector<std::u32string> layoutLines(const TextContext& t, const std::u32string& text, UINT format,
                                        int maxWidth) {
  std::vector<std::u32string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::u32string one;
    for (char32_t c : text)
      if (c != U'\r' && c != U'\n') one += c;
    paragraphs.push_back(one);
  } else {
    std::u32string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == U'\r') {
        // A carriage return followed by a line feed is one break, not two.
        if (i + 1 < text.size() && text[i + 1] == U'\n') ++i;
        paragraphs.push_back(cur);
        cur.clear();
      } else if (text[i] == U'\n') {
        paragraphs.push_back(cur);
        cur.clear();
      } else {
        cur += text[i];
      }
    }
    // The remainder is added even when empty, so empty text has one line and a final line break
    // adds an empty one, which counts in the height.
    paragraphs.push_back(cur);
  }
  if (format & DT_EXPANDTABS) {
    for (auto& p : paragraphs) {
      std::u32string e;
      // A tab becomes eight spaces wherever it stands; it does not align to a column.
      for (char32_t c : p) {
        if (c == U'\t') e.append(8, U' ');
        else e += c;
      }
      p = e;
    }
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  std::vector<std::u32string> lines;
  for (const auto& p : paragraphs) {
    size_t start = 0;
    // Keeps blank lines, which the loop below would otherwise skip.
    if (p.empty()) {
      lines.emplace_back();
      continue;
    }
    while (start < p.size()) {
      // Longest run of whole words that fits; a single word that does not
      // fit stands on a line of its own.
      // The run's width grows by one character's advance at a time.
      size_t end = start, lastBreak = std::u32string::npos;
      int runWidth = 0;
      while (end < p.size()) {
        if (p[end] == U' ') lastBreak = end;
        runWidth += t.advance(p[end]);
        // The end > start test lets at least one character through, so the loop moves on even when
        // maxWidth is zero or negative.
        if (runWidth > maxWidth && end > start) break;
        ++end;
      }
      // With 10 pixels a character and a limit of 50, "ab cd ef" overflows at the second space.
      // That space was noted before the width test, so the line is "ab cd" and not just "ab".
      if (end < p.size() && lastBreak != std::u32string::npos && lastBreak > start) end = lastBreak;
      else if (end < p.size()) {
        // Inside one long word: run on to its end.
        while (end < p.size() && p[end] != U' ') ++end;
      }
      std::u32string line = p.substr(start, end - start);
      while (!line.empty() && line.back() == U' ') line.pop_back();
      lines.push_back(line);
      // The spaces at a wrap belong to neither line: they are cut from the end of this one and
      // skipped before the next.
      start = end;
      while (start < p.size() && p[start] == U' ') ++start;
    }
  }
  return lines;
}

// Removes characters from the end until the rest and the dots fit together. If not even the dots
// fit, they are returned alone and may be wider than maxWidth.
std::u32string withEllipsis(const TextContext& t, const std::u32string& line, int maxWidth) {
  if (t.width(line) <= maxWidth) return line;
  const std::u32string dots = U"...";
  std::u32string cut = line;
  while (!cut.empty() && t.width(cut + dots) > maxWidth) cut.pop_back();
  return cut + dots;
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  auto dc = findDC(hdc);
  if (!dc || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int result = 0;
  bool drew = false;
  {
    std::lock_guard lock(dc->mutex);
    std::lock_guard textLock(textMutex());
    TextContext t(*dc);
    std::u32string s = decodeUtf8(text ? text : "", textBytes(text, count));
    // Done before the layout, so the removed marks take no room in widths or wrapping.
    if (!(format & DT_NOPREFIX)) s = stripPrefixes(s);
    RECT box = dc->rectToCanvas(*rect);
    int boxWidth = box.right - box.left;
    auto lines = layoutLines(t, s, format, boxWidth);
    if (format & DT_END_ELLIPSIS)
      for (auto& l : lines) l = withEllipsis(t, l, boxWidth);
    int lineHeight = t.m.height();
    int total = lineHeight * static_cast<int>(lines.size());
    int top = box.top;
    // Vertical placement applies to single-line text only; several lines start at the top of the
    // box.
    if (format & DT_SINGLELINE) {
      if (format & DT_VCENTER) top = box.top + (box.bottom - box.top - lineHeight) / 2;
      else if (format & DT_BOTTOM) top = box.bottom - lineHeight;
    }
    double sy = std::fabs(dc->scaleY());
    if (!sy) sy = 1;
    // Measures only: the rectangle's left and top stay, its right and bottom are set to the widest
    // line and the total height, and the function returns without drawing or reporting a change.
    if (format & DT_CALCRECT) {
      int widest = 0;
      for (const auto& l : lines) widest = std::max(widest, t.width(l));
      // box is in canvas coordinates, so the origin is taken off before toLogical. The size comes
      // from the difference of two converted corners.
      POINT a = dc->toLogical(box.left - dc->originX(), box.top - dc->originY());
      POINT b = dc->toLogical(box.left + widest - dc->originX(), box.top + total - dc->originY());
      rect->right = rect->left + (b.x - a.x);
      rect->bottom = rect->top + (b.y - a.y);
      return static_cast<int>(std::lround(total / sy));
    }
    RectList clip = clipWith(*dc, (format & DT_NOCLIP) ? nullptr : &box);
    int y = top;
    for (const auto& l : lines) {
      int w = t.width(l);
      int left = box.left;
      // A line wider than the box gives a negative offset when centred and sticks out on both
      // sides; right-aligned it sticks out on the left. Unless DT_NOCLIP is set, the clip cuts it
      // off.
      if (format & DT_CENTER) left = box.left + (boxWidth - w) / 2;
      else if (format & DT_RIGHT) left = box.right - w;
      if (dc->s.bkMode == OPAQUE) fillCells(*dc, clip, RECT{left, y, left + w, y + lineHeight});
      t.draw(l, left, y, clip);
      y += lineHeight;
    }
    drew = true;
    // The height counts from the top of the box to the bottom of the text. At a scale of 1, one
    // 20-pixel line centred in a 40-pixel box starts at 10 and returns 30.
    result = static_cast<int>(std::lround((top - box.top + total) / sy));
  }
  if (drew) notifyChange(*dc);
  return result;
}
