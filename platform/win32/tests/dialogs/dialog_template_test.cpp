// The text form of dialog templates: a full dialog read back field by
// field, defaults, and every kind of mistake reported with its line.
#include <gtest/gtest.h>

#include "win32/commctrl.h"
#include "win32/dialog.h"
#include "win32/dialog_template.h"

namespace dialog_template_test {

using vistrel::win32::DialogTemplate;
using vistrel::win32::parseDialogTemplates;

namespace {

// Reads two dialogs from one text. The first sets every field to something other than its default,
// the second gives little more than a size, so that the defaults show.
TEST(Win32DialogTemplate, ReadsEveryStatement) {
  // A raw string, so the backslashes reach the parser as written and it has to resolve the escapes
  // itself. A '#' starts a comment outside quotes but is plain text inside them, as in "#1000".
  const char* text = R"(# two dialogs
dialog 1127
  caption "Settings \"all\"\\ok"   # trailing comment
  at 10 -4
  size 300 0x20
  font 9 "Tahoma"
  style WS_POPUP|WS_CAPTION|DS_CENTER|0x4
  exstyle WS_EX_TOOLWINDOW
  control BUTTON IDOK "OK" 5 6 50 14 WS_TABSTOP|WS_GROUP
  control STATIC IDC_STATIC "#1000" 1 2 3 4 ~WS_VISIBLE exstyle WS_EX_CLIENTEDGE
  control SysListView32 0x1400 "a\tb\n" 0 0 10 10 LVS_REPORT
end

dialog IDCANCEL
  size 10 10
  style ~WS_SYSMENU
end
)";
  std::vector<DialogTemplate> out;
  std::string error;
  ASSERT_TRUE(parseDialogTemplates(text, out, error)) << error;
  ASSERT_EQ(out.size(), 2u);
  const DialogTemplate& d = out[0];
  EXPECT_EQ(d.id, 1127);
  EXPECT_EQ(d.caption, "Settings \"all\"\\ok");
  EXPECT_EQ(d.x, 10);
  EXPECT_EQ(d.y, -4);
  EXPECT_EQ(d.cx, 300);
  // Numbers may be hexadecimal: 0x20 is 32.
  EXPECT_EQ(d.cy, 32);
  EXPECT_EQ(d.pointSize, 9);
  EXPECT_EQ(d.face, "Tahoma");
  // Naming flags replaces the default dialog style, so DS_MODALFRAME is absent here; a bare number
  // such as 0x4 can be mixed in.
  EXPECT_EQ(d.style, WS_POPUP | WS_CAPTION | DS_CENTER | 0x4u);
  EXPECT_EQ(d.exStyle, WS_EX_TOOLWINDOW);
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.items[0].className, "BUTTON");
  EXPECT_EQ(d.items[0].id, IDOK);
  EXPECT_EQ(d.items[0].text, "OK");
  // Controls work differently from dialogs: their flags are added to WS_CHILD | WS_VISIBLE.
  EXPECT_EQ(d.items[0].style, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP);
  EXPECT_EQ((std::vector<int>{d.items[0].x, d.items[0].y, d.items[0].cx, d.items[0].cy}),
            (std::vector<int>{5, 6, 50, 14}));
  EXPECT_EQ(d.items[0].line, 9);
  EXPECT_EQ(d.items[1].id, -1);
  EXPECT_EQ(d.items[1].text, "#1000");
  // ~WS_VISIBLE takes its bit out of the control defaults and leaves WS_CHILD.
  EXPECT_EQ(d.items[1].style, WS_CHILD);
  EXPECT_EQ(d.items[1].exStyle, WS_EX_CLIENTEDGE);
  EXPECT_EQ(d.items[2].id, 0x1400);
  EXPECT_EQ(d.items[2].text, "a\tb\n");
  EXPECT_EQ(d.items[2].style, WS_CHILD | WS_VISIBLE | LVS_REPORT);
  // Defaults, and '~' alone taking a bit from the default style.
  EXPECT_EQ(out[1].id, IDCANCEL);
  EXPECT_EQ(out[1].face, "MS Sans Serif");
  EXPECT_EQ(out[1].pointSize, 8);
  EXPECT_EQ(out[1].style, WS_POPUP | WS_CAPTION | DS_MODALFRAME);
  EXPECT_TRUE(out[1].caption.empty());
}

