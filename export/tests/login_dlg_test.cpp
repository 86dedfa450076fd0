// The login dialog run by injected input: the remembered ids it lists, what
// OK makes of them, and the texts handed to the on-screen keyboards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CORNO_Keyboard.h"
#include "program_base/AppVersion.h"
#include "program_base/SearchSetup.h"
#include "export/LoginDlg.h"
#include "resource_home.h"
#include "scripted_dialog.h"
#include "test_home.h"

namespace login_dlg_test {

namespace {

using vistrel::test::ScriptedRun;

// Reads at most 255 characters and the terminator; GetWindowTextA cuts longer text, so compare
// only texts shorter than that.
std::string Text(HWND h) {
  char t[256] = {};
  GetWindowTextA(h, t, sizeof t);
  return t;
}

// Gives the entries in the order the list shows them. An error count of -1 ends the loop at once
// and yields an empty list, just as a list with no entries does.
std::vector<std::string> ListedIds(HWND dlg) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendDlgItemMessageA(dlg, CLoginDlg::kIdUserId, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    // CB_GETLBTEXT takes no buffer length, so an id used in these tests must stay under 128
    // characters.
    char t[128] = {};
    SendDlgItemMessageA(dlg, CLoginDlg::kIdUserId, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(t));
    out.push_back(t);
  }
  return out;
}

// Drops the empty slots only from the end, so an empty id between others keeps its place: A, "", B
// and thirteen empty slots give three entries. With all slots empty the result is empty.
std::vector<std::string> Remembered(const CSearchSetup& s) {
  std::vector<std::string> out;
  for (const CString& id : s.UserID) out.push_back(id.GetString());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// Writes all 16 slots, so those past the given ids become empty and nothing of an earlier state
// stays. Ids beyond the sixteenth are ignored.
void SetRemembered(CSearchSetup& s, const std::vector<std::string>& ids) {
  for (int i = 0; i < 16; ++i) s.UserID[i] = i < static_cast<int>(ids.size()) ? ids[i].c_str() : "";
}

}  // namespace

TEST(LoginDialog, ShowsCaptionPresetAndRememberedIdsAndHandsBackWhatWasTyped) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  struct Case {
    const char* what;
    bool oem;
    const char* preset;
    // The slots as stored against the entries expected in the list: empty slots are skipped, and a
    // preset comes first without being repeated further down.
    std::vector<std::string> remembered, listed;
    std::string field;
  } const cases[] = {
      {"no preset", false, "", {"A", "", "B"}, {"A", "B"}, "A"},
      {"preset equal to entry 3 listed once, first", false, "D", {"A", "B", "C", "D", "E"}, {"D", "A", "B", "C", "E"}, "D"},
      {"new preset first", false, "N", {"A", "B"}, {"N", "A", "B"}, "N"},
      {"edition without the list", true, "", {"A", "B"}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is global, so each case sets it, or it would carry over from the case before.
    g_appVersion.m_bOem1009or1023 = c.oem;
    CSearchSetup setup;
    SetRemembered(setup, c.remembered);
    ScriptedRun<CLoginDlg> dlg(nullptr);
    dlg.m_pSetup = &setup;
    dlg.m_strCaption = "192.0.2.7";
    dlg.m_strUserId = c.preset;
    std::vector<std::string> listed;
    std::string caption, title, field, passwordStyle;
    bool hidden = false;
    // Runs while DoModal is looping. What the dialog shows at opening has to be read before the
    // typing below, which overwrites the preset in the field.
    dlg.steps.push_back([&](auto& d) {
      title = Text(d.m_hWnd);
      caption = Text(d.GetDlgItem(CLoginDlg::kIdCaption)->m_hWnd);
      listed = ListedIds(d.m_hWnd);
      field = Text(d.GetDlgItem(CLoginDlg::kIdUserId)->m_hWnd);
      hidden = (GetWindowLongA(d.GetDlgItem(CLoginDlg::kIdPassword)->m_hWnd, GWL_STYLE) & ES_PASSWORD) != 0;
      d.SetDlgItemText(CLoginDlg::kIdUserId, "operator");
      d.SetDlgItemText(CLoginDlg::kIdPassword, "a secret password longer than 16");
      vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(title, "Login");
    EXPECT_EQ(caption, "192.0.2.7");
    EXPECT_EQ(listed, c.listed);
    // In the edition without the list only the empty list is checked, not what the field shows at
    // opening.
    if (!c.oem) {
      EXPECT_EQ(field, c.field);
    }
    EXPECT_TRUE(hidden);
    // Typed directly, nothing is cut or changed.
    EXPECT_STREQ(dlg.m_strUserId.GetString(), "operator");
    EXPECT_STREQ(dlg.m_strPassword.GetString(), "a secret password longer than 16");
    // Also the edition without the list records the id.
    EXPECT_EQ(Remembered(setup).front(), "operator");
  }
}

TEST(LoginDialog, OkMovesTheIdToTheFrontOfTheRememberedIds) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  std::vector<std::string> full;
  for (int i = 0; i < 16; ++i) full.push_back("id" + std::to_string(i));
  std::vector<std::string> shifted{"D"};
  // The full list is id0 to id15. With D in front and the last element left out, the expected
  // result is D, id0 to id14, again 16 entries.
  shifted.insert(shifted.end(), full.begin(), full.end() - 1);
  struct Case {
    const char* what;
    std::vector<std::string> before;
    const char* typed;
    std::vector<std::string> after;
  } const cases[] = {
      {"used before", {"A", "B", "C"}, "C", {"C", "A", "B"}},
      {"already first", {"A", "B", "C"}, "A", {"A", "B", "C"}},
      {"new id, list not full", {"A", "B"}, "D", {"D", "A", "B"}},
      {"new id, list full: the oldest is dropped", full, "D", shifted},
      {"an empty id takes the front", {"A", "B"}, "", {"", "A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSearchSetup setup;
    SetRemembered(setup, c.before);
    ScriptedRun<CLoginDlg> dlg(nullptr);
    dlg.m_pSetup = &setup;
    dlg.steps.push_back([&](auto& d) {
      d.SetDlgItemText(CLoginDlg::kIdUserId, c.typed);
      vistrel::test::clickCentre(d.GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::string> got;
    for (int i = 0; i < static_cast<int>(c.after.size()); ++i) got.push_back(setup.UserID[i].GetString());
    EXPECT_EQ(got, c.after);
    // Slots past the expected ids must be empty, which catches an id copied to the front but left
    // in its old place: C, A, B, C would fail at slot 3. For the full list this loop has nothing
    // to check.
    for (int i = static_cast<int>(c.after.size()); i < 16; ++i) EXPECT_TRUE(setup.UserID[i].IsEmpty());
  }
}

TEST(LoginDialog, CancelLeavesTheRememberedIds) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  CSearchSetup setup;
  SetRemembered(setup, {"A", "B"});
  ScriptedRun<CLoginDlg> dlg(nullptr);
  dlg.m_pSetup = &setup;
  dlg.steps.push_back([&](auto& d) {
    // B is remembered in second place, so OK would have turned the order into B, A; an unchanged
    // order shows that cancelling skips the move.
    d.SetDlgItemText(CLoginDlg::kIdUserId, "B");
    vistrel::test::clickCentre(d.GetDlgItem(IDCANCEL)->m_hWnd);
  });
  ASSERT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(Remembered(setup), (std::vector<std::string>{"A", "B"}));
}

// Three steps take turns: the first types and opens the keyboard, the second answers it, the third
// reads the field and closes the login dialog. Each field goes through this twice, once with OK
// and once with Cancel.
TEST(LoginDialog, KeyboardsGetTheFieldCutToTheirLimitAndGiveBackOnlyOnOk) {
  vistrel::test::TempHome home;
  vistrel::test::ResourceLibrary res;
  struct Case {
    const char* what;
    int button, field;
    std::string typed;
    // The most characters the keyboard is handed: 60 typed for the user id arrive as 50, and 20
    // for the password as 16.
    size_t limit;
    bool hidden;
  } const cases[] = {
      {"user id", CLoginDlg::kIdUserIdKeyboard, CLoginDlg::kIdUserId, std::string(60, 'u'), 50, false},
      {"password", CLoginDlg::kIdPasswordKeyboard, CLoginDlg::kIdPassword, std::string(20, 'p'), 16, true},
  };
  for (const Case& c : cases) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (accept ? " accepted" : " cancelled"));
      CSearchSetup setup;
      ScriptedRun<CLoginDlg> dlg(nullptr);
      dlg.m_pSetup = &setup;
      std::string shown, afterKeyboard;
      bool keyboardOpen = false, masked = false;
      dlg.steps.push_back([&](auto& d) {
        d.SetDlgItemText(c.field, c.typed.c_str());
        // Posted, not sent: the keyboard's modal loop would otherwise run inside this step, which
        // could not return until the keyboard closed.
        d.PostMessage(WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      });
      // Runs inside the keyboard's own modal loop.
      dlg.steps.push_back([&](auto&) {
        HWND kb = GetActiveWindow();
        HWND text = GetDlgItem(kb, CORNO_Keyboard::kText);
        keyboardOpen = text != nullptr;
        // Without a keyboard there is nothing to answer; the assertion after DoModal reports it.
        if (!keyboardOpen) return;
        // FromHandle gives the keyboard's own object only if the window belongs to one in this
        // thread's handle map; a temporary CWnd fails the cast, and the text shown then stays
        // empty and fails the comparison.
        auto* keyboard = dynamic_cast<CORNO_Keyboard*>(CWnd::FromHandle(kb));
        if (keyboard) {
          // Read before the text is replaced below, so that it holds what the login dialog handed
          // over.
          shown = keyboard->GetString().GetString();
          masked = keyboard->m_bHidden;
        }
        SetWindowTextA(text, "typed");
        // Posted so that this step finishes before the keyboard handles its closing command.
        PostMessageA(kb, WM_COMMAND, accept ? IDOK : IDCANCEL, 0);
      });
      dlg.steps.push_back([&](auto& d) {
        // The field must be read before OK closes the dialog and destroys its controls.
        afterKeyboard = Text(d.GetDlgItem(c.field)->m_hWnd);
        d.PostMessage(WM_COMMAND, IDOK, 0);
      });
      ASSERT_EQ(dlg.DoModal(), IDOK);
      ASSERT_TRUE(keyboardOpen);
      EXPECT_EQ(shown, c.typed.substr(0, c.limit));
      EXPECT_EQ(masked, c.hidden);
      // Cancel keeps the field as it was typed (not cut).
      EXPECT_EQ(afterKeyboard, accept ? "typed" : c.typed);
    }
  }
}

}  // namespace login_dlg_test
