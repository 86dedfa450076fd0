// Printing: the printer list, printer device contexts whose pages become PDF
// documents, and the spooler calls.
//
// Choices made where the platform leaves room:
// - The printers are the destinations CUPS lists (when CUPS is present and
//   not switched off), then the "Print to File" printer (port "FILE:"), then
//   the "Vistrel Test Printer" when a test installs it. The default printer is
//   the one SetDefaultPrinterA chose, else CUPS' default, else the first
//   listed.
// - Every real printer draws into a PDF document (cairo) at 600 dots per inch.
//   Pages are A4 or Letter (from the DEVMODE, else the printer's default
//   paper); landscape swaps the sides. "Print to File" prints on the whole
//   sheet; a CUPS printer keeps a quarter-inch unprintable margin on every
//   side (PHYSICALOFFSETX/Y), and HORZRES/VERTRES count the printable pixels.
//   RASTERCAPS has no RC_PALETTE: printers take full colour.
// - Text is drawn as real PDF text with the faces the screen font layer
//   chooses, so text readers find it again.
// - Output: "Print to File" writes the PDF to the DOCINFO output path, else to
//   the output given to CreateDC (a path, not "FILE:"), else to
//   "C:\Printed\<document name>.pdf" (a number is added when that exists). A
//   CUPS printer's PDF is handed to CUPS at EndDoc, with the DEVMODE's copies
//   (a DOCINFO output path writes the file instead). A copy count above one on
//   "Print to File" repeats the document's pages in the file, collated.
// - StartDoc returns a job id above zero, or SP_ERROR with the reason in
//   GetLastError (ERROR_INVALID_HANDLE: not a printer DC;
//   ERROR_PATH_NOT_FOUND / ERROR_ACCESS_DENIED: the output cannot be written).
//   AbortDoc leaves no file behind.
// - The "Vistrel Test Printer" draws nothing: it records each document and
//   every drawing call of each page (see vistrel::win32 below) and has fixed
//   text metrics, so tests can check layout exactly.
#pragma once

#include <string>
#include <vector>

#include "win32/gdi.h"
#include "win32/types.h"
#include "win32/user.h"  // DEVMODEA

// ---- device modes --------------------------------------------------------------------

// DEVMODEA fields a printer reads (dmFields bits).
constexpr DWORD DM_ORIENTATION = 0x00000001u, DM_PAPERSIZE = 0x00000002u, DM_PAPERLENGTH = 0x00000004u,
                DM_PAPERWIDTH = 0x00000008u, DM_SCALE = 0x00000010u, DM_COPIES = 0x00000100u,
                DM_DEFAULTSOURCE = 0x00000200u, DM_PRINTQUALITY = 0x00000400u, DM_COLOR = 0x00000800u,
                DM_DUPLEX = 0x00001000u, DM_YRESOLUTION = 0x00002000u, DM_TTOPTION = 0x00004000u,
                DM_COLLATE = 0x00008000u, DM_FORMNAME = 0x00010000u, DM_LOGPIXELS = 0x00020000u;
constexpr WORD DM_SPECVERSION = 0x0401;
constexpr short DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A4 = 9;
constexpr short DMCOLOR_MONOCHROME = 1, DMCOLOR_COLOR = 2;
constexpr short DMCOLLATE_FALSE = 0, DMCOLLATE_TRUE = 1;
constexpr short DMDUP_SIMPLEX = 1;

// DocumentProperties modes.
constexpr DWORD DM_UPDATE = 1, DM_COPY = 2, DM_PROMPT = 4, DM_MODIFY = 8;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE, DM_OUT_BUFFER = DM_COPY, DM_IN_PROMPT = DM_PROMPT,
                DM_IN_BUFFER = DM_MODIFY;

// DEVNAMES (the printer names of a print dialog's result) is in win32/commdlg.h.

// ---- the printer list ------------------------------------------------------------------

constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001u, PRINTER_ENUM_LOCAL = 0x00000002u,
                PRINTER_ENUM_CONNECTIONS = 0x00000004u, PRINTER_ENUM_FAVORITE = 0x00000004u,
                PRINTER_ENUM_NAME = 0x00000008u, PRINTER_ENUM_REMOTE = 0x00000010u,
                PRINTER_ENUM_SHARED = 0x00000020u, PRINTER_ENUM_NETWORK = 0x00000040u;
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000u;  // level 1 Flags of a printer
constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001u, PRINTER_ATTRIBUTE_DEFAULT = 0x00000004u,
                PRINTER_ATTRIBUTE_SHARED = 0x00000008u, PRINTER_ATTRIBUTE_NETWORK = 0x00000010u,
                PRINTER_ATTRIBUTE_LOCAL = 0x00000040u;
constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001u, PRINTER_STATUS_ERROR = 0x00000002u,
                PRINTER_STATUS_OFFLINE = 0x00000080u;

// The strings the records point at are stored in the caller's buffer after
// the records.
struct PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;  // "name,driver,comment"
  LPSTR pName;
  LPSTR pComment;
};
struct PRINTER_INFO_2A {
  LPSTR pServerName;  // null: this machine
  LPSTR pPrinterName;
  LPSTR pShareName;
  LPSTR pPortName;
  LPSTR pDriverName;
  LPSTR pComment;
  LPSTR pLocation;
  LPDEVMODEA pDevMode;  // the printer's default device mode
  LPSTR pSepFile;
  LPSTR pPrintProcessor;
  LPSTR pDatatype;
  LPSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
struct PRINTER_INFO_4A {
  LPSTR pPrinterName;
  LPSTR pServerName;  // null: this machine
  DWORD Attributes;
};
using PRINTER_INFO_1 = PRINTER_INFO_1A;
using PRINTER_INFO_2 = PRINTER_INFO_2A;
using PRINTER_INFO_4 = PRINTER_INFO_4A;
using PPRINTER_INFO_1A = PRINTER_INFO_1A*;
using PPRINTER_INFO_2A = PRINTER_INFO_2A*;
using PPRINTER_INFO_4A = PRINTER_INFO_4A*;

struct PRINTER_DEFAULTSA {
  LPSTR pDatatype;
  LPDEVMODEA pDevMode;
  DWORD DesiredAccess;
};
using LPPRINTER_DEFAULTSA = PRINTER_DEFAULTSA*;

constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_PRINT_CANCELLED = 63;
constexpr DWORD ERROR_INVALID_LEVEL = 124;

// Levels 1, 2 and 4. PRINTER_ENUM_LOCAL and/or PRINTER_ENUM_CONNECTIONS list
// every printer (PRINTER_ENUM_NAME with a null or empty name too); other
// flags list none. When `cbBuf` is too small: FALSE, ERROR_INSUFFICIENT_BUFFER
// and the size needed in *pcbNeeded (0 when there is no printer, with TRUE).
BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned);
#define EnumPrinters EnumPrintersA
// `*size` counts the terminating zero; too small: FALSE,
// ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size);
#define GetDefaultPrinter GetDefaultPrinterA
// For this process (the machine's printer settings are left alone); null or
// empty goes back to the machine's default (CUPS' default, else the first).
BOOL SetDefaultPrinterA(LPCSTR name);
#define SetDefaultPrinter SetDefaultPrinterA

// Printer handles (not kernel handles; close them with ClosePrinter).
BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults);
#define OpenPrinter OpenPrinterA
BOOL ClosePrinter(HANDLE printer);
// Levels 1, 2 and 4, sized as EnumPrintersA.
BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded);
#define GetPrinter GetPrinterA
// mode 0: the size of the printer's DEVMODEA. DM_OUT_BUFFER: the printer's
// default device mode, changed by the fields `in` sets (DM_IN_BUFFER), into
// `out`; returns IDOK (1), or a negative value on failure. DM_IN_PROMPT shows
// nothing here.
LONG DocumentPropertiesA(HWND window, HANDLE printer, LPSTR deviceName, LPDEVMODEA out, LPDEVMODEA in,
                         DWORD mode);
#define DocumentProperties DocumentPropertiesA

// ---- printer device contexts -------------------------------------------------------------

// A printer DC for `device` (a printer's name; `driver` "WINSPOOL" or null).
// `output` is a file for "Print to File" (see above). `mode` (may be null)
// chooses paper, orientation and copies. Null with ERROR_INVALID_PRINTER_NAME
// for an unknown printer. Deleted with DeleteDC. A "DISPLAY" device is not
// provided here.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
#define CreateDC CreateDCA
// The same device for asking only (capabilities, text metrics); StartDoc
// fails on it.
HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);
#define CreateIC CreateICA
// Changes paper or orientation outside a document; returns `hdc`, or null.
HDC ResetDCA(HDC hdc, const DEVMODEA* mode);
#define ResetDC ResetDCA

// ---- the spooler -----------------------------------------------------------------------------

