// The text-in condition page: its fresh state, the link rule, reading the
// controls (column offsets as numbers) and a saved record loaded back.
#include <gtest/gtest.h>

#include "program_base/AppVersion.h"
#include "query/QueryTextInORNO.h"
#include "tests/support/resource_home.h"
#include "tests/support/test_home.h"
#include "win32/user.h"
#include "query/tests/page_host.h"

namespace textin_page_test {

namespace {

using Host = query_test::PageHost;

// Control ids run by row: texts from 2214, operators from 2219, values from 2224, and the four
// links from 2229, the first of which belongs to row 1.
class TextInPage : public ::testing::Test {
 protected:
  // The page is created as a child of this host, which also counts the change notices the page
  // sends.
  void SetUp() override {
    ASSERT_TRUE(host_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
  }
  // The page goes before its parent, and the last call clears whatever windows the thread still
  // has while home_ and res_ are alive.
  void TearDown() override {
    page_.DestroyWindow();
    host_.DestroyWindow();
    vistrel::win32::destroyThreadWindows();
  }
  CComboBox* List(int id) { return static_cast<CComboBox*>(page_.GetDlgItem(id)); }
  // SetCurSel does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is sent
  // by hand. Without it the link rule would not run.
  void Choose(int id, int index) {
    List(id)->SetCurSel(index);
    page_.SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(List(id)->m_hWnd));
  }
  // Declared ahead of the windows so that both are constructed first and destroyed last.
  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary res_;
  Host host_;
  CQueryTextInORNO page_;
};

}  // namespace

TEST_F(TextInPage, AFreshPageHasOneOpenRowAndTheLinksOpenTheOthers) {
  ASSERT_TRUE(page_.Create(CQueryTextInORNO::IDD, &host_));
  EXPECT_EQ(host_.changes, 1);  // the initial link rule
  EXPECT_EQ(List(2219)->GetCount(), 6);
  EXPECT_EQ(List(2229)->GetCount(), 3);
  for (int k = 1; k < 5; ++k) {
    EXPECT_FALSE(page_.GetDlgItem(2214 + k)->IsWindowEnabled()) << k;
    EXPECT_FALSE(page_.GetDlgItem(2219 + k)->IsWindowEnabled()) << k;
  }
  EXPECT_TRUE(page_.GetDlgItem(2214)->IsWindowEnabled());
  CString text;
  page_.GetDlgItemText(7065, text);
  EXPECT_EQ(text, "0");
  EXPECT_EQ(page_.IsDlgButtonChecked(2236), 0u);

  // Row 1 is still disabled here. Its text is set anyway, to show later that closing a row hides
  // nothing and erases nothing.
  page_.SetDlgItemText(2215, "kept");
  Choose(2229, 2);  // "or"
  EXPECT_TRUE(page_.GetDlgItem(2215)->IsWindowEnabled());
  EXPECT_TRUE(page_.GetDlgItem(2225)->IsWindowEnabled());
  Choose(2229, 0);
  EXPECT_FALSE(page_.GetDlgItem(2215)->IsWindowEnabled());
  page_.GetDlgItemText(2215, text);
  EXPECT_EQ(text, "kept");
  // One notice from creation, one from the text and two from the link choices make 4.
  EXPECT_EQ(host_.changes, 4);  // the typed text and both link choices
}

TEST_F(TextInPage, ReadingTakesTextsOperatorsLinksAndColumnNumbers) {
  ASSERT_TRUE(page_.Create(CQueryTextInORNO::IDD, &host_));
  page_.SetDlgItemText(2214, "TOTAL");
  // No notice is sent for this choice, so the value can reach m_conditions only when ReadControls
  // asks the list itself.
  List(2219)->SetCurSel(4);
  page_.SetDlgItemText(2224, "10.00");
  List(2229)->SetCurSel(1);
  page_.SetDlgItemText(2215, "CARD");
  struct Case {
    int id;
    const char* text;
    int32_t value;
  };
  // Control 7065 holds column[1], so the index is the id less 7064. Reading takes leading digits
  // and never goes below zero: "12abc" gives 12, while "-3" and an empty field give 0.
  const Case columns[] = {{7065, "-3", 0}, {7066, "12abc", 12}, {7067, "", 0}, {7068, "40", 40}};
  for (const Case& c : columns) page_.SetDlgItemText(c.id, c.text);
  page_.ReadControls();
  const TextInConditions& got = page_.m_conditions;
  EXPECT_EQ(got.text[0], "TOTAL");
  EXPECT_EQ(got.compareOp[0], 4);
  EXPECT_EQ(got.value[0], "10.00");
  EXPECT_EQ(got.link[0], 1);
  EXPECT_EQ(got.text[1], "CARD");
  for (const Case& c : columns) EXPECT_EQ(got.column[c.id - 7064], c.value) << c.text;

  // CheckDlgButton changes the mark without a click, so BN_CLICKED is sent for the page to take
  // the new state.
  page_.CheckDlgButton(2236, 1);
  page_.SendMessage(WM_COMMAND, MAKEWPARAM(2236, BN_CLICKED), 0);
  EXPECT_EQ(page_.m_conditions.allCameras, 1);
}

TEST_F(TextInPage, ASavedRecordLoadsBackWithItsFirstColumnAndPeriod) {
  ASSERT_TRUE(page_.Create(CQueryTextInORNO::IDD, &host_));
  // The edits begin at column[1]. Entry 0 can therefore survive only if saving and loading carry
  // it through m_conditions, which the 77 makes visible.
  page_.m_conditions.column[0] = 77;  // no control: kept as it is
  page_.SetDlgItemText(2214, "\xEC\x98\x81\xEC\x88\x98\xEC\xA6\x9D");  // Korean
  List(2219)->SetCurSel(0);
  page_.SetDlgItemText(7070, "5");
  page_.CheckDlgButton(2237, 1);
  TextInQueryRecord record;
  page_.BuildSaveRecord(3, record);
  EXPECT_EQ(record.period, 3);
  EXPECT_EQ(record.matchCase, 1);
  EXPECT_EQ(record.column[0], 77);
  // Control 7070 less 7064 is entry 6.
  EXPECT_EQ(record.column[6], 5);
  // The page leaves the name empty in the record it builds.
  EXPECT_EQ(record.name[0], '\0');

  CQueryTextInORNO other;
  ASSERT_TRUE(other.Create(CQueryTextInORNO::IDD, &host_));
  int period = 0;
  // Fills the controls and m_conditions from the record and hands its period back through the
  // pointer.
  other.ApplyLoaded(&record, &period);
  EXPECT_EQ(period, 3);
  CString text;
  other.GetDlgItemText(2214, text);
  EXPECT_EQ(text, "\xEC\x98\x81\xEC\x88\x98\xEC\xA6\x9D");
  other.GetDlgItemText(7070, text);
  EXPECT_EQ(text, "5");
  EXPECT_EQ(other.IsDlgButtonChecked(2237), 1u);
  EXPECT_EQ(other.m_conditions.column[0], 77);

  // A cancelled load shows the conditions last taken, not what was typed since.
  other.SetDlgItemText(2214, "typed");
  other.ApplyLoaded(nullptr, &period);
  other.GetDlgItemText(2214, text);
  EXPECT_EQ(text, "\xEC\x98\x81\xEC\x88\x98\xEC\xA6\x9D");
  other.DestroyWindow();
}

TEST_F(TextInPage, EditionsWithoutTheScheduledQueryHideItsButtons) {
  g_appVersion.m_bQ7Data = true;
  ASSERT_TRUE(page_.Create(CQueryTextInORNO::IDD, &host_));
  EXPECT_FALSE(page_.GetDlgItem(7073)->IsWindowVisible());
  EXPECT_FALSE(page_.GetDlgItem(7074)->IsWindowVisible());
}

}  // namespace textin_page_test
