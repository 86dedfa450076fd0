// Printer devices (internal to platform/win32): what a printer DC draws on.
//
// The GDI entry points hand a printer DC's drawing to its PrintDevice (with
// the DC locked); the device turns logical coordinates into device pixels of
// the printable area, clips, and passes each call to the sink of the open
// page: a PDF page (cairo) or the test printer's recorder. Between documents
// and outside a page, drawing goes nowhere.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "win32/print.h"

namespace vistrel::win32::gdi {

struct PointD {
  double x, y;
};

// One printed run of text, in device pixels.
struct PrintText {
  struct Glyph {
    GlyphSource source;
    std::string utf8;  // the character
    double x = 0;      // pen position on the baseline
  };
  std::vector<Glyph> glyphs;
  std::string utf8;  // the whole text
  double left = 0, top = 0, right = 0, baseline = 0;
  int ppem = 16, xppem = 16, ascent = 13, descent = 3;
  COLORREF colour = 0;
  bool underline = false, strikeOut = false;
};

// An image in 0xAARRGGBB words (alpha 255), row 0 at the top.
struct PrintImage {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// What one document's pages are drawn into. Coordinates are device pixels
// of the printable area; `clip` lists the rectangles outside which nothing
// shows.
class PrintSink {
 public:
  virtual ~PrintSink() = default;
  // Opens the document; false with the error in GetLastError.
  virtual bool start(const std::string& document, const std::string& output) = 0;
  virtual bool startPage() = 0;
  virtual bool endPage() = 0;
  // Finishes the document (writes or submits it); false with the error set.
  virtual bool end() = 0;
  // Drops everything; leaves no output.
  virtual void abort() = 0;

  virtual void line(PointD a, PointD b, double width, COLORREF colour, const RectList& clip) = 0;
  // `pen` absent: no outline; `fill` absent: hollow.
  virtual void rectangle(const RECT& r, double penWidth, std::optional<COLORREF> pen,
                         std::optional<COLORREF> fill, const RectList& clip) = 0;
  virtual void ellipse(const RECT& r, double penWidth, std::optional<COLORREF> pen, std::optional<COLORREF> fill,
                       const RectList& clip) = 0;
  virtual void polygon(const std::vector<PointD>& points, double penWidth, std::optional<COLORREF> pen,
                       std::optional<COLORREF> fill, const RectList& clip) = 0;
  virtual void fill(const RECT& r, COLORREF colour, const RectList& clip) = 0;
  virtual void frame(const RECT& r, COLORREF colour, const RectList& clip) = 0;
  // `rop` is SRCCOPY, SRCAND, SRCPAINT or SRCINVERT.
  virtual void image(const RECT& dst, const PrintImage& image, DWORD rop, const RectList& clip) = 0;
  virtual void pixel(int x, int y, COLORREF colour, const RectList& clip) = 0;
  virtual void text(const PrintText& text, const RectList& clip) = 0;
};

// The page geometry of a printer with a device mode.
struct PageGeometry {
  int dpi = 600;
  int physicalWidth = 0, physicalHeight = 0;  // device pixels of the sheet
  int offsetX = 0, offsetY = 0;               // unprintable margin
  int width = 0, height = 0;                  // printable pixels
  short paperSize = DMPAPER_A4;
  short orientation = DMORIENT_PORTRAIT;
  int copies = 1;
  // The sheet in PDF points (1/72 inch), from the paper's own size.
  double widthPoints = 0, heightPoints = 0;
};
PageGeometry geometryFor(const vistrel::win32::PrinterDescription& printer, const DEVMODEA* mode);

class PrintDevice {
 public:
  PrintDevice(vistrel::win32::PrinterDescription printer, const DEVMODEA* mode, std::string dcOutput,
              bool infoOnly);
  ~PrintDevice();

