// The print dialog: the printer list of the print layer, copies, page range
// and print to file; the chosen printer comes back as DEVMODE / DEVNAMES
// blocks and, when asked for, a printer DC.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commdlg_file_rules.h"
#include "commdlg_internal.h"
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/print.h"
#include "win32/system.h"

namespace w = vistrel::win32;
namespace cd = vistrel::win32::commdlg;

namespace {

constexpr int kPrinterBox = cmb4;
constexpr int kWhere = 0x0444;  // stc5: the printer's port or comment
constexpr int kCopies = edt3;
constexpr int kFromPage = 0x0480;   // edt1
constexpr int kToPage = 0x0481;     // edt2
constexpr int kAllPages = 0x0420;   // rad1
constexpr int kSelection = 0x0421;  // rad2
constexpr int kPageRange = 0x0422;  // rad3
constexpr int kPrintToFile = chx1;
constexpr int kMaxCopies = 9999;

struct Chosen {
  std::string printer;
  int copies = 1;
  bool toFile = false;
};

struct PrintDialog {
  PRINTDLGA* pd = nullptr;
  std::vector<w::PrinterDescription> printers;
  Chosen chosen;
  HWND dialog = nullptr;
};

// The DEVNAMES block's device name (empty when none is given).
std::string deviceOfNames(HGLOBAL names) {
  if (!names) return {};
  const auto* block = static_cast<const char*>(GlobalLock(names));
  if (!block) return {};
  DEVNAMES header;
  std::memcpy(&header, block, sizeof header);
  std::string device;
  if (header.wDeviceOffset >= sizeof(DEVNAMES) && header.wDeviceOffset < GlobalSize(names))
    device = block + header.wDeviceOffset;
  GlobalUnlock(names);
  return device;
}

bool printerDevMode(const std::string& printer, DEVMODEA& mode) {
  HANDLE handle = nullptr;
  std::string name = printer;
  if (!OpenPrinterA(name.data(), &handle, nullptr)) return false;
  std::memset(&mode, 0, sizeof mode);
  const LONG result = DocumentPropertiesA(nullptr, handle, name.data(), &mode, nullptr, DM_OUT_BUFFER);
  ClosePrinter(handle);
  return result == IDOK;
}

HGLOBAL newBlock(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GHND, size);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  std::memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}

HGLOBAL makeDevNames(const w::PrinterDescription& printer) {
  const std::string driver = w::kPrinterDriver;
  std::vector<char> bytes(sizeof(DEVNAMES));
  DEVNAMES header{};
  auto append = [&](const std::string& text) {
    const WORD offset = static_cast<WORD>(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back('\0');
    return offset;
  };
  header.wDriverOffset = append(driver);
  header.wDeviceOffset = append(printer.name);
  header.wOutputOffset = append(printer.port);
  header.wDefault = printer.isDefault ? DN_DEFAULTPRN : 0;
  std::memcpy(bytes.data(), &header, sizeof header);
  return newBlock(bytes.data(), bytes.size());
}

// Replaces the caller's blocks with the chosen printer's and makes the DC
// asked for. False with the extended error set.
bool finish(PRINTDLGA& pd, const w::PrinterDescription& printer, int copies) {
  DEVMODEA mode{};
  bool haveMode = false;
  // The caller's own device mode is kept when it is for this printer.
  if (pd.hDevMode) {
    if (const auto* given = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode))) {
      DEVMODEA copy{};
      std::memcpy(&copy, given, std::min<size_t>(sizeof copy, GlobalSize(pd.hDevMode)));
      GlobalUnlock(pd.hDevMode);
      const std::string named =
          pd.hDevNames
              ? deviceOfNames(pd.hDevNames)
              : std::string(reinterpret_cast<const char*>(copy.dmDeviceName),
                            strnlen(reinterpret_cast<const char*>(copy.dmDeviceName), sizeof copy.dmDeviceName));
      if (cd::equalNoCase(named, printer.name)) {
        mode = copy;
        haveMode = true;
      }
    }
  }
  if (!haveMode && !printerDevMode(printer.name, mode)) {
    cd::setExtendedError(PDERR_GETDEVMODEFAIL);
    return false;
  }
  mode.dmFields |= DM_COPIES;
  if (pd.Flags & PD_USEDEVMODECOPIESANDCOLLATE) {
    mode.dmCopies = static_cast<short>(copies);
    pd.nCopies = 1;
  } else {
    mode.dmCopies = 1;
    pd.nCopies = static_cast<WORD>(copies);
  }
  HGLOBAL newMode = newBlock(&mode, sizeof mode);
  HGLOBAL newNames = makeDevNames(printer);
  if (!newMode || !newNames) {
    if (newMode) GlobalFree(newMode);
    if (newNames) GlobalFree(newNames);
    cd::setExtendedError(CDERR_MEMALLOCFAILURE);
    return false;
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  pd.hDevMode = newMode;
  pd.hDevNames = newNames;
  pd.hDC = nullptr;
  if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd.hDC = (pd.Flags & PD_RETURNDC) ? CreateDCA(w::kPrinterDriver, printer.name.c_str(), nullptr, &mode)
                                      : CreateICA(w::kPrinterDriver, printer.name.c_str(), nullptr, &mode);
    if (!pd.hDC) {
      cd::setExtendedError(PDERR_CREATEICFAILURE);
      return false;
    }
  }
  return true;
}

