// The spooler's calls: printer enumeration and handles, device modes,
// printer DCs and the document and page cycle.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "print_device.h"
#include "win32/errors.h"

using vistrel::win32::PrinterDescription;
using namespace vistrel::win32::gdi;

namespace {

// ---- records packed into a caller's buffer ------------------------------------------

// Lays out records at the front of a buffer and their strings and device
// modes behind them; the first pass (no buffer) only counts.
class Packer {
 public:
  Packer(LPBYTE buffer, DWORD size, size_t recordBytes) : buffer_(buffer), size_(size), records_(recordBytes) {
    tail_ = records_;
  }
  LPSTR text(const std::string& s) {
    size_t at = tail_;
    tail_ += s.size() + 1;
    if (!buffer_) return nullptr;
    std::memcpy(buffer_ + at, s.c_str(), s.size() + 1);
    return reinterpret_cast<LPSTR>(buffer_ + at);
  }
  LPDEVMODEA devmode(const DEVMODEA& mode) {
    tail_ = (tail_ + 7) & ~size_t{7};
    size_t at = tail_;
    tail_ += sizeof(DEVMODEA);
    if (!buffer_) return nullptr;
    std::memcpy(buffer_ + at, &mode, sizeof mode);
    return reinterpret_cast<LPDEVMODEA>(buffer_ + at);
  }
  size_t needed() const { return tail_; }
  bool fits() const { return buffer_ && needed() <= size_; }

 private:
  LPBYTE buffer_;
  DWORD size_;
  size_t records_;
  size_t tail_;
};

DEVMODEA defaultMode(const PrinterDescription& p) {
  DEVMODEA m{};
  std::strncpy(reinterpret_cast<char*>(m.dmDeviceName), p.name.c_str(), sizeof m.dmDeviceName - 1);
  m.dmSpecVersion = DM_SPECVERSION;
  m.dmSize = sizeof(DEVMODEA);
  m.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_COLOR | DM_PRINTQUALITY |
               DM_YRESOLUTION;
  m.dmOrientation = DMORIENT_PORTRAIT;
  m.dmPaperSize = p.paperSize;
  m.dmCopies = 1;
  m.dmCollate = DMCOLLATE_TRUE;
  m.dmColor = DMCOLOR_COLOR;
  m.dmPrintQuality = static_cast<short>(p.dpi);
  m.dmYResolution = static_cast<short>(p.dpi);
  m.dmDuplex = DMDUP_SIMPLEX;
  return m;
}

// Copies the fields `in` says it sets onto `m`.
void mergeMode(DEVMODEA& m, const DEVMODEA& in) {
  DWORD f = in.dmFields;
  if ((f & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
    m.dmOrientation = in.dmOrientation;
  if ((f & DM_PAPERSIZE) && in.dmPaperSize > 0) m.dmPaperSize = in.dmPaperSize;
  if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) m.dmPaperLength = in.dmPaperLength, m.dmFields |= DM_PAPERLENGTH;
  if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) m.dmPaperWidth = in.dmPaperWidth, m.dmFields |= DM_PAPERWIDTH;
  if ((f & DM_COPIES) && in.dmCopies > 0) m.dmCopies = in.dmCopies;
  if (f & DM_COLLATE) m.dmCollate = in.dmCollate;
  if (f & DM_COLOR) m.dmColor = in.dmColor;
}

DWORD attributesOf(const PrinterDescription& p) {
  return (p.network ? PRINTER_ATTRIBUTE_NETWORK : PRINTER_ATTRIBUTE_LOCAL) |
         (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0) | PRINTER_ATTRIBUTE_QUEUED;
}

size_t recordSize(DWORD level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 2: return sizeof(PRINTER_INFO_2A);
    case 4: return sizeof(PRINTER_INFO_4A);
    default: return 0;
  }
}

