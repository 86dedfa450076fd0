// The file dialogs driven as a user drives them: keys typed into the name
// box, the overwrite question answered, the hook's notifications and
// requests, a child template.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commdlg_support.h"
#include "win32/commctrl.h"
#include "win32/commdlg.h"
#include "win32/dialog.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/resource.h"

namespace file_dialog_test {

namespace {

using commdlg_test::key;
using commdlg_test::nextStep;
using commdlg_test::runStep;
using commdlg_test::steps;
using commdlg_test::type;

// What the hook saw, and what it answers.
struct HookLog {
  std::vector<UINT> notifications;
  std::vector<std::string> folders;  // CDM_GETFOLDERPATH at each CDN_FOLDERCHANGE
  std::vector<std::string> paths;    // CDM_GETFILEPATH at each CDN_SELCHANGE / CDN_FILEOK
  int refuseFileOk = 0;              // how many CDN_FILEOK to refuse
  HWND child = nullptr;
  LPARAM initParam = 0;
  std::vector<std::pair<int, int>> sizes;  // WM_SIZE of the child
};
// Global because the hook is a plain function that cannot capture test state. The fixture's SetUp
// replaces the whole record, so a test sets refuseFileOk in its own body, after SetUp has run.
HookLog g_hook;

// Sends one of the CDM_ queries with the buffer size in wParam and the buffer in lParam. The
// buffer starts empty, so a query that writes nothing reads back as an empty string.
std::string ask(HWND dialog, UINT message) {
  char buffer[MAX_PATH] = "";
  SendMessageA(dialog, message, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// The hook is given the child window that the dialog creates for it, so the dialog itself is
// always reached through GetParent(child). Step messages are taken out first, because they are
// posted to this same window and belong to no case below.
UINT_PTR testHook(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  if (runStep(child, message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      g_hook.child = child;
      // For a file dialog this lParam points at the caller's OPENFILENAMEA; the first test
      // compares it with the address of ofn_.
      g_hook.initParam = lParam;
      return TRUE;
    case WM_SIZE:
      g_hook.sizes.emplace_back(LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
      g_hook.notifications.push_back(n->hdr.code);
      HWND dialog = GetParent(child);
      // Starts the chain of steps once the dialog is ready. The message is posted, not sent, so
      // the first step runs from the modal loop; after that runStep posts the next one itself
      // while the window lives.
      if (n->hdr.code == CDN_INITDONE) nextStep(child);
      // Asked while the notification is being handled, so the log holds the folder of that moment
      // and not a later one.
      if (n->hdr.code == CDN_FOLDERCHANGE) g_hook.folders.push_back(ask(dialog, CDM_GETFOLDERPATH));
      if (n->hdr.code == CDN_SELCHANGE || n->hdr.code == CDN_FILEOK)
        g_hook.paths.push_back(ask(dialog, CDM_GETFILEPATH));
      if (n->hdr.code == CDN_FILEOK && g_hook.refuseFileOk > 0) {
        --g_hook.refuseFileOk;
        // A dialog procedure's return value only says that the message was handled. The refusal
        // itself travels in DWLP_MSGRESULT, so both this line and the TRUE below are needed to
        // keep the dialog open.
        SetWindowLongPtrA(child, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

class CommdlgFileDialog : public commdlg_test::MappedDrive {
 protected:
  void SetUp() override {
    // The base goes first: it maps drive E: and resets the machine, and both the folder made below
    // and the current directory depend on that.
    MappedDrive::SetUp();
    g_hook = HookLog{};
    folder("clips");
    // An empty string here means the dialog opens with no name proposed, so the keys typed by a
    // step are the whole name.
    std::memset(file_, 0, sizeof file_);
    ofn_.lStructSize = sizeof ofn_;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    // Pairs of description and pattern, each ended by a null. The literal's own closing null
    // follows the last written one and gives the double null that ends the list.
    ofn_.lpstrFilter = "ClipCopy Self Player Files (*.exe)\0*.exe\0All Files (*.*)\0*.*\0";
    ofn_.lpstrDefExt = "exe";
    ofn_.lpstrInitialDir = "E:\\clips";
    // OFN_ENABLEHOOK is what makes the dialog call lpfnHook. Without it no step would ever be
    // posted and the modal call would wait for input that never comes.
    ofn_.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn_.lpfnHook = testHook;
    // A start outside E: lets a test tell whether the dialog moved the current directory or left
    // it alone.
    SetCurrentDirectoryA("C:\\");
  }
  std::string currentDirectory() {
    char buffer[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
  }
  // The dialog's name box (from inside a step).
  static HWND nameBox(HWND child) { return GetDlgItem(GetParent(child), cmb13); }

  OPENFILENAMEA ofn_{};
  char file_[MAX_PATH];
};

// The step types without setting the focus, so this also relies on the name box having the focus
// when the dialog opens.
TEST_F(CommdlgFileDialog, SaveTypedNameGetsDefaultExtensionAndMovesTheCurrentFolder) {
  steps().push_back([](HWND) {
    type("day1");
    key(VK_RETURN);
  });
  ASSERT_TRUE(GetSaveFileNameA(&ofn_)) << CommDlgExtendedError();
  EXPECT_STREQ(file_, "E:\\clips\\day1.exe");
  // Offsets count characters from the start of the path: "E:\clips\" takes 0 to 8, so the name
  // starts at 9; "day1." takes 9 to 13, so the extension starts at 14.
  EXPECT_EQ(ofn_.nFileOffset, 9);
  EXPECT_EQ(ofn_.nFileExtension, 14);
  // The filter index counts pairs from 1, so the *.exe pair is 1.
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  EXPECT_EQ(currentDirectory(), "E:\\clips");
  // The hook saw the dialog start in the initial folder, then the name.
  ASSERT_GE(g_hook.notifications.size(), 3u);
  EXPECT_EQ(g_hook.notifications[0], CDN_INITDONE);
  EXPECT_EQ(g_hook.notifications[1], CDN_FOLDERCHANGE);
  // Only the first two notifications and the last are pinned; others may come between them while
  // the name is typed.
  EXPECT_EQ(g_hook.notifications.back(), CDN_FILEOK);
  EXPECT_EQ(g_hook.folders.front(), "E:\\clips");
  EXPECT_EQ(g_hook.initParam, reinterpret_cast<LPARAM>(&ofn_));
}

TEST_F(CommdlgFileDialog, OverwriteQuestionNoKeepsTheDialogYesReplaces) {
  file("clips/day1.exe");
  vistrel::win32::clearMessageBoxes();
  int asked = 0;
  // The script captures the local counter by reference. The fixture's TearDown removes the script,
  // so it must not be invoked between the end of this body and that point.
  vistrel::win32::setMessageBoxScript(
      [&](const vistrel::win32::MessageBoxRecord&) { return ++asked == 1 ? IDNO : IDYES; });
  steps().push_back([](HWND) {
    type("day1");
    key(VK_RETURN);
  });
  steps().push_back([](HWND) { key(VK_RETURN); });  // the name is still there: ask again
  // Added to the fixture's flags, so the choice on E: leaves the current directory at C:\, which
  // the last check reads.
  ofn_.Flags |= OFN_NOCHANGEDIR;
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_STREQ(file_, "E:\\clips\\day1.exe");
  const auto boxes = vistrel::win32::messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  // The user typed "day1" but the question names "day1.exe", so the default extension is applied
  // before the file is looked up.
  EXPECT_EQ(boxes[0].text, "day1.exe already exists.\nDo you want to replace it?");
  EXPECT_EQ(boxes[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(currentDirectory(), "C:\\");  // OFN_NOCHANGEDIR
}

TEST_F(CommdlgFileDialog, HookRefusesOnceThenAccepts) {
  g_hook.refuseFileOk = 1;
  steps().push_back([](HWND) {
    type("a.avi");
    key(VK_RETURN);
  });
  steps().push_back([](HWND child) {
    // Selecting the old text first matters: after the refusal "a.avi" is still in the box, and
    // plain typing would add to it.
    commdlg_test::retype(nameBox(child), "b.avi");
    key(VK_RETURN);
  });
  ASSERT_TRUE(GetSaveFileNameA(&ofn_));
  EXPECT_STREQ(file_, "E:\\clips\\b.avi");  // a typed extension stays
  // Set because the typed "avi" differs from the "exe" in lpstrDefExt.
  EXPECT_TRUE(ofn_.Flags & OFN_EXTENSIONDIFFERENT);
  // The log also takes paths at CDN_SELCHANGE, so exact equality shows two CDN_FILEOK, the refused
  // one included, and no selection change.
  EXPECT_EQ(g_hook.paths, (std::vector<std::string>{"E:\\clips\\a.avi", "E:\\clips\\b.avi"}));
}

TEST_F(CommdlgFileDialog, CancelAndTooSmallABuffer) {
  steps().push_back([](HWND) { key(VK_ESCAPE); });
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  // Zero tells a cancel apart from a failure, since both return FALSE.
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  char small[6] = "";
  ofn_.lpstrFile = small;
  // Six bytes cannot hold the path but leave room for the two-byte length that the dialog writes
  // there instead.
  ofn_.nMaxFile = sizeof small;
  steps().push_back([](HWND) {
    type("longname");
    key(VK_RETURN);
  });
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  WORD needed = 0;
  // Copied out because a char array need not be aligned for a WORD. The length includes the null:
  // "E:\clips\longname.exe" is 21 characters, so 22 is expected.
  std::memcpy(&needed, small, sizeof needed);
  EXPECT_EQ(needed, std::strlen("E:\\clips\\longname.exe") + 1);
}

TEST_F(CommdlgFileDialog, OpenNeedsAnExistingFileAndFolderNamesNavigate) {
  file("clips/sub/take.exe");
  file("clips/readme.txt");
  vistrel::win32::clearMessageBoxes();
  // Replaces the fixture's flags instead of adding to them. The hook flag has to be repeated, as
  // the steps depend on it.
  ofn_.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_ENABLEHOOK;
  steps().push_back([](HWND) {
    type("missing");
    key(VK_RETURN);
  });
  steps().push_back([](HWND child) {
    commdlg_test::retype(nameBox(child), "sub");  // a folder: opens it
    key(VK_RETURN);
  });
  steps().push_back([](HWND child) {
    // Resolved against the folder the dialog is in now, so "take" becomes E:\clips\sub\take.exe
    // with the default extension.
    commdlg_test::retype(nameBox(child), "take");
    key(VK_RETURN);
  });
  ASSERT_TRUE(GetOpenFileNameA(&ofn_));
  EXPECT_STREQ(file_, "E:\\clips\\sub\\take.exe");
  const auto boxes = vistrel::win32::messageBoxes();
  // One box for "missing" and none for "sub": a folder name is followed, not reported as a file
  // that was not found.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("File not found"), std::string::npos);
  EXPECT_EQ(g_hook.folders, (std::vector<std::string>{"E:\\clips", "E:\\clips\\sub"}));
}

// The file list is a "SysListView32" whose input comes through the thread's
// queue: a message hook sees the keys and may change them.
HHOOK g_getMessageHook = nullptr;
// Filled by the hook below with the keys headed for the file list, and cleared at the start of the
// test that uses it.
std::vector<UINT> g_listKeys;
// For WH_GETMESSAGE, lParam points at the very MSG that the loop is about to receive, so a change
// made here is what the target window gets.
LRESULT listKeyHook(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == HC_ACTION && msg->message == WM_KEYDOWN) {
    char cls[32] = "";
    GetClassNameA(msg->hwnd, cls, sizeof cls);
    // Folds the class name to lower case so that its spelling does not matter: 'S' is 83 and
    // becomes 115, 's'. The nulls after the name stay as they are.
    for (char& c : cls) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (std::string(cls) == "syslistview32") {
      // Recorded before the swap, so the log shows Delete although the list receives Space.
      g_listKeys.push_back(static_cast<UINT>(msg->wParam));
      if (msg->wParam == VK_DELETE) msg->wParam = VK_SPACE;
    }
  }
  return CallNextHookEx(g_getMessageHook, code, wParam, lParam);
}

TEST_F(CommdlgFileDialog, FileListKeysPassTheThreadsMessageHooks) {
  // The one entry this test puts in E:\clips, so Down has no other item to land on.
  folder("clips/inner");
  g_listKeys.clear();
  g_getMessageHook = SetWindowsHookExA(WH_GETMESSAGE, listKeyHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_getMessageHook, nullptr);
  steps().push_back([](HWND child) {
    // The list view is not a direct child of the dialog: it sits inside the control lst2, hence
    // the two lookups.
    HWND list = GetDlgItem(GetDlgItem(GetParent(child), lst2), FILE_LIST_VIEW_ID);
    char cls[32] = "";
    GetClassNameA(list, cls, sizeof cls);
    EXPECT_STREQ(cls, "SysListView32");
    SetFocus(list);
    key(VK_DELETE);
    key(VK_DOWN);
  });
  steps().push_back([](HWND) { key(VK_RETURN); });  // Enter on the folder opens it
  steps().push_back([](HWND child) {
    // The focus was moved to the list earlier; without this the typed letters would go there and
    // not to the name box.
    SetFocus(nameBox(child));
    type("x");
    key(VK_RETURN);
  });
  // The result is kept so that the hook is removed before any ASSERT can leave the test early.
  const BOOL chosen = GetSaveFileNameA(&ofn_);
  UnhookWindowsHookEx(g_getMessageHook);
  ASSERT_TRUE(chosen);
  EXPECT_STREQ(file_, "E:\\clips\\inner\\x.exe");
  ASSERT_GE(g_listKeys.size(), 3u);
  EXPECT_EQ(g_listKeys[0], VK_DELETE);
}

TEST_F(CommdlgFileDialog, ChildTemplateSitsBelowTheStandardControls) {
  const std::string text =
      "dialog 6100\n"
      "  size 200 30\n"
      "  style WS_CHILD|DS_CONTROL|WS_CLIPSIBLINGS\n"
      "  control BUTTON 6102 \"Delete\" 5 5 50 14\n"
      "end\n";
  std::vector<vistrel::win32::res::Entry> entries{{5, 6100, "", {text.begin(), text.end()}}};
  const auto pack = vistrel::win32::res::writePack(entries);
  // The pack stays in scope until the resources are unregistered after the dialog has closed. Keep
  // that order, since the registration is given a pointer into it.
  vistrel::win32::res::registerProgramResources(pack.data(), pack.size());
  ofn_.Flags |= OFN_ENABLETEMPLATE;
  ofn_.lpTemplateName = MAKEINTRESOURCEA(6100);
  RECT cancel{}, extra{};
  // Both rectangles are read inside the step because the windows are gone once the call returns.
  // They are in screen coordinates, so controls with different parents can be compared.
  steps().push_back([&](HWND child) {
    GetWindowRect(GetDlgItem(GetParent(child), IDCANCEL), &cancel);
    GetWindowRect(GetDlgItem(child, 6102), &extra);
    key(VK_ESCAPE);
  });
  EXPECT_FALSE(GetSaveFileNameA(&ofn_));
  vistrel::win32::res::registerProgramResources(nullptr, 0);
  // A template that failed to load would also return FALSE; the zero shows that Escape ended the
  // dialog.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_GE(extra.top, cancel.bottom);  // below the standard controls
  EXPECT_FALSE(g_hook.sizes.empty());   // the child learnt its size
}

}  // namespace

}  // namespace file_dialog_test