int findPrinterIndex(const std::vector<w::PrinterDescription>& printers, const std::string& name) {
  for (size_t i = 0; i < printers.size(); ++i)
    if (cd::equalNoCase(printers[i].name, name)) return static_cast<int>(i);
  return -1;
}

int defaultIndex(const std::vector<w::PrinterDescription>& printers) {
  for (size_t i = 0; i < printers.size(); ++i)
    if (printers[i].isDefault) return static_cast<int>(i);
  return printers.empty() ? -1 : 0;
}

int initialCopies(const PRINTDLGA& pd) {
  int copies = pd.nCopies ? pd.nCopies : 1;
  if ((pd.Flags & PD_USEDEVMODECOPIESANDCOLLATE) && pd.hDevMode) {
    if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode))) {
      if (mode->dmCopies > 0) copies = mode->dmCopies;
      GlobalUnlock(pd.hDevMode);
    }
  }
  return std::clamp(copies, 1, kMaxCopies);
}

void showWhere(PrintDialog& d) {
  const LRESULT index = SendDlgItemMessageA(d.dialog, kPrinterBox, CB_GETCURSEL, 0, 0);
  std::string where;
  if (index >= 0 && static_cast<size_t>(index) < d.printers.size()) {
    const auto& p = d.printers[static_cast<size_t>(index)];
    where = p.location.empty() ? p.port : p.location;
  }
  SetDlgItemTextA(d.dialog, kWhere, where.c_str());
}