// Fills (or, without a buffer, measures) the records of `list` at `level`.
BOOL packPrinters(const std::vector<PrinterDescription>& list, DWORD level, LPBYTE buffer, DWORD cbBuf,
                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  size_t rec = recordSize(level);
  if (!rec) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  if (pcReturned) *pcReturned = 0;
  auto pass = [&](LPBYTE into) {
    Packer pk(into, cbBuf, rec * list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const PrinterDescription& p = list[i];
      void* at = into ? into + i * rec : nullptr;
      if (level == 1) {
        PRINTER_INFO_1A r{};
        r.Flags = PRINTER_ENUM_ICON8;
        r.pDescription = pk.text(p.name + "," + p.driver + "," + p.comment);
        r.pName = pk.text(p.name);
        r.pComment = pk.text(p.comment);
        if (at) std::memcpy(at, &r, sizeof r);
      } else if (level == 2) {
        PRINTER_INFO_2A r{};
        r.pPrinterName = pk.text(p.name);
        r.pShareName = pk.text("");
        r.pPortName = pk.text(p.port);
        r.pDriverName = pk.text(p.driver);
        r.pComment = pk.text(p.comment);
        r.pLocation = pk.text(p.location);
        r.pDevMode = pk.devmode(defaultMode(p));
        r.pSepFile = pk.text("");
        r.pPrintProcessor = pk.text("winprint");
        r.pDatatype = pk.text("RAW");
        r.pParameters = pk.text("");
        r.Attributes = attributesOf(p);
        r.Priority = r.DefaultPriority = 1;
        if (at) std::memcpy(at, &r, sizeof r);
      } else {
        PRINTER_INFO_4A r{};
        r.pPrinterName = pk.text(p.name);
        r.Attributes = attributesOf(p);
        if (at) std::memcpy(at, &r, sizeof r);
      }
    }
    return pk.needed();
  };
  size_t needed = list.empty() ? 0 : pass(nullptr);
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(needed);
  if (needed > cbBuf || (needed > 0 && !buffer)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (needed) pass(buffer);
  if (pcReturned) *pcReturned = static_cast<DWORD>(list.size());
  return TRUE;
}

// ---- printer handles ------------------------------------------------------------------

struct PrinterHandle {
  std::string name;
  DEVMODEA mode;
};

std::mutex& handleMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::set<PrinterHandle*>& handles() {
  static auto* h = new std::set<PrinterHandle*>;
  return *h;
}

// The printer a handle names (copied, so the handle may go meanwhile).
bool printerOf(HANDLE h, PrinterDescription& out, DEVMODEA* mode = nullptr) {
  std::string name;
  {
    std::lock_guard lock(handleMutex());
    auto* p = static_cast<PrinterHandle*>(h);
    if (!handles().count(p)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    name = p->name;
    if (mode) *mode = p->mode;
  }
  if (!vistrel::win32::findPrinter(name, out)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return false;
  }
  return true;
}

// ---- printer DCs --------------------------------------------------------------------------

HDC createPrinterDC(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode, bool infoOnly) {
  (void)driver;  // "WINSPOOL", a driver name or null: the device decides
  PrinterDescription p;
  if (!device || !*device || !vistrel::win32::findPrinter(device, p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto dev = std::make_shared<PrintDevice>(p, mode, output ? output : "", infoOnly);
  return newPrinterDC(std::move(dev));
}

// Runs `f` on a printer DC's device with the DC locked.
template <class F>
int withDevice(HDC hdc, F f) {
  auto dc = findDC(hdc);
  if (!dc || !dc->device) {
    SetLastError(ERROR_INVALID_HANDLE);
    return SP_ERROR;
  }
  std::lock_guard lock(dc->mutex);
  return f(*dc->device);
}

}  // namespace

// ---- the printer list ------------------------------------------------------------------------

BOOL EnumPrintersA(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
                   LPDWORD pcReturned) {
  std::vector<PrinterDescription> list;
  bool unnamed = !name || !*name;
  if (((flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) != 0) ||
      ((flags & PRINTER_ENUM_NAME) && unnamed)) {
    list = vistrel::win32::printers();
  } else if (flags & PRINTER_ENUM_DEFAULT) {
    for (auto& p : vistrel::win32::printers())
      if (p.isDefault) list.push_back(p);
  }
  return packPrinters(list, level, buffer, cbBuf, pcbNeeded, pcReturned);
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  for (auto& p : vistrel::win32::printers())
    if (p.isDefault) name = p.name;
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

BOOL OpenPrinterA(LPSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSA defaults) {
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  PrinterDescription p;
  if (!name || !vistrel::win32::findPrinter(name, p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  auto* h = new PrinterHandle{p.name, defaultMode(p)};
  if (defaults && defaults->pDevMode) mergeMode(h->mode, *defaults->pDevMode);
  std::lock_guard lock(handleMutex());
  handles().insert(h);
  *printer = h;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  std::lock_guard lock(handleMutex());
  auto* p = static_cast<PrinterHandle*>(printer);
  if (!handles().erase(p)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete p;
  return TRUE;
}

BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded) {
  PrinterDescription p;
  if (!printerOf(printer, p)) return FALSE;
  return packPrinters({p}, level, buffer, cbBuf, pcbNeeded, nullptr);
}

LONG DocumentPropertiesA(HWND, HANDLE printer, LPSTR deviceName, LPDEVMODEA out, LPDEVMODEA in, DWORD mode) {
  PrinterDescription p;
  DEVMODEA current{};
  if (printer) {
    if (!printerOf(printer, p, &current)) return -1;
  } else if (!deviceName || !vistrel::win32::findPrinter(deviceName, p)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return -1;
  } else {
    current = defaultMode(p);
  }
  if (mode == 0) return static_cast<LONG>(sizeof(DEVMODEA));
  if ((mode & DM_IN_BUFFER) && in) mergeMode(current, *in);
  if (mode & DM_OUT_BUFFER) {
    if (!out) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return -1;
    }
    *out = current;
  }
  return IDOK;
}

// ---- printer DCs ---------------------------------------------------------------------------

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return createPrinterDC(driver, device, output, mode, false);
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return createPrinterDC(driver, device, output, mode, true);
}

HDC ResetDCA(HDC hdc, const DEVMODEA* mode) {
  int r = withDevice(hdc, [&](PrintDevice& d) {
    if (d.inDocument()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    d.reset(mode);
    return 1;
  });
  return r == 1 ? hdc : nullptr;
}

// ---- the spooler ----------------------------------------------------------------------------

int StartDocA(HDC hdc, const DOCINFOA* info) {
  return withDevice(hdc, [&](PrintDevice& d) { return d.startDoc(hdc, info); });
}
int StartPage(HDC hdc) {
  return withDevice(hdc, [&](PrintDevice& d) { return d.startPage(hdc); });
}
int EndPage(HDC hdc) {
  return withDevice(hdc, [&](PrintDevice& d) { return d.endPage(hdc); });
}
int EndDoc(HDC hdc) {
  return withDevice(hdc, [&](PrintDevice& d) { return d.endDoc(hdc); });
}
int AbortDoc(HDC hdc) {
  return withDevice(hdc, [](PrintDevice& d) { return d.abortDoc(); });
}
int SetAbortProc(HDC hdc, ABORTPROC proc) {
  return withDevice(hdc, [&](PrintDevice& d) {
    d.setAbortProc(proc);
    return 1;
  });
}
