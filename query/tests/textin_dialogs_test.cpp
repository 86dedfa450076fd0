// The dialogs over the saved text-in queries, driven as a user drives them:
// the files they leave behind against hand-made bytes, and the ways out of
// each dialog.
#include <gtest/gtest.h>

#include <afx.h>
#include <afxcmn.h>
#include <afxfile.h>
#include <windows.h>

#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "program_base/AppVersion.h"
#include "query/ATQuerySetupDlg.h"
#include "query/QueryStrings.h"
#include "query/QueryTextInORNO.h"
#include "query/TextInQueryFiles.h"
#include "query/TextInQueryIODlg.h"
#include "query/TransactionQueryCriteriaDlg.h"
#include "query/tests/page_host.h"
#include "query/tests/query_file_bytes.h"
#include "tests/support/resource_home.h"
#include "tests/support/test_home.h"
#include "win32/profile.h"
#include "win32/user.h"

namespace textin_dialogs_test {

namespace {

using query_test::Bytes;
using query_test::Place;
using query_test::ReadAll;
using query_test::WriteAll;
// The value lies in the WM_APP range, which Windows leaves to applications, so no system message
// can be mistaken for a step.
constexpr UINT kStep = WM_APP + 93;

// Steps run one after the other inside whatever modal loop runs at the time
// (nested ones too): each is posted behind what the one before queued.
class Script : public CWnd {
 public:
  // Taken from the front. A running step may push another step to the front when it has to come
  // before the ones still waiting, as the rename step below does.
  std::deque<std::function<void()>> steps;
  // Fill steps first, then call this just before the call that runs the modal loop. The message
  // only waits in the queue here; the first step runs once that loop dispatches it. The window is
  // made on the first call and reused after that, so one Script can drive several dialogs in turn.
  void Start() {
    if (!m_hWnd) CreateEx(0, AfxRegisterWndClass(0), "script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    PostMessage(kStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM w, LPARAM l) override {
    if (message != kStep) return CWnd::WindowProc(message, w, l);
    // Every step posts a message for a successor, the last one included. That extra message finds
    // the queue empty and ends the chain here.
    if (steps.empty()) return 0;
    // The step is moved out and popped before it runs. It may itself push to the deque, or open a
    // nested loop that re-enters this method and takes the next step.
    auto s = std::move(steps.front());
    steps.pop_front();
    PostMessage(kStep);  // before the step: a step may run a modal loop of its own
    s();
    return 0;
  }
};

// Looks the dialog up by its caption each time. The steps are written before the dialog exists, so
// they can't capture its handle and must ask for it when they run.
HWND Window(UINT captionId) { return FindWindowA(nullptr, QueryString(captionId)); }
// Sends rather than posts, so the handler has finished when this returns. If the handler opens a
// modal dialog, the call does not return until that dialog has closed.
void Click(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// The second LVIS_SELECTED is the mask, so only the selection bit of that row changes.
void Select(HWND dialog, int listId, int row) {
  auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(dialog, listId)));
  list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}
// Copies the first column in display order. The copies outlive the dialog, so a test can compare
// them after DoModal has returned.
std::vector<std::string> Rows(HWND dialog, int listId) {
  auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(GetDlgItem(dialog, listId)));
  std::vector<std::string> rows;
  for (int i = 0; i < list->GetItemCount(); ++i) rows.emplace_back(list->GetItemText(i, 0).GetString());
  return rows;
}

// String ids of the captions that Window searches for. A dialog without a title can't be found
// this way.
constexpr UINT kIoTitle = 0x1b59, kCriteriaTitle = 0x1f41, kAtqTitle = 0x1f43;

class TextInDialogs : public ::testing::Test {
 protected:
  // The drive root becomes the current directory before a test touches the query files. A failed
  // ASSERT here makes gtest skip the test body. The recorded message boxes are emptied so that a
  // test sees only those it caused itself.
  void SetUp() override {
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    vistrel::win32::clearMessageBoxes();
  }
  // Runs even when a failed ASSERT has left the test body early, before the DestroyWindow calls at
  // its end.
  void TearDown() override {
    script_.DestroyWindow();
    vistrel::win32::destroyThreadWindows();
  }
  // Declared first and therefore destroyed last, after the resource library and the script window.
  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary res_;
  Script script_;
};

TEST_F(TextInDialogs, SaveQueryStoresThePageAndLoadOpensTheChosenRow) {
  query_test::PageHost host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
  CQueryTextInORNO page;
  ASSERT_TRUE(page.Create(CQueryTextInORNO::IDD, &host));
  page.SetDlgItemText(2214, "SALE");
  // Two saves under "b" then "a", left with Enter: the file is written.
  std::vector<std::string> shown;
  // One action per step, so control goes back to the dialog's message loop between them. The
  // lambdas look up the window only when they run, by which time SaveQuery has opened it.
  script_.steps = {
      [] { SetDlgItemTextA(Window(kIoTitle), CTextInQueryIODlg::kIdName, "b"); },
      [] { Click(Window(kIoTitle), CTextInQueryIODlg::kIdSave); },
      [] { SetDlgItemTextA(Window(kIoTitle), CTextInQueryIODlg::kIdName, "a"); },
      [] { Click(Window(kIoTitle), CTextInQueryIODlg::kIdSave); },
      [&] { shown = Rows(Window(kIoTitle), CTextInQueryIODlg::kIdList); },
      [] { Click(Window(kIoTitle), IDOK); },
  };
  // Must come before SaveQuery, which does not return until the last step has clicked OK.
  script_.Start();
  page.SaveQuery(1);
  // Saved as b then a but listed as a, b: the list is sorted by name, not by order of saving.
  EXPECT_EQ(shown, (std::vector<std::string>{"a", "b"}));
  // The whole file is compared, so the places after the first two must be zero throughout.
  Bytes expected(textin::kQueryFileBytes, 0);
  Place(expected, 0, "a", "SALE");
  Place(expected, 1, "b", "SALE");
  // An ASSERT, because the load cases below all start from this file.
  ASSERT_EQ(ReadAll(textin::kQueryFileName), expected);

  // Loading: the chosen row comes back; Enter with no row, or the close
  // button, keep what the page holds. Nothing is written.
  struct Case {
    const char* what;
    int row;  // -1: none selected
    int close;
    const char* text;
    // Period expected after the call: 1 is the one saved with the query, 7 the caller's own value
    // left untouched.
    int period;
  } cases[] = {{"open b with Enter", 1, IDOK, "SALE", 1},
               {"Enter with no row", -1, IDOK, "typed", 7},
               {"open button", 0, CTextInQueryIODlg::kIdOpen, "SALE", 1},
               {"close button", 0, IDCANCEL, "typed", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts back a text that differs from the stored one, so that a load which changed nothing can
    // be told from one that did.
    page.SetDlgItemText(2214, "typed");
    page.ReadControls();
    int period = 7;
    script_.steps = {[&] {
      // With row -1 nothing is selected, and OK then loads nothing.
      if (c.row >= 0) Select(Window(kIoTitle), CTextInQueryIODlg::kIdList, c.row);
      Click(Window(kIoTitle), c.close);
    }};
    script_.Start();
    page.LoadQuery(&period);
    CString text;
    page.GetDlgItemText(2214, text);
    EXPECT_EQ(std::string(text.GetString()), c.text);
    EXPECT_EQ(period, c.period);
    EXPECT_EQ(ReadAll(textin::kQueryFileName), expected);
  }
  // The page is a child of the host, so it is destroyed first.
  page.DestroyWindow();
  host.DestroyWindow();
}

TEST_F(TextInDialogs, EveryWayOutOfTheSaveDialogWritesItsChanges) {
  Bytes start(textin::kQueryFileBytes, 0);
  Place(start, 0, "a", "1");
  Place(start, 1, "b", "2");
  Place(start, 2, "c", "3");
  // Delete a, rename b to z (not re-sorted), save d: the save sorts.
  Bytes expected(textin::kQueryFileBytes, 0);
  // The list goes a, b, c; then b, c after the delete; z, c after the rename; and c, d, z once
  // saving d has sorted it. The texts move with their names, so z still holds "2".
  Place(expected, 0, "c", "3");
  Place(expected, 1, "d", "4");
  Place(expected, 2, "z", "2");
  TextInQueryRecord record{};
  record.period = 1;
  std::strcpy(record.text[0], "4");
  // WM_CLOSE is a message and not a button id, so the last step sends it directly. The UINT casts
  // give the three values the one type the braced list needs.
  for (UINT close : {UINT(IDOK), UINT(IDCANCEL), UINT(WM_CLOSE)}) {
    SCOPED_TRACE(close);
    // Each round rewrites the file, so it is put back to a, b, c before the next one.
    WriteAll(textin::kQueryFileName, start);
    std::vector<std::string> afterRename;
    script_.steps = {
        [] {
          Select(Window(kIoTitle), CTextInQueryIODlg::kIdList, 0);
          Click(Window(kIoTitle), CTextInQueryIODlg::kIdDelete);
        },
        [&] {
          // Row 0 is now b, because a was deleted in the step before.
          Select(Window(kIoTitle), CTextInQueryIODlg::kIdList, 0);
          // The rename's own dialog (no title) gets the new name.
          script_.steps.push_front([] {
            HWND edit = GetActiveWindow();
            SetDlgItemTextA(edit, 7012, "z");
            Click(edit, IDOK);
          });
          Click(Window(kIoTitle), CTextInQueryIODlg::kIdRename);
        },
        [&] { afterRename = Rows(Window(kIoTitle), CTextInQueryIODlg::kIdList); },
        [] { SetDlgItemTextA(Window(kIoTitle), CTextInQueryIODlg::kIdName, "d"); },
        [] { Click(Window(kIoTitle), CTextInQueryIODlg::kIdSave); },
        [close] {
          if (close == WM_CLOSE)
            SendMessageA(Window(kIoTitle), WM_CLOSE, 0, 0);
          else
            Click(Window(kIoTitle), static_cast<int>(close));
        },
    };
    script_.Start();
    CTextInQueryIODlg dialog;
    dialog.SetRecordToSave(record);
    dialog.DoModal();
    EXPECT_EQ(afterRename, (std::vector<std::string>{"z", "c"}));
    EXPECT_EQ(ReadAll(textin::kQueryFileName), expected);
  }
}

TEST_F(TextInDialogs, CriteriaDialogWritesTheListByteExact) {
  // 255 is the first length that no longer fits the one-byte prefix of a stored string, so this
  // name exercises the longer form.
  const std::string n255(255, 'k');
  Bytes book(textin::kQueryFileBytes, 0);
  Place(book, 0, "a", "1");
  Place(book, 1, "b", "2");
  Place(book, 2, n255, "3");
  WriteAll(textin::kQueryFileName, book);
  // "gone" names no stored query: it is dropped.
  WriteAll(textin::kCriteriaFileName, {3, 0, 0, 0, 1, 'a', 4, 'g', 'o', 'n', 'e', 1, 'a'});
  std::vector<std::string> queries, criteria;
  script_.steps = {
      [&] {
        HWND d = Window(kCriteriaTitle);
        queries = Rows(d, CTransactionQueryCriteriaDlg::kIdQueries);
        criteria = Rows(d, CTransactionQueryCriteriaDlg::kIdCriteria);
        // Row 2 is the 255-character name. Adding it to a, a and then removing row 0 leaves a and
        // the long name.
        Select(d, CTransactionQueryCriteriaDlg::kIdQueries, 2);
        Click(d, CTransactionQueryCriteriaDlg::kIdAdd);
        Select(d, CTransactionQueryCriteriaDlg::kIdCriteria, 0);
        Click(d, CTransactionQueryCriteriaDlg::kIdRemove);
        Click(d, IDOK);
      },
  };
  script_.Start();
  CTransactionQueryCriteriaDlg dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(queries, (std::vector<std::string>{"a", "b", n255}));
  EXPECT_EQ(criteria, (std::vector<std::string>{"a", "a"}));
  // Count 2 in four bytes, low byte first; then length 1 and 'a'; then the marker 0xFF followed by
  // the two-byte length 0x00FF, which is 255.
  Bytes expected = {2, 0, 0, 0, 1, 'a', 0xFF, 0xFF, 0x00};
  expected.insert(expected.end(), n255.begin(), n255.end());
  EXPECT_EQ(ReadAll(textin::kCriteriaFileName), expected);
  // Dropping the unknown name "gone" is not reported to the user as damage.
  EXPECT_TRUE(vistrel::win32::messageBoxes().empty());

  // Cancel writes nothing.
  script_.steps = {[] {
    HWND d = Window(kCriteriaTitle);
    Select(d, CTransactionQueryCriteriaDlg::kIdCriteria, 0);
    Click(d, CTransactionQueryCriteriaDlg::kIdRemove);
    Click(d, IDCANCEL);
  }};
  script_.Start();
  CTransactionQueryCriteriaDlg cancelled;
  cancelled.DoModal();
  EXPECT_EQ(ReadAll(textin::kCriteriaFileName), expected);
}

TEST_F(TextInDialogs, CriteriaDialogKeepsWhatADamagedFileHeldAndStopsAtAHundred) {
  Bytes book(textin::kQueryFileBytes, 0);
  Place(book, 0, "a", "1");
  Place(book, 1, "b", "2");
  WriteAll(textin::kQueryFileName, book);
  Bytes hundred = {100, 0, 0, 0};
  // Each name takes two bytes, a length of 1 and the letter, so the file is 4 + 200 = 204 bytes
  // long.
  for (int i = 0; i < 100; ++i) hundred.insert(hundred.end(), {1, 'a'});
  struct Case {
    const char* what;
    Bytes file;
    size_t rows;      // criteria shown
    bool told;        // the dialog says the file was damaged
    // For the cut file, a and b survive and the added b makes 3. With a hundred names the add
    // changes nothing, so 100 are written.
    size_t written;   // names OK writes after one add
  } cases[] = {
      {"cut inside a name", {3, 0, 0, 0, 1, 'a', 1, 'b', 5, 'a'}, 2, true, 3},
      {"a hundred names: the add is refused", hundred, 100, false, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vistrel::win32::clearMessageBoxes();
    WriteAll(textin::kCriteriaFileName, c.file);
    // Taken before the dialog runs, since the check below looks for a rise in the count and not
    // for a fixed number.
    const int beeps = vistrel::win32::messageBeeps();
    size_t rows = 0;
    script_.steps = {[&] {
      HWND d = Window(kCriteriaTitle);
      rows = Rows(d, CTransactionQueryCriteriaDlg::kIdCriteria).size();
      Select(d, CTransactionQueryCriteriaDlg::kIdQueries, 1);
      Click(d, CTransactionQueryCriteriaDlg::kIdAdd);
      Click(d, IDOK);
    }};
    script_.Start();
    CTransactionQueryCriteriaDlg dialog;
    dialog.DoModal();
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(!vistrel::win32::messageBoxes().empty(), c.told);
    const Bytes written = ReadAll(textin::kCriteriaFileName);
    // Guards the indexing of the count bytes that follows.
    ASSERT_GE(written.size(), 4u);
    // Only the low two bytes of the count are joined, which is enough for values up to 100.
    EXPECT_EQ(written[0] | written[1] << 8, static_cast<int>(c.written));
    if (c.written == 100) {
      EXPECT_GT(vistrel::win32::messageBeeps(), beeps);
      EXPECT_EQ(written, hundred);
    }
  }
}

TEST_F(TextInDialogs, ScheduledQuerySetupStoresTheTimeOfDayAndTheTexts) {
  const std::string ssc = "C:\\Vistrel.ssc";
  WritePrivateProfileStringA("ATQ", "String", "cash", ssc.c_str());
  int64_t activation = -1;
  bool use = false;
  CString keyword, position;
  // The link holds pointers to these locals and to the path's characters, so they must all outlive
  // both dialogs.
  AtqSettingsLink link{ssc.c_str(), &activation, &use, &keyword, &position};
  CString shownKeyword;
  script_.steps = {[&] {
    HWND d = Window(kAtqTitle);
    char text[64] = {};
    GetDlgItemTextA(d, CATQuerySetupDlg::kIdKeyword, text, sizeof text);
    shownKeyword = text;
    CheckDlgButton(d, CATQuerySetupDlg::kIdUse, BST_CHECKED);
    SetDlgItemTextA(d, CATQuerySetupDlg::kIdPosition, "12");
    // The date is set only to show that it is dropped: the expected value below carries the same
    // 07:30 on another day.
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 6;
    st.wDay = 15;
    st.wHour = 7;
    st.wMinute = 30;
    static_cast<CDateTimeCtrl*>(CWnd::FromHandle(GetDlgItem(d, CATQuerySetupDlg::kIdTime)))->SetTime(&st);
    Click(d, IDOK);
  }};
  script_.Start();
  CATQuerySetupDlg dialog(link);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shownKeyword, "cash");  // read from the file
  // 07:30 local time on 1 January 2000: tm_year counts from 1900 and tm_mon stays 0. With tm_isdst
  // at -1, mktime works out daylight saving itself.
  std::tm day{};
  day.tm_year = 100;
  day.tm_mday = 1;
  day.tm_hour = 7;
  day.tm_min = 30;
  day.tm_isdst = -1;
  const int64_t want = static_cast<int64_t>(std::mktime(&day));
  EXPECT_EQ(activation, want);
  EXPECT_TRUE(use);
  EXPECT_EQ(keyword, "cash");
  EXPECT_EQ(position, "12");
  char text[64] = {};
  GetPrivateProfileStringA("ATQ", "Activation Time", "", text, sizeof text, ssc.c_str());
  EXPECT_EQ(std::string(text), std::to_string(want));
  // The default of -1 differs from both 0 and 1, so a key that was never written fails the check.
  EXPECT_EQ(GetPrivateProfileIntA("ATQ", "Use ATQ", -1, ssc.c_str()), 1u);
  GetPrivateProfileStringA("ATQ", "Position", "", text, sizeof text, ssc.c_str());
  EXPECT_EQ(std::string(text), "12");

  // Cancel stores nothing.
  activation = 5;
  script_.steps = {[] {
    HWND d = Window(kAtqTitle);
    CheckDlgButton(d, CATQuerySetupDlg::kIdUse, BST_UNCHECKED);
    Click(d, IDCANCEL);
  }};
  script_.Start();
  CATQuerySetupDlg cancelled(link);
  cancelled.DoModal();
  EXPECT_EQ(activation, 5);
  // The box was unchecked before Cancel, so a 1 here shows that the change was thrown away.
  EXPECT_EQ(GetPrivateProfileIntA("ATQ", "Use ATQ", -1, ssc.c_str()), 1u);
}

}  // namespace

}  // namespace textin_dialogs_test
