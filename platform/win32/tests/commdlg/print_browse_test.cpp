// The print dialog (the default printer taken silently, a printer chosen in
// the dialog, a check box the hook adds) and folder browsing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commdlg_support.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/files.h"
#include "win32/print.h"
#include "win32/shlobj.h"
#include "win32/system.h"

namespace print_browse_test {

namespace {

using commdlg_test::key;
using commdlg_test::nextStep;
using commdlg_test::runStep;
using commdlg_test::steps;

// Reads one string of a DEVNAMES block: 0 is the driver, 1 the device, 2 the port. The offsets
// count from the start of the block, and the text is copied into a std::string before the unlock
// because the pointer is only good while the block is locked.
std::string devNamesText(HGLOBAL names, int which) {
  const auto* block = static_cast<const char*>(GlobalLock(names));
  DEVNAMES header;
  std::memcpy(&header, block, sizeof header);
  const WORD offsets[] = {header.wDriverOffset, header.wDeviceOffset, header.wOutputOffset};
  std::string text = block + offsets[which];
  GlobalUnlock(names);
  return text;
}

class CommdlgPrint : public commdlg_test::MappedDrive {
 protected:
  void SetUp() override {
    MappedDrive::SetUp();
    // With CUPS off, the tests do not depend on the printers set up on the machine that runs them.
    vistrel::win32::setCupsEnabled(false);
    vistrel::win32::installTestPrinter(true);
    // A known default for each test; one test changes it to make the choice in the dialog a real
    // change.
    SetDefaultPrinterA(vistrel::win32::kPrintToFilePrinter);
    pd_.lStructSize = sizeof pd_;
  }
  // The caller owns the DC and both global blocks that the dialog returns. Each is checked first,
  // because a refused or cancelled dialog leaves them null. The base comes last, since it resets
  // the machine.
  void TearDown() override {
    if (pd_.hDC) DeleteDC(pd_.hDC);
    if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
    if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
    vistrel::win32::installTestPrinter(false);
    MappedDrive::TearDown();
  }
  // Zeroed so that no handles are passed in: PD_RETURNDEFAULT demands null blocks, and TearDown
  // frees whatever is not null.
  PRINTDLGA pd_{};
};

TEST_F(CommdlgPrint, ReturnDefaultTakesTheDefaultPrinterWithoutShowing) {
  pd_.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
  EXPECT_EQ(devNamesText(pd_.hDevNames, 1), vistrel::win32::kPrintToFilePrinter);
  EXPECT_EQ(devNamesText(pd_.hDevNames, 2), vistrel::win32::kPrintToFilePort);
  ASSERT_NE(pd_.hDevMode, nullptr);
  ASSERT_NE(pd_.hDC, nullptr);
  // 96 is the usual screen resolution, so a larger value shows that this is a printer's DC.
  EXPECT_GT(GetDeviceCaps(pd_.hDC, LOGPIXELSX), 96);

  // Blocks already given are refused, as the platform does.
  PRINTDLGA again = pd_;
  // The copy shares its two blocks with pd_, which stays their only owner. Clearing the DC leaves
  // the blocks as the reason for the refusal.
  again.hDC = nullptr;
  EXPECT_FALSE(PrintDlgA(&again));
  EXPECT_EQ(CommDlgExtendedError(), PDERR_RETDEFFAILURE);
}

TEST_F(CommdlgPrint, WrongSizeIsRefused) {
  // The size is checked before anything else is used, so the other fields can stay zero.
  pd_.lStructSize = 12;
  EXPECT_FALSE(PrintDlgA(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The hook adds a check box with id 1040 on the OK row (the system's own
// print-to-file box is hidden) and the user picks the print-to-file printer
// and three copies.
UINT_PTR addBoxHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  // Unlike the file dialog's hook, this one is given the print dialog itself, so controls are
  // looked up on it directly.
  if (runStep(dialog, message)) return TRUE;
  if (message != WM_INITDIALOG) return FALSE;
  RECT ok{};
  GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
  POINT p{ok.left, ok.top};
  // GetWindowRect answers in screen coordinates, but a child window is placed in its parent's
  // client coordinates.
  ScreenToClient(dialog, &p);
  // The width ends the box 20 pixels before the OK button: with OK at x = 200 it is 200 - 20 - 15
  // = 165, so the box spans 15 to 180. For a child window the menu argument carries the control
  // id.
  HWND box =
      CreateWindowExA(0, "BUTTON", "Picture only", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 15, p.y, p.x - 20 - 15,
                      ok.bottom - ok.top, dialog, reinterpret_cast<HMENU>(1040), nullptr, nullptr);
  EXPECT_NE(box, nullptr);
  // Posted while the dialog is still being set up, so the first step runs only when the modal loop
  // fetches messages.
  nextStep(dialog);
  return TRUE;
}

TEST_F(CommdlgPrint, ChosenPrinterCopiesAndTheHooksCheckBox) {
  // PD_USEDEVMODECOPIESANDCOLLATE moves the number of copies into the DEVMODE. That is why
  // dmCopies is expected to be 3 below while nCopies stays 1.
  pd_.Flags = PD_NOSELECTION | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC |
              PD_ENABLEPRINTHOOK;
  pd_.lpfnPrintHook = addBoxHook;
  SetDefaultPrinterA(vistrel::win32::kTestPrinter);
  bool checked = false;
  steps().push_back([&](HWND dialog) {
    HWND printers = GetDlgItem(dialog, cmb4);
    // A start index of -1 searches the list from its top; the exact form avoids a hit on a longer
    // name with the same beginning.
    const LRESULT index = SendMessageA(printers, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(vistrel::win32::kPrintToFilePrinter));
    // CB_SETCURSEL sends the dialog no selection-change notice, so the result depends on the
    // dialog reading the selection when OK is pressed.
    SendMessageA(printers, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SetDlgItemTextA(dialog, edt3, "3");
    // An automatic check box toggles itself on BM_CLICK, so the hook needs no code for it.
    SendDlgItemMessageA(dialog, 1040, BM_CLICK, 0, 0);
  });
  steps().push_back([&](HWND dialog) {
    // Read before Enter is pressed, because the box is destroyed together with the dialog.
    checked = IsDlgButtonChecked(dialog, 1040) == BST_CHECKED;
    key(VK_RETURN);
  });
  ASSERT_TRUE(PrintDlgA(&pd_)) << CommDlgExtendedError();
  EXPECT_TRUE(checked);
  EXPECT_EQ(devNamesText(pd_.hDevNames, 1), vistrel::win32::kPrintToFilePrinter);
  const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd_.hDevMode));
  EXPECT_EQ(mode->dmCopies, 3);
  GlobalUnlock(pd_.hDevMode);
  EXPECT_EQ(pd_.nCopies, 1);
  // Neither the box added by the hook nor the choice of the print-to-file printer may set the
  // dialog's own print-to-file flag.
  EXPECT_FALSE(pd_.Flags & PD_PRINTTOFILE);
  // The DC prints into the file given at StartDoc.
  ASSERT_NE(pd_.hDC, nullptr);
  const std::string out = root() + "/page.pdf";
  std::string windowsOut = "E:\\page.pdf";
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  // The document record only points at the text, so the string has to stay alive until StartDocA
  // has run.
  doc.lpszOutput = windowsOut.c_str();
  ASSERT_GT(StartDocA(pd_.hDC, &doc), 0);
  StartPage(pd_.hDC);
  TextOutA(pd_.hDC, 100, 100, "page", 4);
  EndPage(pd_.hDC);
  EndDoc(pd_.hDC);
  // Checked after EndDoc, which completes the job. The file is found on the host side of the
  // mapped drive, so the E: path was translated.
  EXPECT_TRUE(exists("page.pdf"));
}

TEST_F(CommdlgPrint, CancelGivesNoError) {
  pd_.Flags = PD_RETURNDC | PD_ENABLEPRINTHOOK;
  // The lambda captures nothing, which is what lets it convert to the plain function pointer that
  // the structure holds.
  pd_.lpfnPrintHook = [](HWND dialog, UINT message, WPARAM, LPARAM) -> UINT_PTR {
    if (runStep(dialog, message)) return TRUE;
    if (message == WM_INITDIALOG) nextStep(dialog);
    return FALSE;
  };
  steps().push_back([](HWND) { key(VK_ESCAPE); });
  EXPECT_FALSE(PrintDlgA(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // PD_RETURNDC was asked for, but a cancelled dialog must not hand out a DC that nobody would
  // know to delete.
  EXPECT_EQ(pd_.hDC, nullptr);
}

// ---- folder browsing ----------------------------------------------------------------

struct BrowseLog {
  // Set by the test before the call; the callback selects this folder as soon as the dialog is
  // ready.
  std::string start;
  // Paths in the order in which the dialog reported them, so the first is the start folder and the
  // last the final choice.
  std::vector<std::string> selections;
};

// The data argument is the lParam of BROWSEINFOA, through which the log reaches this plain
// function.
int browseCallback(HWND dialog, UINT message, LPARAM lParam, LPARAM data) {
  auto* log = reinterpret_cast<BrowseLog*>(data);
  if (message == BFFM_INITIALIZED) {
    // TRUE in wParam says that lParam is a path; with FALSE it would be taken for an id list.
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(log->start.c_str()));
    // Posted after the selection is set, so the steps find the list already showing the start
    // folder.
    nextStep(dialog);
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH] = "";
    // Here lParam is an id list. Items without a file system path are skipped and leave no entry
    // in the log.
    if (SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path)) {
      log->selections.push_back(path);
      SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
  }
  return 0;
}

class CommdlgBrowse : public commdlg_test::MappedDrive {};

TEST_F(CommdlgBrowse, StartsAtTheGivenFolderAndReturnsTheChosenOne) {
  folder("clips/day1");
  folder("clips/day2");
  BrowseLog log;
  log.start = "E:\\clips";
  char name[MAX_PATH] = "";
  BROWSEINFOA info{};
  info.pszDisplayName = name;
  info.lpszTitle = "Select folder";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = browseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&log);
  std::string status;
  steps().push_back([&](HWND dialog) {
    // Rows: "..", "day1", "day2": pick day2 with the keys.
    HWND list = nullptr;
    // The list is found by its class, as the test does not rely on a control id. Both spellings
    // are accepted because the comparison heeds case.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char cls[16] = "";
      GetClassNameA(c, cls, sizeof cls);
      if (std::string(cls) == "ListBox" || std::string(cls) == "LISTBOX") list = c;
    }
    // Inside a lambda a failed ASSERT leaves only the lambda, not the test.
    ASSERT_NE(list, nullptr);
    SetFocus(list);
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    // LB_SETCURSEL does not notify the parent, so the notice a real key press would cause is sent
    // by hand. Without it the dialog would not learn of row 2.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  });
  steps().push_back([](HWND) { key(VK_RETURN); });
  // Hand the steps to the dialog once it exists (it is made inside the call).
  vistrel::win32::setDialogMessageFilter([](MSG& msg) {
    // The browse callback gets only BFFM_ messages and never sees a posted step, so the filter
    // runs it. Returning true marks the message as dealt with; all others take their normal way.
    if (msg.message == commdlg_test::kStep) {
      runStep(msg.hwnd, msg.message);
      return true;
    }
    return false;
  });
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
  // Removed before the first ASSERT, so a failure cannot leave the filter in place for later
  // tests.
  vistrel::win32::setDialogMessageFilter(nullptr);
  ASSERT_NE(chosen, nullptr);
  char path[MAX_PATH] = "";
  ASSERT_TRUE(SHGetPathFromIDListA(chosen, path));
  // The caller owns the returned id list and frees it with the COM task allocator, after the path
  // has been read from it.
  CoTaskMemFree(chosen);
  EXPECT_STREQ(path, "E:\\clips\\day2");
  EXPECT_STREQ(name, "day2");
  ASSERT_GE(log.selections.size(), 2u);
  EXPECT_EQ(log.selections.front(), "E:\\clips");
  EXPECT_EQ(log.selections.back(), "E:\\clips\\day2");
}

TEST_F(CommdlgBrowse, DesktopFolderParsesPathsIntoIdLists) {
  folder("clips");
  IShellFolder* desktop = nullptr;
  ASSERT_EQ(SHGetDesktopFolder(&desktop), S_OK);
  // A writable array because ParseDisplayName takes a non-const string. The odd case and the
  // trailing backslash check that neither stops the folder from being found.
  char16_t text[] = u"e:\\CLIPS\\";
  PIDLIST_RELATIVE list = nullptr;
  // On entry this names the attributes asked about; on return it holds those that the item has.
  ULONG attributes = SFGAO_FOLDER;
  ASSERT_EQ(desktop->ParseDisplayName(nullptr, nullptr, text, nullptr, &list, &attributes), S_OK);
  EXPECT_EQ(attributes, SFGAO_FOLDER);
  char path[MAX_PATH] = "";
  ASSERT_TRUE(SHGetPathFromIDListA(list, path));
  EXPECT_STRCASEEQ(path, "E:\\clips");
  CoTaskMemFree(list);
  char16_t missing[] = u"E:\\nothing";
  EXPECT_LT(desktop->ParseDisplayName(nullptr, nullptr, missing, nullptr, &list, nullptr), 0);
  // The variable still held the pointer freed above, so null here shows that a failed parse clears
  // its output.
  EXPECT_EQ(list, nullptr);
  desktop->Release();

  SHFILEINFOA info{};
  // With SHGFI_SYSICONINDEX the return value is the handle of the system image list, and the
  // icon's index goes into info.iIcon. The list is shared, so the test does not destroy it.
  const DWORD_PTR images =
      SHGetFileInfoA("E:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_SMALLICON);
  ASSERT_NE(images, 0u);
  // The label comes from the line for drive E in the fixture's machine.ini, which also marks the
  // drive as removable.
  EXPECT_STREQ(info.szDisplayName, "CLIPS (E:)");
  EXPECT_EQ(info.iIcon, vistrel::win32::kImageRemovableDrive);
  // The system image list: the same shared list for any item, small icons.
  auto* imageList = reinterpret_cast<HIMAGELIST>(images);
  // An index is valid only below the count, so this makes sure that the list reaches as far as the
  // RAM drive image.
  EXPECT_GT(ImageList_GetImageCount(imageList), vistrel::win32::kImageRamDrive);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(imageList, &cx, &cy));
  EXPECT_EQ(cx, 16);
  // With SHGFI_USEFILEATTRIBUTES the name and the given attributes decide, so no file called
  // ".txt" has to exist.
  EXPECT_EQ(SHGetFileInfoA(".txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON),
            images);
  EXPECT_EQ(info.iIcon, vistrel::win32::kImageFile);
  // No drive Q: is mapped, and without the flag above the item has to exist, so the call fails
  // with 0.
  EXPECT_EQ(SHGetFileInfoA("Q:\\", 0, &info, sizeof info, SHGFI_DISPLAYNAME), 0u);
}

}  // namespace

}  // namespace print_browse_test