void initDialog(PrintDialog& d) {
  PRINTDLGA& pd = *d.pd;
  HWND box = GetDlgItem(d.dialog, kPrinterBox);
  for (const auto& p : d.printers) SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
  int current = findPrinterIndex(d.printers, deviceOfNames(pd.hDevNames));
  if (current < 0) current = defaultIndex(d.printers);
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
  showWhere(d);
  SetDlgItemInt(d.dialog, kCopies, static_cast<UINT>(initialCopies(pd)), FALSE);
  SendDlgItemMessageA(d.dialog, kCopies, EM_LIMITTEXT, 4, 0);
  if (pd.Flags & PD_HIDEPRINTTOFILE) {
    DestroyWindow(GetDlgItem(d.dialog, kPrintToFile));
  } else {
    CheckDlgButton(d.dialog, kPrintToFile, (pd.Flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    if (pd.Flags & PD_DISABLEPRINTTOFILE) EnableWindow(GetDlgItem(d.dialog, kPrintToFile), FALSE);
  }
  const bool pages = !(pd.Flags & PD_NOPAGENUMS);
  EnableWindow(GetDlgItem(d.dialog, kPageRange), pages);
  EnableWindow(GetDlgItem(d.dialog, kFromPage), pages);
  EnableWindow(GetDlgItem(d.dialog, kToPage), pages);
  EnableWindow(GetDlgItem(d.dialog, kSelection), !(pd.Flags & PD_NOSELECTION));
  if (pages) {
    SetDlgItemInt(d.dialog, kFromPage, pd.nFromPage, FALSE);
    SetDlgItemInt(d.dialog, kToPage, pd.nToPage, FALSE);
  }
  int range = kAllPages;
  if ((pd.Flags & PD_PAGENUMS) && pages) range = kPageRange;
  if ((pd.Flags & PD_SELECTION) && !(pd.Flags & PD_NOSELECTION)) range = kSelection;
  CheckRadioButton(d.dialog, kAllPages, kPageRange, range);
}

// Reads and checks the controls; false (with a message) keeps the dialog
// open.
bool readChoice(PrintDialog& d) {
  PRINTDLGA& pd = *d.pd;
  const LRESULT index = SendDlgItemMessageA(d.dialog, kPrinterBox, CB_GETCURSEL, 0, 0);
  if (index < 0 || static_cast<size_t>(index) >= d.printers.size()) {
    MessageBoxA(d.dialog, "Choose a printer.", "Print", MB_OK | MB_ICONWARNING);
    return false;
  }
  BOOL ok = FALSE;
  const UINT copies = GetDlgItemInt(d.dialog, kCopies, &ok, FALSE);
  if (!ok || copies < 1 || copies > kMaxCopies) {
    MessageBoxA(d.dialog, "Enter a number of copies between 1 and 9999.", "Print", MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(d.dialog, kCopies));
    return false;
  }
  DWORD flags = pd.Flags & ~(PD_PAGENUMS | PD_SELECTION | PD_PRINTTOFILE);
  if (IsDlgButtonChecked(d.dialog, kPageRange) == BST_CHECKED) {
    BOOL fromOk = FALSE, toOk = FALSE;
    const UINT from = GetDlgItemInt(d.dialog, kFromPage, &fromOk, FALSE);
    const UINT to = GetDlgItemInt(d.dialog, kToPage, &toOk, FALSE);
    const UINT low = pd.nMinPage, high = std::max<UINT>(pd.nMaxPage, pd.nMinPage);
    if (!fromOk || !toOk || from > to || from < low || to > high) {
      const std::string text =
          "Enter page numbers between " + std::to_string(low) + " and " + std::to_string(high) + ".";
      MessageBoxA(d.dialog, text.c_str(), "Print", MB_OK | MB_ICONWARNING);
      return false;
    }
    pd.nFromPage = static_cast<WORD>(from);
    pd.nToPage = static_cast<WORD>(to);
    flags |= PD_PAGENUMS;
  } else if (IsDlgButtonChecked(d.dialog, kSelection) == BST_CHECKED) {
    flags |= PD_SELECTION;
  }
  const bool toFile = IsWindow(GetDlgItem(d.dialog, kPrintToFile)) && !(pd.Flags & PD_HIDEPRINTTOFILE) &&
                      IsDlgButtonChecked(d.dialog, kPrintToFile) == BST_CHECKED;
  if (toFile) flags |= PD_PRINTTOFILE;
  pd.Flags = flags;
  d.chosen.printer = d.printers[static_cast<size_t>(index)].name;
  d.chosen.copies = static_cast<int>(copies);
  d.chosen.toFile = toFile;
  return true;
}

INT_PTR printDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  PrintDialog* d = reinterpret_cast<PrintDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<PrintDialog*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    d->dialog = dialog;
    initDialog(*d);
    INT_PTR focus = TRUE;
    if ((d->pd->Flags & PD_ENABLEPRINTHOOK) && d->pd->lpfnPrintHook)
      focus = static_cast<INT_PTR>(d->pd->lpfnPrintHook(dialog, message, wParam, reinterpret_cast<LPARAM>(d->pd)));
    return focus;
  }
  if (!d) return FALSE;
  if ((d->pd->Flags & PD_ENABLEPRINTHOOK) && d->pd->lpfnPrintHook) {
    if (d->pd->lpfnPrintHook(dialog, message, wParam, lParam)) return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDOK && code == BN_CLICKED) {
    if (readChoice(*d)) EndDialog(dialog, IDOK);
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(dialog, IDCANCEL);
  } else if (id == kPrinterBox && code == CBN_SELCHANGE) {
    showWhere(*d);
  } else if ((id == kFromPage || id == kToPage) && code == EN_CHANGE && GetFocus() == GetDlgItem(dialog, id)) {
    CheckRadioButton(dialog, kAllPages, kPageRange, kPageRange);
  } else {
    return FALSE;
  }
  return TRUE;
}

