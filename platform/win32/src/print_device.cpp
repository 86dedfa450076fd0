// Printer devices: page geometry, device capabilities, the document and page
// cycle, and the mapping of a printer DC's drawing onto its page sink.
#include "print_device.h"

#include <algorithm>
#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/machine.h"

namespace vistrel::win32::gdi {
namespace {

struct Paper {
  short id;
  double widthMm, heightMm;
};
constexpr Paper kPapers[] = {
    {DMPAPER_LETTER, 215.9, 279.4}, {DMPAPER_LEGAL, 215.9, 355.6}, {DMPAPER_A4, 210.0, 297.0},
    {8 /* A3 */, 297.0, 420.0},     {11 /* A5 */, 148.0, 210.0},
};

const Paper* paperOf(short id) {
  for (const Paper& p : kPapers)
    if (p.id == id) return &p;
  return nullptr;
}

int toPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

bool has(const DEVMODEA* mode, DWORD field) { return mode && (mode->dmFields & field) != 0; }

}  // namespace

std::string printFileName(const std::string& document) {
  std::string out;
  for (char c : document) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) out += '_';
    else out += c;
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && (out.front() == ' ' || out.front() == '.')) out.erase(out.begin());
  if (out.empty()) out = "Document";
  if (out.size() > 120) out.resize(120);
  return out;
}

namespace {

bool exists(const std::string& hostPath) { return ::access(hostPath.c_str(), F_OK) == 0; }

std::mutex& portLock() {
  static std::mutex m;
  return m;
}
PrintToFilePort& port() {
  static PrintToFilePort p;
  return p;
}

// Without the dialogs layer nobody can be asked: "<document>.pdf" in the
// machine's documents folder, numbered when taken, never on a mapped drive.
bool documentsOutput(const std::string& document, std::string& windowsPath) {
  const std::string folder = vistrel::win32::homeDir() + "/Documents";
  ::mkdir(folder.c_str(), 0700);
  std::string host = folder + "/" + printFileName(document) + ".pdf";
  for (int n = 2; exists(host) && n < 10000; ++n)
    host = folder + "/" + printFileName(document) + " (" + std::to_string(n) + ").pdf";
  return vistrel::win32::toWindowsPath(host, windowsPath);
}

}  // namespace

void setPrintToFilePort(PrintToFilePort p) {
  std::lock_guard<std::mutex> g(portLock());
  port() = std::move(p);
}

PageGeometry geometryFor(const vistrel::win32::PrinterDescription& printer, const DEVMODEA* mode) {
  PageGeometry g;
  g.dpi = printer.dpi > 0 ? printer.dpi : 600;
  g.paperSize = printer.paperSize;
  if (has(mode, DM_PAPERSIZE) && paperOf(mode->dmPaperSize)) g.paperSize = mode->dmPaperSize;
  const Paper* paper = paperOf(g.paperSize);
  if (!paper) paper = paperOf(DMPAPER_A4), g.paperSize = DMPAPER_A4;
  double wMm = paper->widthMm, hMm = paper->heightMm;
  // A custom size in tenths of a millimetre.
  if (has(mode, DM_PAPERWIDTH) && has(mode, DM_PAPERLENGTH) && mode->dmPaperWidth > 0 && mode->dmPaperLength > 0) {
    wMm = mode->dmPaperWidth / 10.0;
    hMm = mode->dmPaperLength / 10.0;
  }
  if (has(mode, DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE) {
    g.orientation = DMORIENT_LANDSCAPE;
    std::swap(wMm, hMm);
  }
  if (has(mode, DM_COPIES) && mode->dmCopies > 0) g.copies = std::min<int>(mode->dmCopies, 999);
  g.widthPoints = wMm / 25.4 * 72;
  g.heightPoints = hMm / 25.4 * 72;
  g.physicalWidth = toPixels(wMm, g.dpi);
  g.physicalHeight = toPixels(hMm, g.dpi);
  int margin = std::clamp(printer.marginPixels, 0, std::min(g.physicalWidth, g.physicalHeight) / 4);
  g.offsetX = g.offsetY = margin;
  g.width = g.physicalWidth - 2 * margin;
  g.height = g.physicalHeight - 2 * margin;
  return g;
}

PrintDevice::PrintDevice(vistrel::win32::PrinterDescription printer, const DEVMODEA* mode, std::string dcOutput,
                         bool infoOnly)
    : printer_(std::move(printer)), geometry_(geometryFor(printer_, mode)), dcOutput_(std::move(dcOutput)),
      infoOnly_(infoOnly), recording_(printer_.name == vistrel::win32::kTestPrinter) {}

PrintDevice::~PrintDevice() {
  if (sink_) sink_->abort();
}

int PrintDevice::caps(int index) const {
  const PageGeometry& g = geometry_;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return static_cast<int>(std::lround(g.width * 25.4 / g.dpi));
    case VERTSIZE: return static_cast<int>(std::lround(g.height * 25.4 / g.dpi));
    case HORZRES: return g.width;
    case VERTRES: return g.height;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    // Full colour: no palette.
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB | RC_SCALING;
    case LOGPIXELSX: case LOGPIXELSY: return g.dpi;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return g.physicalWidth;
    case PHYSICALHEIGHT: return g.physicalHeight;
    case PHYSICALOFFSETX: return g.offsetX;
    case PHYSICALOFFSETY: return g.offsetY;
    default: return 0;
  }
}