// In-memory form (the original 32-bit record is 20 bytes). cbSize is not
// checked.
struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;   // null: "Document"
  LPCSTR lpszOutput;    // a file path (print to file), or null
  LPCSTR lpszDatatype;  // ignored
  DWORD fwType;         // ignored
};
using DOCINFO = DOCINFOA;
using LPDOCINFOA = DOCINFOA*;
using LPDOCINFO = DOCINFOA*;

constexpr int SP_ERROR = -1, SP_APPABORT = -2, SP_USERABORT = -3, SP_OUTOFDISK = -4, SP_OUTOFMEMORY = -5;

// Called by StartPage/EndPage with 0; returning FALSE aborts the document.
using ABORTPROC = BOOL (*)(HDC hdc, int error);

// A job id (> 0), or SP_ERROR (see above); a DC holds one document at a time.
int StartDocA(HDC hdc, const DOCINFOA* info);
#define StartDoc StartDocA
// Each returns a value > 0 on success, SP_ERROR (or another SP_ value) on
// failure. A page is started by StartPage and finished by EndPage; drawing
// outside a page draws on no page. EndDoc finishes an open page first.
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);

namespace vistrel::win32 {

// Printer names, exactly as the printer list shows them.
inline constexpr const char kPrintToFilePrinter[] = "Print to File";
inline constexpr const char kTestPrinter[] = "Vistrel Test Printer";
inline constexpr const char kPrintToFilePort[] = "FILE:";
inline constexpr const char kPrinterDriver[] = "WINSPOOL";

struct PrinterDescription {
  std::string name;
  std::string port;     // "FILE:", the CUPS device, or "TEST:"
  std::string driver;   // the driver name DEVNAMES carries
  std::string comment;  // CUPS' description / location text
  std::string location;
  bool isDefault = false;
  bool network = false;
  short paperSize = DMPAPER_A4;  // default paper (DMPAPER_A4 or DMPAPER_LETTER)
  int dpi = 600;                 // logical resolution (LOGPIXELSX = LOGPIXELSY)
  int marginPixels = 0;          // unprintable margin on each side, device pixels
};

// The printer list as EnumPrintersA gives it, the default marked.
std::vector<PrinterDescription> printers();
// Looks a printer up by name (case-insensitive).
bool findPrinter(const std::string& name, PrinterDescription& out);

// Whether CUPS is asked for printers. On by default unless the environment
// variable VISTREL_CUPS is "0" or "off"; a machine reset returns to that.
void setCupsEnabled(bool enabled);
bool cupsEnabled();

// Adds (or removes) the recording "Vistrel Test Printer" to the list; a
// machine reset removes it and its records.
void installTestPrinter(bool installed = true);

// The recording printer's text metrics, in device pixels, for a font whose
// cell height is h: every character advances h / 2, ascent = h * 4 / 5,
// descent = h - ascent. A font of height 0 has h = 16.
// Its page is A4 at 600 dpi (Letter when the DEVMODE asks), with a margin of
// 100 pixels.

// What the recording printer saw. Every call on a page is one line: the
// call's name and its arguments in device pixels of the printable area
// (after mapping), separated by single spaces, texts quoted:
//   TextOut x y "text"                      (the cell's top-left corner)
//   Line x0 y0 x1 y1 width #rrggbb          (one per MoveTo/LineTo segment and polyline side)
//   Rectangle l t r b width #pen fill       (fill: #rrggbb or none)
//   Polygon n x0 y0 ... width #pen fill
//   Ellipse l t r b width #pen fill
//   Fill l t r b #rrggbb                    (FillRect, PatBlt, FillRgn box)
//   Frame l t r b #rrggbb                   (FrameRect)
//   Image l t r b srcW srcH                 (BitBlt/StretchBlt/StretchDIBits/SetDIBitsToDevice)
//   Pixel x y #rrggbb
// Widths are in device pixels; #rrggbb is the colour; "none" no pen or no
// fill. Calls are recorded as made (clipping is not applied); calls outside a
// page and raster operations that need the paper's colour are not recorded.
struct PrintedPage {
  std::vector<std::string> calls;
};
struct PrintedJob {
  int jobId = 0;
  std::string printer;
  std::string document;
  std::string output;  // the DOCINFO output, or empty
  int copies = 1;
  short paperSize = DMPAPER_A4;
  short orientation = DMORIENT_PORTRAIT;
  std::vector<PrintedPage> pages;
  bool ended = false;    // EndDoc
  bool aborted = false;  // AbortDoc
};
// Every document the recording printer started since the last clear, in order.
std::vector<PrintedJob> testPrinterJobs();
void clearTestPrinterJobs();

}  // namespace vistrel::win32
