// The printer list: CUPS destinations, "Print to File" and the test printer;
// the default printer; handing finished documents to CUPS.
#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

#include "print_device.h"
#include "win32/errors.h"
#include "win32/machine.h"

namespace vistrel::win32 {
namespace {

// Builds the printer list and answers lookups, default selection and PDF submission from it.
// printers() starts with what CUPS reports, adds the file printer and, when installed, the test
// printer, then settles which entry is the default; findPrinter() and SetDefaultPrinterA() both
// work from that list. The switches and the chosen default live in one PrinterState behind a
// plain, non-recursive mutex. Anything that leads to cupsEnabled() or printers() must therefore
// run before that mutex is taken, or the thread deadlocks.
constexpr int kDpi = 600;
constexpr int kCupsMargin = kDpi / 4;  // a quarter inch
// In pixels at kDpi: 100 / 600 is a sixth of an inch.
constexpr int kTestMargin = 100;

struct PrinterState {
  std::mutex mutex;
  std::optional<bool> cups;  // set by a test; else the environment decides
  bool testInstalled = false;
  // Empty means no choice was made, and printers() then falls back to the default CUPS reports.
  std::string chosenDefault;  // SetDefaultPrinterA
  bool hooked = false;
};

// Allocated once and never destroyed, so code still running during exit can use the mutex.
PrinterState& state() {
  static auto* s = new PrinterState;
  return *s;
}

// Registers the reset once; caller holds the state lock.
void hookReset(PrinterState& s) {
  if (s.hooked) return;
  s.hooked = true;
  onMachineReset([] {
    auto& st = state();
    {
      std::lock_guard lock(st.mutex);
      st.cups.reset();
      st.testInstalled = false;
      st.chosenDefault.clear();
    }
    clearTestPrinterJobs();
  });
}

// An unset variable, or a value other than the five spellings compared here, leaves CUPS enabled.
bool cupsFromEnvironment() {
  const char* v = std::getenv("VISTREL_CUPS");
  if (!v) return true;
  std::string s(v);
  return !(s == "0" || s == "off" || s == "OFF" || s == "no" || s == "false");
}

// The size check comes first because std::equal would otherwise read past the end of a shorter
// `b`. The casts matter too: std::tolower is undefined for negative char values.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Searches for a substring, so "na_letter_8.5x11in" gives DMPAPER_LETTER; a missing or
// unrecognised name gives A4.
short paperFromMedia(const char* media) {
  if (!media) return DMPAPER_A4;
  std::string m(media);
  std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::tolower(c); });
  if (m.find("letter") != std::string::npos) return DMPAPER_LETTER;
  if (m.find("legal") != std::string::npos) return DMPAPER_LEGAL;
  return DMPAPER_A4;
}

}  // namespace

void setCupsEnabled(bool enabled) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  hookReset(s);
  s.cups = enabled;
}

bool cupsEnabled() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  hookReset(s);
  return s.cups ? *s.cups : cupsFromEnvironment();
}

void installTestPrinter(bool installed) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  hookReset(s);
  s.testInstalled = installed;
}

std::vector<PrinterDescription> printers() {
  // Must stay outside the locked block below, since cupsPrinters() takes the state lock through
  // cupsEnabled().
  std::vector<PrinterDescription> list = gdi::cupsPrinters();
  PrinterDescription file;
  file.name = kPrintToFilePrinter;
  file.port = kPrintToFilePort;
  file.driver = "Vistrel PDF";
  file.comment = "Writes the document to a PDF file";
  file.paperSize = DMPAPER_A4;
  file.dpi = kDpi;
  list.push_back(file);
  bool test;
  std::string chosen;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    hookReset(s);
    test = s.testInstalled;
    chosen = s.chosenDefault;
  }
  if (test) {
    PrinterDescription t;
    t.name = kTestPrinter;
    t.port = "TEST:";
    t.driver = "Vistrel Test";
    t.comment = "Records what is printed";
    t.dpi = kDpi;
    t.marginPixels = kTestMargin;
    list.push_back(t);
  }
  // The chosen default when it is still listed, else CUPS' own, else the
  // first printer.
  auto isChosen = [&](const PrinterDescription& p) { return !chosen.empty() && sameName(p.name, chosen); };
  bool any = std::any_of(list.begin(), list.end(), isChosen);
  if (any) {
    // Writes the flag on every entry, so a default reported by CUPS is cleared when another
    // printer was chosen.
    for (auto& p : list) p.isDefault = isChosen(p);
  } else if (std::none_of(list.begin(), list.end(), [](const PrinterDescription& p) { return p.isDefault; })) {
    // front() is valid even without CUPS, because the file printer was added above.
    list.front().isDefault = true;
  }
  return list;
}