void PrintDevice::reset(const DEVMODEA* mode) { geometry_ = geometryFor(printer_, mode); }

// ---- the document -----------------------------------------------------------------------

int PrintDevice::startDoc(HDC, const DOCINFOA* info) {
  if (infoOnly_ || sink_) {
    // An information context cannot print; a DC holds one document at a time.
    SetLastError(infoOnly_ ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::string document = info && info->lpszDocName && *info->lpszDocName ? info->lpszDocName : "Document";
  std::string output = info && info->lpszOutput && *info->lpszOutput ? info->lpszOutput : "";
  bool toFile = printer_.port == vistrel::win32::kPrintToFilePort;
  int jobId = nextJobId();
  std::unique_ptr<PrintSink> sink;
  std::string hostOutput;
  if (recording_) {
    sink = makeRecordingSink(geometry_, printer_.name, jobId);
    hostOutput = output;
  } else {
    bool pickName = false;
    if (output.empty() && toFile) {
      if (!dcOutput_.empty() && dcOutput_ != vistrel::win32::kPrintToFilePort) output = dcOutput_;
      else pickName = true;
    }
    if (pickName) {
      // No name given: the port asks the user where the document goes, as
      // a print-to-file port does; it never picks a place of its own on a
      // recorder's or backup drive.
      std::function<bool(const std::string&, std::string&)> ask;
      {
        std::lock_guard<std::mutex> g(portLock());
        ask = port().askOutput;
      }
      if (!(ask ? ask(document, output) : documentsOutput(document, output))) {
        SetLastError(ERROR_CANCELLED);
        return SP_ERROR;
      }
    }
    if (!output.empty() && !vistrel::win32::toHostPath(output, hostOutput)) {
      return SP_ERROR;  // toHostPath set the error
    }
    // A CUPS printer without an output file sends the PDF to its queue.
    sink = makePdfSink(geometry_, hostOutput.empty() ? printer_.name : std::string());
  }
  if (!sink->start(document, hostOutput)) return SP_ERROR;
  writtenTo_.clear();
  if (toFile && !recording_ && !output.empty()) vistrel::win32::fullWindowsPath(output, writtenTo_);
  sink_ = std::move(sink);
  pageOpen_ = false;
  return jobId;
}

bool PrintDevice::callAbortProc(HDC hdc) {
  if (abortProc_ && !abortProc_(hdc, 0)) {
    abortDoc();
    SetLastError(ERROR_PRINT_CANCELLED);
    return false;
  }
  return true;
}

int PrintDevice::startPage(HDC hdc) {
  if (!sink_ || pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (!callAbortProc(hdc)) return SP_APPABORT;
  if (!sink_->startPage()) return SP_ERROR;
  pageOpen_ = true;
  return 1;
}

int PrintDevice::endPage(HDC hdc) {
  if (!sink_ || !pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  pageOpen_ = false;
  if (!sink_->endPage()) return SP_ERROR;
  if (!callAbortProc(hdc)) return SP_APPABORT;
  return 1;
}

int PrintDevice::endDoc(HDC) {
  if (!sink_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (pageOpen_) {
    pageOpen_ = false;
    sink_->endPage();
  }
  auto sink = std::move(sink_);
  if (!sink->end()) return SP_ERROR;
  if (!writtenTo_.empty()) {
    std::function<void(const std::string&)> tell;
    {
      std::lock_guard<std::mutex> g(portLock());
      tell = port().tellWritten;
    }
    if (tell) tell(writtenTo_);
  }
  return 1;
}

int PrintDevice::abortDoc() {
  if (!sink_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  pageOpen_ = false;
  auto sink = std::move(sink_);
  sink->abort();
  return 1;
}

// ---- drawing ------------------------------------------------------------------------------

double PrintDevice::penWidth(DC& dc) const {
  // Width in logical units (0: one device pixel), as the pixel GDI draws it.
  return std::max(1.0, std::round(dc.s.pen->width * std::fabs(dc.scaleX())));
}

std::optional<COLORREF> PrintDevice::penColour(DC& dc) const {
  if (dc.s.pen->style == PS_NULL) return std::nullopt;
  switch (dc.s.rop2) {
    case R2_COPYPEN: case R2_MASKPEN: case R2_MERGEPEN: return dc.s.pen->colour;
    case R2_BLACK: return COLORREF{0};
    case R2_WHITE: return COLORREF{0xFFFFFF};
    case R2_NOTCOPYPEN: return ~dc.s.pen->colour & 0xFFFFFFu;
    default: return std::nullopt;  // needs the paper's colour
  }
}

std::optional<COLORREF> PrintDevice::brushColour(DC& dc, const Brush& brush) const {
  (void)dc;
  if (brush.style == BS_SOLID) return brush.colour;
  return std::nullopt;  // hollow; patterns are not printed
}

void PrintDevice::line(DC& dc, POINT from, POINT to) {
  auto colour = penColour(dc);
  if (!drawing() || !colour) return;
  POINT a = dc.toCanvas(from.x, from.y), b = dc.toCanvas(to.x, to.y);
  sink_->line(PointD{double(a.x), double(a.y)}, PointD{double(b.x), double(b.y)}, penWidth(dc), *colour,
              dc.clipRects());
}

void PrintDevice::polyline(DC& dc, const POINT* points, int count) {
  for (int i = 0; i + 1 < count; ++i) line(dc, points[i], points[i + 1]);
}

void PrintDevice::polygon(DC& dc, const POINT* points, int count) {
  if (!drawing() || count < 2) return;
  std::vector<PointD> v;
  for (int i = 0; i < count; ++i) {
    POINT p = dc.toCanvas(points[i].x, points[i].y);
    v.push_back(PointD{double(p.x), double(p.y)});
  }
  sink_->polygon(v, penWidth(dc), penColour(dc), brushColour(dc, *dc.s.brush), dc.clipRects());
}

void PrintDevice::rectangle(DC& dc, const RECT& logical) {
  if (!drawing()) return;
  RECT r = dc.rectToCanvas(logical);
  auto pen = penColour(dc);
  // Without a pen the filled area is one pixel smaller each way.
  if (dc.s.pen->style == PS_NULL) r = RECT{r.left, r.top, r.right - 1, r.bottom - 1};
  if (emptyRect(r)) return;
  sink_->rectangle(r, penWidth(dc), pen, brushColour(dc, *dc.s.brush), dc.clipRects());
}

void PrintDevice::ellipse(DC& dc, const RECT& logical) {
  if (!drawing()) return;
  RECT r = dc.rectToCanvas(logical);
  if (emptyRect(r)) return;
  sink_->ellipse(r, penWidth(dc), penColour(dc), brushColour(dc, *dc.s.brush), dc.clipRects());
}

void PrintDevice::fill(DC& dc, const Brush& brush, const RECT& r, int rop2) {
  if (!drawing() || emptyRect(r)) return;
  std::optional<COLORREF> colour;
  switch (rop2) {
    case R2_COPYPEN: case R2_MASKPEN: case R2_MERGEPEN: colour = brushColour(dc, brush); break;
    case R2_BLACK: colour = 0; break;
    case R2_WHITE: colour = 0xFFFFFF; break;
    default: break;
  }
  if (colour) sink_->fill(r, *colour, dc.clipRects());
}

void PrintDevice::frame(DC& dc, const Brush& brush, const RECT& r) {
  auto colour = brushColour(dc, brush);
  if (!drawing() || !colour || emptyRect(r)) return;
  sink_->frame(r, *colour, dc.clipRects());
}

void PrintDevice::blit(DC& dc, int x, int y, int w, int h, const BlitSource* src, int sx, int sy, int sw, int sh,
                       DWORD rop) {
  if (!drawing()) return;
  POINT a = dc.toCanvas(x, y), b = dc.toCanvas(x + w, y + h);
  RECT dst{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  if (emptyRect(dst)) return;
  bool flipX = b.x < a.x, flipY = b.y < a.y;
  const RectList& clip = dc.clipRects();
  switch (rop) {
    case PATCOPY:
      if (auto c = brushColour(dc, *dc.s.brush)) sink_->fill(dst, *c, clip);
      return;
    case BLACKNESS: sink_->fill(dst, 0x000000, clip); return;
    case WHITENESS: sink_->fill(dst, 0xFFFFFF, clip); return;
    case SRCCOPY: case SRCAND: case SRCPAINT: case SRCINVERT: case NOTSRCCOPY: break;
    default: return;  // needs the paper's pixels
  }
  if (!src || !src->canvas.valid()) return;
  if (sw < 0) sx += sw + 1, sw = -sw, flipX = !flipX;
  if (sh < 0) sy += sh + 1, sh = -sh, flipY = !flipY;
  // Only the part of the source rectangle that lies on the source.
  int x0 = std::max(sx, 0), y0 = std::max(sy, 0);
  int x1 = std::min(sx + sw, src->canvas.width), y1 = std::min(sy + sh, src->canvas.height);
  if (x1 <= x0 || y1 <= y0) return;
  double kx = double(dst.right - dst.left) / sw, ky = double(dst.bottom - dst.top) / sh;
  RECT part{static_cast<LONG>(std::lround(dst.left + (flipX ? sx + sw - x1 : x0 - sx) * kx)),
            static_cast<LONG>(std::lround(dst.top + (flipY ? sy + sh - y1 : y0 - sy) * ky)),
            static_cast<LONG>(std::lround(dst.left + (flipX ? sx + sw - x0 : x1 - sx) * kx)),
            static_cast<LONG>(std::lround(dst.top + (flipY ? sy + sh - y0 : y1 - sy) * ky))};
  PrintImage image;
  image.width = x1 - x0;
  image.height = y1 - y0;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  Px fg = pxFromColorref(dc.s.textColour), bg = pxFromColorref(dc.s.bkColour);
  for (int iy = 0; iy < image.height; ++iy) {
    int row = flipY ? y1 - 1 - iy : y0 + iy;
    for (int ix = 0; ix < image.width; ++ix) {
      int col = flipX ? x1 - 1 - ix : x0 + ix;
      Px v = src->canvas.get(col, row);
      if (src->deviceMono) v = v ? bg : fg;  // 0 bits take the text colour
      if (rop == NOTSRCCOPY) v = ~v & 0xFFFFFFu;
      image.pixels[static_cast<size_t>(iy) * image.width + ix] = 0xFF000000u | v;
    }
  }
  sink_->image(part, image, rop == NOTSRCCOPY ? SRCCOPY : rop, clip);
}

COLORREF PrintDevice::pixel(DC& dc, int x, int y, COLORREF colour) {
  if (!drawing()) return CLR_INVALID;
  POINT p = dc.toCanvas(x, y);
  sink_->pixel(p.x, p.y, colour & 0xFFFFFF, dc.clipRects());
  return colour & 0xFFFFFF;
}

void PrintDevice::text(DC&, PrintText text, const RectList& clip) {
  if (!drawing() || text.glyphs.empty()) return;
  sink_->text(text, clip);
}

}  // namespace vistrel::win32::gdi