TEST(Win32DialogTemplate, ReportsMistakesWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"dialog 1\n size 1 1\n style WS_BOGUS\nend\n", "line 3: unknown flag 'WS_BOGUS'"},
      {"dialog 1\n size 1 1\n style WS_CHILD|\nend\n", "line 3: empty flag in 'WS_CHILD|'"},
      {"dialog 1\n size 1 x\nend\n", "line 2: bad height 'x'"},
      {"dialog 1\n size 1 -1\nend\n", "line 2: bad height '-1'"},
      {"dialog 1\n at 1 99999\n size 1 1\nend\n", "line 2: bad y '99999'"},
      {"dialog 1\n caption \"open\nend\n", "line 2: text not closed with '\"'"},
      {"dialog 1\n caption \"a\\qb\"\nend\n", "line 2: unknown escape \\q in a text"},
      {"dialog 1\n caption \"a\"b\nend\n", "line 2: a blank must follow a closing '\"'"},
      {"dialog 1\n caption \"a\"\nend\n", "line 3: dialog 1 has no 'size'"},
      {"\ndialog 7\n size 1 1\n", "line 2: dialog 7 has no 'end'"},
      {"dialog 1\n size 1 1\ndialog 2\n", "line 3: 'dialog' inside the dialog of line 1 (missing 'end')"},
      {"size 1 1\n", "line 1: 'size' outside a dialog (expected 'dialog <id>')"},
      {"dialog OKAY\n", "line 1: bad id 'OKAY'"},
      {"dialog 1\n size 1 1\nend\ndialog 1\n size 1 1\nend\n", "line 4: dialog 1 defined twice"},
      {"dialog 1\n size 1 1\n size 2 2\nend\n", "line 3: 'size' given twice"},
      {"dialog 1\n size 1 1\n colour red\nend\n", "line 3: unknown statement 'colour'"},
      {"dialog 1\n size 1 1\n font 0 \"A\"\nend\n", "line 3: bad point size '0'"},
      {"dialog 1\n size 1 1\n control BUTTON 1 \"x\" 1 2 3\nend\n",
       "line 3: expected 'control <class> <id> \"<text>\" <x> <y> <cx> <cy> [<flags>]'"},
      {"dialog 1\n size 1 1\n control BUTTON 1 x 1 2 3 4\nend\n",
       "line 3: the control text must be a quoted text, found 'x'"},
      {"dialog 1\n size 1 1\n control BUTTON 1 \"x\" 1 2 3 4 WS_TABSTOP extra\nend\n", "line 3: unexpected 'extra'"},
      {"dialog 1\n size 1 1\n control BUTTON 1 \"x\" 1 2 3 4 exstyle\nend\n",
       "line 3: flags expected after 'exstyle'"},
      {"dialog 1\n size 1 1 1\nend\n", "line 2: expected 'size <cx> <cy>'"},
  };
  for (const Case& c : cases) {
    // Starts with one element so that the size check below would notice a parser that clears the
    // output or adds to it before failing.
    std::vector<DialogTemplate> out(1);
    std::string error;
    EXPECT_FALSE(parseDialogTemplates(c.text, out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(out.size(), 1u) << "output touched on error";
  }
}

// Flag names are looked up without regard to the control class: a trackbar is given an up-down
// style and a common control style, and the bits are simply combined.
TEST(Win32DialogTemplate, KnowsTheStyleNamesOfTheControlHeaders) {
  std::vector<DialogTemplate> out;
  std::string error;
  ASSERT_TRUE(parseDialogTemplates(
      "dialog 2\n size 1 1\n control msctls_trackbar32 5 \"\" 0 0 1 1 TBS_AUTOTICKS|TBS_VERT|UDS_WRAP|CCS_TOP\nend\n",
      out, error))
      << error;
  EXPECT_EQ(out[0].items[0].style, WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS | TBS_VERT | UDS_WRAP | CCS_TOP);
  // Extended list-view styles are no window styles.
  EXPECT_FALSE(parseDialogTemplates("dialog 2\n size 1 1\n style LVS_EX_GRIDLINES\nend\n", out, error));
}

}  // namespace

}  // namespace dialog_template_test
