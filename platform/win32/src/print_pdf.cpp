// The PDF sink of real printers: each page is recorded (cairo recording
// surface, device pixels) and the document is written at the end, so that an
// aborted document leaves nothing and copies can repeat the pages.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "leftovers.h"
#include "print_device.h"
#include "win32/errors.h"

namespace vistrel::win32::gdi {
namespace {

// The start of the private files a document is written into.
constexpr std::string_view kTempStem = ".vistrel-print-";

DWORD errorFromErrno(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EROFS: case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_CANTWRITE;
  }
}

// Cairo faces over the font files the GDI font layer chose; cairo opens its
// own copy of each file, so nothing here shares FreeType state with the
// screen's text.
cairo_font_face_t* cairoFace(const GlyphSource& g) {
  using Key = std::tuple<std::string, int, bool, bool>;
  static std::mutex mutex;
  static auto* faces = new std::map<Key, cairo_font_face_t*>;
  std::lock_guard lock(mutex);
  Key key{g.file, g.faceIndex, g.synthBold, g.synthItalic};
  auto it = faces->find(key);
  if (it != faces->end()) return it->second;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(g.file.c_str()));
  FcPatternAddInteger(pattern, FC_INDEX, g.faceIndex);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    face = nullptr;
  } else {
    unsigned synth = (g.synthBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (g.synthItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synth) cairo_ft_font_face_set_synthesize(face, synth);
  }
  (*faces)[key] = face;
  return face;
}

void setColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

class PdfSink : public PrintSink {
 public:
  PdfSink(const PageGeometry& page, std::string submitTo) : page_(page), submitTo_(std::move(submitTo)) {}
  ~PdfSink() override { dropPages(); }

  bool start(const std::string& document, const std::string& output) override {
    document_ = document;
    output_ = output;
    // A private file beside the output (or in the temporary folder for a
    // queue) proves the place writable now and takes the document at the end.
    std::string folder;
    if (!output_.empty()) {
      struct stat st{};
      if (::stat(output_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      auto slash = output_.rfind('/');
      folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : output_.substr(0, slash));
    } else {
      const char* tmp = std::getenv("TMPDIR");
      folder = tmp && *tmp ? tmp : "/tmp";
    }
    // What prints of processes that were killed left here goes first.
    detail::removeEndedWritersTemps(folder, kTempStem);
    std::string pattern = folder + "/" + detail::ownTempPrefix(kTempStem) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
      SetLastError(errorFromErrno(errno));
      return false;
    }
    ::close(fd);
    temp_ = name.data();
    return true;
  }

  bool startPage() override {
    cairo_rectangle_t extents{0, 0, double(page_.width), double(page_.height)};
    cairo_surface_t* s = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    pages_.push_back(s);
    cr_ = cairo_create(s);
    // White paper first: raster operations that combine with the paper
    // (SRCAND, SRCPAINT) then see it wherever the page is replayed.
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  }

  bool endPage() override {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    return true;
  }

  bool end() override {
    endPage();
    bool ok = write();
    dropPages();
    if (!ok) {
      ::unlink(temp_.c_str());
      return false;
    }
    if (submitTo_.empty()) {
      if (::rename(temp_.c_str(), output_.c_str()) != 0) {
        SetLastError(errorFromErrno(errno));
        ::unlink(temp_.c_str());
        return false;
      }
      ::chmod(output_.c_str(), 0600);
      return true;
    }
    int job = pages_written_ ? cupsSubmit(submitTo_, temp_, document_, page_.copies) : 1;
    ::unlink(temp_.c_str());
    return job > 0;
  }