  const vistrel::win32::PrinterDescription& printer() const { return printer_; }
  const PageGeometry& geometry() const { return geometry_; }
  // The test printer: fixed text metrics, every call recorded.
  bool fixedText() const { return recording_; }
  int caps(int index) const;
  // The printable area in device pixels.
  RECT bounds() const { return RECT{0, 0, geometry_.width, geometry_.height}; }
  void reset(const DEVMODEA* mode);

  // The spooler, for the DC that owns this device (its lock held).
  int startDoc(HDC hdc, const DOCINFOA* info);
  int startPage(HDC hdc);
  int endPage(HDC hdc);
  int endDoc(HDC hdc);
  int abortDoc();
  void setAbortProc(ABORTPROC proc) { abortProc_ = proc; }
  bool inDocument() const { return sink_ != nullptr; }

  // Drawing, from the GDI entry points (the DC locked). Canvas coordinates of
  // a printer DC are device pixels.
  void line(DC& dc, POINT from, POINT to);  // logical points
  void polyline(DC& dc, const POINT* points, int count);
  void polygon(DC& dc, const POINT* points, int count);
  void rectangle(DC& dc, const RECT& logical);
  void ellipse(DC& dc, const RECT& logical);
  // Raster operations that need the paper's colour (R2_NOT, R2_XORPEN, ...)
  // draw nothing.
  void fill(DC& dc, const Brush& brush, const RECT& device, int rop2);
  void frame(DC& dc, const Brush& brush, const RECT& device);
  void blit(DC& dc, int x, int y, int w, int h, const BlitSource* src, int sx, int sy, int sw, int sh, DWORD rop);
  COLORREF pixel(DC& dc, int x, int y, COLORREF colour);
  void text(DC& dc, PrintText text, const RectList& clip);

 private:
  bool drawing() const { return sink_ && pageOpen_; }
  double penWidth(DC& dc) const;
  std::optional<COLORREF> penColour(DC& dc) const;
  std::optional<COLORREF> brushColour(DC& dc, const Brush& brush) const;
  bool callAbortProc(HDC hdc);

  vistrel::win32::PrinterDescription printer_;
  PageGeometry geometry_;
  std::string dcOutput_;
  std::string writtenTo_;  // the Windows path of a document printed to file
  bool infoOnly_ = false;
  bool recording_ = false;
  std::unique_ptr<PrintSink> sink_;
  bool pageOpen_ = false;
  ABORTPROC abortProc_ = nullptr;
};

// StartDoc's error when the user cancels the port's question.

// The "FILE:" port's dealings with the user, installed by the dialogs layer
// when it is linked in: `askOutput` asks where a document without an output
// name goes (a save-file dialog; false when the user cancels), `tellWritten`
// says where a document went once it is written.
struct PrintToFilePort {
  std::function<bool(const std::string& document, std::string& windowsPath)> askOutput;
  std::function<void(const std::string& windowsPath)> tellWritten;
};
void setPrintToFilePort(PrintToFilePort port);
// A document name made safe as one file name (no folders, no device
// characters; "Document" when nothing is left).
std::string printFileName(const std::string& document);

// A printer DC over `device` (gdi_objects.cpp).
HDC newPrinterDC(std::shared_ptr<PrintDevice> device);

// Sinks (print_pdf.cpp, print_record.cpp). `submitTo` names the CUPS
// destination that gets the PDF at the end; empty: the PDF stays in the
// output file.
std::unique_ptr<PrintSink> makePdfSink(const PageGeometry& page, const std::string& submitTo);
std::unique_ptr<PrintSink> makeRecordingSink(const PageGeometry& page, const std::string& printer, int jobId);

// Printers (print_printers.cpp).
int nextJobId();
// The CUPS destinations now (empty when CUPS is off or absent).
std::vector<vistrel::win32::PrinterDescription> cupsPrinters();
// Hands a finished PDF to CUPS; the job id, or 0 with the error set.
int cupsSubmit(const std::string& destination, const std::string& pdfPath, const std::string& title, int copies);

}  // namespace vistrel::win32::gdi