// Rebuilds the whole list on each call, CUPS query included. `out` is left untouched when nothing
// matches.
bool findPrinter(const std::string& name, PrinterDescription& out) {
  for (const auto& p : printers()) {
    if (sameName(p.name, name)) {
      out = p;
      return true;
    }
  }
  return false;
}

}  // namespace vistrel::win32

namespace vistrel::win32::gdi {

// Ids start at 1, and the atomic increment gives concurrent callers different ones.
int nextJobId() {
  static std::atomic<int> next{0};
  return ++next;
}

std::vector<PrinterDescription> cupsPrinters() {
  std::vector<PrinterDescription> list;
  if (!vistrel::win32::cupsEnabled()) return list;
  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) {
    const cups_dest_t& d = dests[i];
    PrinterDescription p;
    p.name = d.name;
    // An instance is listed as "name/instance"; cupsSubmit() cuts that suffix off again.
    if (d.instance) p.name += std::string("/") + d.instance;
    auto option = [&](const char* key) {
      // cupsGetOption() returns null for a missing option; turning it into an empty string lets
      // the fallbacks below test with empty().
      const char* v = cupsGetOption(key, d.num_options, d.options);
      return std::string(v ? v : "");
    };
    p.port = option("device-uri");
    if (p.port.empty()) p.port = "CUPS:" + std::string(d.name);
    p.driver = option("printer-make-and-model");
    if (p.driver.empty()) p.driver = "CUPS";
    p.comment = option("printer-info");
    p.location = option("printer-location");
    p.isDefault = d.is_default != 0;
    const char* type = cupsGetOption("printer-type", d.num_options, d.options);
    // The option is a decimal bit mask: "6" has the remote bit (2) set, so the printer counts as a
    // network one.
    p.network = type && (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_REMOTE) != 0;
    p.paperSize = paperFromMedia(cupsGetOption("media", d.num_options, d.options));
    p.dpi = kDpi;
    p.marginPixels = kCupsMargin;
    list.push_back(std::move(p));
  }
  // Frees the names and option values as well, which is why each entry above holds its own string
  // copies.
  cupsFreeDests(n, dests);
  return list;
}

int cupsSubmit(const std::string& destination, const std::string& pdfPath, const std::string& title, int copies) {
  std::string dest = destination;
  // cupsPrintFile() takes the bare queue name: "Office/draft" becomes "Office".
  if (auto slash = dest.find('/'); slash != std::string::npos) dest.resize(slash);
  int numOptions = 0;
  cups_option_t* options = nullptr;
  // A count of zero or less is sent as "1".
  std::string count = std::to_string(std::max(1, copies));
  // cupsAddOption() may reallocate the array and returns the new count, so both must be carried
  // into the next call.
  numOptions = cupsAddOption("copies", count.c_str(), numOptions, &options);
  numOptions = cupsAddOption("document-format", "application/pdf", numOptions, &options);
  int job = cupsPrintFile(dest.c_str(), pdfPath.c_str(), title.c_str(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  // CUPS reports failure as job 0; the caller gets that value along with the last error.
  if (job <= 0) SetLastError(ERROR_NOT_READY);
  return job;
}

}  // namespace vistrel::win32::gdi

// Null or an empty name clears the choice. Otherwise the printer must be listed now; if it
// disappears later, the stored name stays but printers() ignores it until it is listed again.
BOOL SetDefaultPrinterA(LPCSTR name) {
  std::string wanted = name ? name : "";
  if (!wanted.empty()) {
    vistrel::win32::PrinterDescription p;
    if (!vistrel::win32::findPrinter(wanted, p)) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    // Keeps the spelling from the list instead of the caller's.
    wanted = p.name;
  }
  auto& s = vistrel::win32::state();
  std::lock_guard lock(s.mutex);
  vistrel::win32::hookReset(s);
  s.chosenDefault = wanted;
  return TRUE;
}