  void abort() override {
    endPage();
    dropPages();
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  void line(PointD a, PointD b, double width, COLORREF c, const RectList& clip) override {
    Clip k(cr_, clip);
    setColour(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_cap(cr_, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_SQUARE);
    // Pixel centres, as the screen draws them.
    cairo_move_to(cr_, a.x + 0.5, a.y + 0.5);
    cairo_line_to(cr_, b.x + 0.5, b.y + 0.5);
    cairo_stroke(cr_);
  }

  void rectangle(const RECT& r, double w, std::optional<COLORREF> pen, std::optional<COLORREF> fill,
                 const RectList& clip) override {
    Clip k(cr_, clip);
    double width = r.right - r.left, height = r.bottom - r.top;
    if (fill) {
      setColour(cr_, *fill);
      cairo_rectangle(cr_, r.left, r.top, width, height);
      cairo_fill(cr_);
    }
    if (pen) outline(*pen, w, [&](double inset) {
      cairo_rectangle(cr_, r.left + inset, r.top + inset, width - 2 * inset, height - 2 * inset);
    }, width, height, [&] { cairo_rectangle(cr_, r.left, r.top, width, height); });
  }

  void ellipse(const RECT& r, double w, std::optional<COLORREF> pen, std::optional<COLORREF> fill,
               const RectList& clip) override {
    Clip k(cr_, clip);
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    auto path = [&](double inset) {
      cairo_save(cr_);
      cairo_translate(cr_, cx, cy);
      cairo_scale(cr_, std::max(rx - inset, 0.01), std::max(ry - inset, 0.01));
      cairo_new_sub_path(cr_);
      cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr_);
    };
    if (fill) {
      setColour(cr_, *fill);
      path(0);
      cairo_fill(cr_);
    }
    if (pen) outline(*pen, w, path, 2 * rx, 2 * ry, [&] { path(0); });
  }

  void polygon(const std::vector<PointD>& points, double w, std::optional<COLORREF> pen,
               std::optional<COLORREF> fill, const RectList& clip) override {
    Clip k(cr_, clip);
    auto path = [&] {
      cairo_move_to(cr_, points[0].x + 0.5, points[0].y + 0.5);
      for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x + 0.5, points[i].y + 0.5);
      cairo_close_path(cr_);
    };
    if (fill) {
      setColour(cr_, *fill);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);  // the alternate rule
      path();
      cairo_fill(cr_);
    }
    if (pen) {
      setColour(cr_, *pen);
      cairo_set_line_width(cr_, w);
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
      path();
      cairo_stroke(cr_);
    }
  }

  void fill(const RECT& r, COLORREF c, const RectList& clip) override {
    Clip k(cr_, clip);
    setColour(cr_, c);
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr_);
  }

  void frame(const RECT& r, COLORREF c, const RectList& clip) override {
    Clip k(cr_, clip);
    setColour(cr_, c);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
    cairo_stroke(cr_);
  }

  void image(const RECT& dst, const PrintImage& image, DWORD rop, const RectList& clip) override {
    if (image.width <= 0 || image.height <= 0 || emptyRect(dst)) return;
    Clip k(cr_, clip);
    // The surface owns its pixels: the recording keeps it after we let go.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return;
    }
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height; ++y)
      std::memcpy(data + static_cast<size_t>(y) * stride, &image.pixels[static_cast<size_t>(y) * image.width],
                  static_cast<size_t>(image.width) * 4);
    cairo_surface_mark_dirty(s);
    cairo_save(cr_);
    cairo_rectangle(cr_, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
    cairo_clip(cr_);
    cairo_translate(cr_, dst.left, dst.top);
    cairo_scale(cr_, double(dst.right - dst.left) / image.width, double(dst.bottom - dst.top) / image.height);
    cairo_set_source_surface(cr_, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    // Mask compositing on white paper: AND darkens like multiplying, OR
    // lightens, XOR differs.
    switch (rop) {
      case SRCAND: cairo_set_operator(cr_, CAIRO_OPERATOR_MULTIPLY); break;
      case SRCPAINT: cairo_set_operator(cr_, CAIRO_OPERATOR_LIGHTEN); break;
      case SRCINVERT: cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE); break;
      default: break;
    }
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(s);
  }

  void pixel(int x, int y, COLORREF c, const RectList& clip) override { fill(RECT{x, y, x + 1, y + 1}, c, clip); }

  void text(const PrintText& t, const RectList& clip) override {
    Clip k(cr_, clip);
    setColour(cr_, t.colour);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, t.xppem, t.ppem);
    // Runs of glyphs from one face, each with its text so readers find it.
    size_t i = 0;
    while (i < t.glyphs.size()) {
      const GlyphSource& src = t.glyphs[i].source;
      size_t j = i + 1;
      while (j < t.glyphs.size() && sameFace(t.glyphs[j].source, src)) ++j;
      cairo_font_face_t* face = src.file.empty() ? nullptr : cairoFace(src);
      if (face) {
        cairo_set_font_face(cr_, face);
        cairo_set_font_matrix(cr_, &m);
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string utf8;
        for (size_t g = i; g < j; ++g) {
          glyphs.push_back(cairo_glyph_t{t.glyphs[g].source.glyph, t.glyphs[g].x, t.baseline});
          clusters.push_back(cairo_text_cluster_t{static_cast<int>(t.glyphs[g].utf8.size()), 1});
          utf8 += t.glyphs[g].utf8;
        }
        cairo_show_text_glyphs(cr_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                               static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                               cairo_text_cluster_flags_t(0));
      }
      i = j;
    }
    double thickness = std::max(1, t.ppem / 14);
    if (t.underline) {
      cairo_rectangle(cr_, t.left, t.baseline + std::max(1, t.descent / 2), t.right - t.left, thickness);
      cairo_fill(cr_);
    }
    if (t.strikeOut) {
      cairo_rectangle(cr_, t.left, t.baseline - t.ascent / 3, t.right - t.left, thickness);
      cairo_fill(cr_);
    }
  }

 private:
  // Clips to the DC's clip rectangles for one call.
  struct Clip {
    cairo_t* cr;
    Clip(cairo_t* c, const RectList& rects) : cr(c) {
      cairo_save(cr);
      for (const RECT& r : rects) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_clip(cr);
      cairo_new_path(cr);
    }
    ~Clip() { cairo_restore(cr); }
  };

  static bool sameFace(const GlyphSource& a, const GlyphSource& b) {
    return a.file == b.file && a.faceIndex == b.faceIndex && a.synthBold == b.synthBold &&
           a.synthItalic == b.synthItalic;
  }

  // The pen lies inside the shape, as on the screen: a path inset by half
  // the pen width, or the whole shape filled when the pen covers it.
  template <class Path, class Whole>
  void outline(COLORREF pen, double w, Path inset, double width, double height, Whole whole) {
    setColour(cr_, pen);
    if (2 * w >= width || 2 * w >= height) {
      whole();
      cairo_fill(cr_);
      return;
    }
    cairo_set_line_width(cr_, w);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    inset(w / 2);
    cairo_stroke(cr_);
  }

  bool write() {
    cairo_surface_t* pdf = cairo_pdf_surface_create(temp_.c_str(), page_.widthPoints, page_.heightPoints);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pdf);
      SetLastError(ERROR_CANTWRITE);
      return false;
    }
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, document_.c_str());
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATOR, "Vistrel");
    cairo_t* cr = cairo_create(pdf);
    // A print queue makes its own copies; a file holds every copy, collated.
    int copies = submitTo_.empty() ? page_.copies : 1;
    for (int copy = 0; copy < copies; ++copy) {
      for (cairo_surface_t* page : pages_) {
        cairo_save(cr);
        cairo_scale(cr, 72.0 / page_.dpi, 72.0 / page_.dpi);
        cairo_translate(cr, page_.offsetX, page_.offsetY);
        cairo_set_source_surface(cr, page, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
        ++pages_written_;
      }
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    if (!ok) SetLastError(ERROR_CANTWRITE);
    return ok;
  }

  void dropPages() {
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    for (cairo_surface_t* s : pages_) cairo_surface_destroy(s);
    pages_.clear();
  }

  PageGeometry page_;
  std::string submitTo_;
  std::string document_, output_, temp_;
  std::vector<cairo_surface_t*> pages_;
  cairo_t* cr_ = nullptr;
  int pages_written_ = 0;
};

}  // namespace

std::unique_ptr<PrintSink> makePdfSink(const PageGeometry& page, const std::string& submitTo) {
  return std::make_unique<PdfSink>(page, submitTo);
}

}  // namespace vistrel::win32::gdi