w::DialogTemplate printTemplate() {
  w::DialogTemplate t;
  t.caption = "Print";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.cx = 260;
  t.cy = 150;
  cd::addControl(t, "BUTTON", -1, "Printer", 7, 4, 246, 48, BS_GROUPBOX);
  cd::addControl(t, "STATIC", -1, "&Name:", 14, 19, 34, 8, SS_LEFT);
  cd::addControl(t, "COMBOBOX", kPrinterBox, "", 50, 17, 195, 100,
                 CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP);
  cd::addControl(t, "STATIC", -1, "Where:", 14, 36, 34, 8, SS_LEFT);
  cd::addControl(t, "STATIC", kWhere, "", 50, 36, 195, 8, SS_LEFT | SS_NOPREFIX);
  cd::addControl(t, "BUTTON", -1, "Print range", 7, 56, 130, 64, BS_GROUPBOX);
  cd::addControl(t, "BUTTON", kAllPages, "&All", 14, 69, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
  cd::addControl(t, "BUTTON", kPageRange, "Pa&ges", 14, 84, 38, 10, BS_AUTORADIOBUTTON);
  cd::addControl(t, "EDIT", kFromPage, "", 56, 83, 26, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP);
  cd::addControl(t, "STATIC", -1, "to", 86, 85, 10, 8, SS_CENTER);
  cd::addControl(t, "EDIT", kToPage, "", 100, 83, 26, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP);
  cd::addControl(t, "BUTTON", kSelection, "&Selection", 14, 100, 60, 10, BS_AUTORADIOBUTTON);
  cd::addControl(t, "BUTTON", -1, "Copies", 143, 56, 110, 64, BS_GROUPBOX);
  cd::addControl(t, "STATIC", -1, "Number of &copies:", 150, 71, 62, 8, SS_LEFT);
  cd::addControl(t, "EDIT", kCopies, "1", 214, 69, 30, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP);
  cd::addControl(t, "BUTTON", kPrintToFile, "Print to fi&le", 150, 100, 90, 10, BS_AUTOCHECKBOX | WS_TABSTOP);
  cd::addControl(t, "BUTTON", IDOK, "OK", 143, 128, 52, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
  cd::addControl(t, "BUTTON", IDCANCEL, "Cancel", 201, 128, 52, 14, BS_PUSHBUTTON | WS_TABSTOP);
  return t;
}

bool validSize(DWORD size) { return size == sizeof(PRINTDLGA) || size == PRINTDLG_SIZE_32BIT; }

}  // namespace

BOOL PrintDlgA(LPPRINTDLGA pd) {
  cd::setExtendedError(0);
  if (!pd) {
    cd::setExtendedError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (!validSize(pd->lStructSize)) {
    cd::setExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  std::vector<w::PrinterDescription> printers = w::printers();
  if (printers.empty()) {
    cd::setExtendedError(PDERR_NODEVICES);
    return FALSE;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    // The default printer, without showing anything; the caller's blocks
    // must be empty.
    if (pd->hDevMode || pd->hDevNames) {
      cd::setExtendedError(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    const int index = defaultIndex(printers);
    if (index < 0) {
      cd::setExtendedError(PDERR_NODEFAULTPRN);
      return FALSE;
    }
    return finish(*pd, printers[static_cast<size_t>(index)], initialCopies(*pd)) ? TRUE : FALSE;
  }
  if ((pd->Flags & PD_ENABLEPRINTHOOK) && !pd->lpfnPrintHook) {
    cd::setExtendedError(CDERR_NOHOOK);
    return FALSE;
  }
  PrintDialog d;
  d.pd = pd;
  d.printers = printers;
  const INT_PTR result =
      w::dialogBox(printTemplate(), nullptr, pd->hwndOwner, printDialogProc, reinterpret_cast<LPARAM>(&d));
  if (result != IDOK) {
    cd::setExtendedError(result == IDCANCEL ? 0 : CDERR_DIALOGFAILURE);
    return FALSE;
  }
  const int index = findPrinterIndex(printers, d.chosen.printer);
  return finish(*pd, printers[static_cast<size_t>(index)], d.chosen.copies) ? TRUE : FALSE;
}
