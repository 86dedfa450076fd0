// A dialog template from the resources with every control kind, run with
// DoModal: a script sets values through the wrapper classes, takes a
// screenshot and reads each control's state back through its own messages;
// data exchange covers the fields; OK is clicked with the mouse.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "wnd_support.h"

namespace all_controls_test {

using namespace mfc_wnd_test;

namespace {

// The ids here are the ones the exchange and the test steps use. WS_GROUP on 711 opens the radio
// group and WS_GROUP on 713 closes it, so the group is exactly 711 and 712. The text of 721 names
// the bitmap resource that the fixture supplies.
const char* kAll = R"(dialog 700
  caption "Every control"
  at 20 20
  size 330 230
  style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
  control BUTTON 710 "Check" 5 5 60 12 BS_AUTOCHECKBOX|WS_TABSTOP
  control BUTTON 711 "One" 5 20 40 12 BS_AUTORADIOBUTTON|WS_GROUP|WS_TABSTOP
  control BUTTON 712 "Two" 50 20 40 12 BS_AUTORADIOBUTTON
  control BUTTON 713 "Group" 100 2 80 30 BS_GROUPBOX|WS_GROUP
  control BUTTON 714 "" 185 5 30 20 BS_OWNERDRAW
  control STATIC 720 "Label" 5 38 60 10
  control STATIC 721 "LOGO" 70 36 20 14 SS_BITMAP
  control EDIT 730 "" 5 52 80 12 WS_BORDER|WS_TABSTOP|ES_AUTOHSCROLL
  control EDIT 731 "" 90 52 60 12 WS_BORDER|WS_TABSTOP|ES_PASSWORD
  control EDIT 732 "" 155 52 40 12 WS_BORDER|WS_TABSTOP|ES_NUMBER
  control EDIT 733 "" 200 52 120 30 WS_BORDER|ES_MULTILINE|ES_READONLY|WS_VSCROLL
  control COMBOBOX 740 "" 5 70 80 60 CBS_DROPDOWNLIST|WS_VSCROLL|WS_TABSTOP
  control COMBOBOX 741 "" 90 70 80 60 CBS_DROPDOWN|WS_VSCROLL|WS_TABSTOP
  control ComboBoxEx32 742 "" 5 88 100 60 CBS_DROPDOWNLIST|WS_TABSTOP
  control LISTBOX 750 "" 110 88 60 40 WS_BORDER|WS_VSCROLL|LBS_NOTIFY|WS_TABSTOP
  control SysListView32 760 "" 175 88 145 50 WS_BORDER|LVS_REPORT|LVS_SHOWSELALWAYS|WS_TABSTOP
  control SysTabControl32 770 "" 5 140 150 30 WS_TABSTOP
  control msctls_trackbar32 780 "" 160 142 100 16 TBS_AUTOTICKS|WS_TABSTOP
  control msctls_progress32 781 "" 160 162 100 8
  control EDIT 783 "" 265 142 30 12 WS_BORDER|ES_NUMBER
  control msctls_updown32 782 "" 295 142 10 12 UDS_SETBUDDYINT|UDS_ARROWKEYS
  control SysDateTimePick32 790 "" 5 175 100 12 WS_TABSTOP
  control SCROLLBAR 791 "" 110 175 100 10 SBS_HORZ
  control BUTTON IDOK "OK" 210 205 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP
  control BUTTON IDCANCEL "Cancel" 270 205 50 14 WS_TABSTOP
end
)";

// The dialog under test. Its public values and wrappers let the script steps set a control through
// its class and then compare the result with what the window reports. The initial values of the
// exchanged fields reach the controls when the dialog opens.
class AllControlsDlg : public ScriptedDialog {
 public:
  AllControlsDlg() : ScriptedDialog(700) {}

  // Fields exchanged with DDX.
  CString name = "Ada";
  int checked = 1;
  // An index within the group, counted from 0, so 1 means button 712.
  int radio = 1;
  int listRow = 1;
  // Selects "gamma", the third entry, so the list must be filled before this value is transferred.
  int comboRow = 2;
  CString comboText = "beta";
  int slider = 30;
  COleDateTime when{2024, 2, 29, 13, 45, 10};

  CButton check, owner;
  CStatic label, picture;
  CEdit edit, password, number, multi;
  CComboBox dropList, dropDown;
  CComboBoxEx extended;
  CListBox list;
  CListCtrl report;
  CTabCtrl tabs;
  CSliderCtrl trackbar;
  CProgressCtrl progress;
  CSpinButtonCtrl spin;
  CDateTimeCtrl date;
  CScrollBar scroll;
  CToolTipCtrl tip;
  CImageList images;
  int ownerDrawn = 0;
  int okCalls = 0;

 protected:
  // The base call comes first because the wrappers used below need their windows attached. The
  // lists are then filled before the UpdateData(FALSE) at the end, since an index or text can only
  // be selected once its entry exists.
  BOOL OnInitDialog() override {
    ScriptedDialog::OnInitDialog();
    for (const char* s : {"alpha", "beta", "gamma"}) {
      dropList.AddString(s);
      dropDown.AddString(s);
      list.AddString(s);
    }
    report.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    report.InsertColumn(0, "Site", LVCFMT_LEFT, 80);
    report.InsertColumn(1, "Status", LVCFMT_CENTER, 60);
    tabs.InsertItem(0, "General");
    tabs.InsertItem(1, "Network");
    date.SetFormat("yyyy-MM-dd HH:mm:ss");
    tip.Create(this, TTS_ALWAYSTIP);
    tip.AddTool(&edit, "Your name");
    images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
    UpdateData(FALSE);
    return TRUE;
  }
  // Serves both directions, with pDX telling which one is running. The DDX_Control lines tie each
  // wrapper to its window; the lines after them move values between the fields and the controls.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, 710, check);
    DDX_Control(pDX, 714, owner);
    DDX_Control(pDX, 720, label);
    DDX_Control(pDX, 721, picture);
    DDX_Control(pDX, 730, edit);
    DDX_Control(pDX, 731, password);
    DDX_Control(pDX, 732, number);
    DDX_Control(pDX, 733, multi);
    DDX_Control(pDX, 740, dropList);
    DDX_Control(pDX, 741, dropDown);
    DDX_Control(pDX, 742, extended);
    DDX_Control(pDX, 750, list);
    DDX_Control(pDX, 760, report);
    DDX_Control(pDX, 770, tabs);
    DDX_Control(pDX, 780, trackbar);
    DDX_Control(pDX, 781, progress);
    DDX_Control(pDX, 782, spin);
    DDX_Control(pDX, 790, date);
    DDX_Control(pDX, 791, scroll);
    DDX_Text(pDX, 730, name);
    DDX_Check(pDX, 710, checked);
    // Names only the first button of the group. The others are found through the group, and the
    // value is the index of the checked one.
    DDX_Radio(pDX, 711, radio);
    DDX_LBIndex(pDX, 750, listRow);
    DDX_CBIndex(pDX, 740, comboRow);
    DDX_CBString(pDX, 741, comboText);
    DDX_Slider(pDX, 780, slider);
    DDX_DateTimeCtrl(pDX, 790, when);
  }
  // Fills button 714 with magenta, which the test later looks for on the screen, and counts the
  // calls. Other ids go to the base class.
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT d) {
    if (id == 714) {
      ++ownerDrawn;
      // The wrapper FromHandle returns is used at once and not kept, as the device context belongs
      // to the sender of the message.
      CDC::FromHandle(d->hDC)->FillSolidRect(&d->rcItem, RGB(255, 0, 255));
      return;
    }
    ScriptedDialog::OnDrawItem(id, d);
  }
  void OnOK() override {
    ++okCalls;
    ScriptedDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};
// The entry routes WM_DRAWITEM to OnDrawItem, which is not an override. Without it the message
// would be left to the base class and the button would not turn magenta.
BEGIN_MESSAGE_MAP(AllControlsDlg, ScriptedDialog)
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()

CString textOf(HWND h) {
  // Zeroed, so a failed call gives an empty string. Text longer than 255 bytes is cut.
  char buf[256] = {};
  GetWindowTextA(h, buf, sizeof buf);
  return buf;
}

class MfcAllControls : public WndTest {
 protected:
  // Draws the bitmap in memory, saves it as a file, reads the bytes back and registers them as a
  // resource next to the dialog template. This must happen before a dialog is created, because the
  // template is looked up then.
  void SetUp() override {
    // A 12 x 12 green bitmap for the picture static.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 12, 12, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A row is 12 pixels of 3 bytes, or 36 bytes. That is a multiple of 4, so rows have no padding
    // and one loop covers them all. The bytes run blue, green, red, hence i + 1.
    for (int i = 0; i < 12 * 36; i += 3) {
      static_cast<BYTE*>(bits)[i + 1] = 255;
    }
    DeleteDC(dc);
    const std::string path = home_.path() + "/logo.bmp";
    ASSERT_TRUE(vistrel::win32::saveBitmapFile(bmp, path));
    // The bitmap can go now, since the resource is made from the saved file.
    DeleteObject(bmp);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Type 2 is the bitmap resource type, and the name matches the text of static 721.
    resources({dialogEntry(700, kAll), {2, 0, "LOGO", file}});
  }
};

TEST_F(MfcAllControls, EveryControlKindShowsAndAnswersItsMessages) {
  AllControlsDlg dlg;
  const std::string shot = home_.path() + "/all_controls.png";
  // Steps are queued before DoModal and run while it is active. They capture dlg and shot by
  // reference, which works because both outlive the call.
  dlg.steps.push_back([&](ScriptedDialog& d) {
    // Values through the wrappers.
    dlg.password.SetWindowText("secret");
    dlg.number.SetWindowText("123");
    dlg.edit.LimitText(15);
    dlg.multi.SetWindowText("line one\r\nline two\r\nline three");
    dlg.label.SetWindowText("Set at run time");
    // The last argument is the item's own data, read back below as lParam.
    dlg.extended.InsertItem(0, "Drive C:", 0, 0, 0, 0, 0xC0);
    dlg.extended.InsertItem(1, "Drive D:", 1, 1, 0, 0, 0xD0);
    dlg.extended.SetImageList(&dlg.images);
    dlg.extended.SetCurSel(1);
    dlg.report.InsertItem(0, "Head office");
    dlg.report.SetItemText(0, 1, "online");
    dlg.report.InsertItem(1, "Depot");
    dlg.report.SetItemText(1, 1, "offline");
    dlg.report.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    dlg.tabs.SetCurSel(1);
    dlg.trackbar.SetRange(0, 100);
    dlg.trackbar.SetTicFreq(10);
    dlg.trackbar.SetPageSize(20);
    dlg.trackbar.SetPos(60);
    // The range is set before the position, which would otherwise be cut to the old range. 150000
    // does not fit in 16 bits, so this also shows that the 32-bit range is used.
    dlg.progress.SetRange32(0, 200000);
    dlg.progress.SetPos(150000);
    // The buddy comes before the position: with UDS_SETBUDDYINT, setting 17 also writes "17" into
    // edit 783, which is checked below.
    dlg.spin.SetBuddy(d.GetDlgItem(783));
    dlg.spin.SetRange32(0, 50);
    dlg.spin.SetPos32(17);
    dlg.scroll.SetScrollRange(0, 10);
    dlg.scroll.SetScrollPos(4);
    // Paints what is still pending, so the screenshot shows the values just set.
    d.UpdateWindow();
    EXPECT_TRUE(vistrel::desktop::desktop().saveScreenPng(shot));

    // States read back through each control's messages.
    auto item = [&](int id) { return d.GetDlgItem(id)->m_hWnd; };
    // The screen shows the owner-drawn button and the picture.
    vistrel::desktop::Surface screen;
    vistrel::desktop::desktop().compose(screen);
    RECT r{};
    GetWindowRect(item(714), &r);
    // The mask drops the top byte and leaves the colour. Magenta and green both read the same with
    // red and blue exchanged, so neither check depends on the channel order.
    EXPECT_EQ(screen.pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2) & 0xFFFFFFu, 0xFF00FFu);
    GetWindowRect(item(721), &r);
    // Three pixels in from the corner lies well within the 12 x 12 bitmap.
    EXPECT_EQ(screen.pixel(r.left + 3, r.top + 3) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(SendMessageA(item(710), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(item(712), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(item(711), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_GT(dlg.ownerDrawn, 0);
    EXPECT_EQ(textOf(item(720)), "Set at run time");
    EXPECT_NE(SendMessageA(item(721), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    EXPECT_EQ(textOf(item(730)), "Ada");
    EXPECT_EQ(SendMessageA(item(730), EM_GETLIMITTEXT, 0, 0), 15);
    EXPECT_EQ(textOf(item(731)), "secret");
    EXPECT_NE(SendMessageA(item(731), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(textOf(item(732)), "123");
    EXPECT_EQ(SendMessageA(item(733), EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(item(740), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageA(item(740), CB_GETCOUNT, 0, 0), 3);
    // Index 1 follows from the text: the exchange was given "beta", and the control found the
    // entry.
    EXPECT_EQ(SendMessageA(item(741), CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(textOf(item(741)), "beta");
    EXPECT_EQ(SendMessageA(item(742), CB_GETCURSEL, 0, 0), 1);
    char text[64] = {};
    COMBOBOXEXITEMA cbe{};
    // The mask says which members the control fills in. For the text, the caller also supplies the
    // buffer and its size.
    cbe.mask = CBEIF_TEXT | CBEIF_LPARAM | CBEIF_IMAGE;
    cbe.iItem = 1;
    cbe.pszText = text;
    cbe.cchTextMax = sizeof text;
    EXPECT_TRUE(SendMessageA(item(742), CBEM_GETITEMA, 0, reinterpret_cast<LPARAM>(&cbe)));
    EXPECT_STREQ(text, "Drive D:");
    EXPECT_EQ(cbe.lParam, 0xD0);
    EXPECT_EQ(cbe.iImage, 1);
    EXPECT_EQ(SendMessageA(item(750), LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(item(760), LVM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(dlg.report.GetItemText(1, 1), "offline");
    // Starting from -1 searches from the first row. Row 1 is the one selected above.
    EXPECT_EQ(SendMessageA(item(760), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(SendMessageA(item(760), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              static_cast<LRESULT>(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES));
    EXPECT_EQ(SendMessageA(item(770), TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(item(770), TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(SendMessageA(item(780), TBM_GETPOS, 0, 0), 60);
    EXPECT_EQ(SendMessageA(item(780), TBM_GETPAGESIZE, 0, 0), 20);
    EXPECT_EQ(SendMessageA(item(781), PBM_GETPOS, 0, 0), 150000);
    EXPECT_EQ(SendMessageA(item(782), UDM_GETPOS32, 0, 0), 17);
    EXPECT_EQ(textOf(item(783)), "17");
    SYSTEMTIME st{};
    EXPECT_EQ(SendMessageA(item(790), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)),
              static_cast<LRESULT>(GDT_VALID));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wMinute, 45);
    EXPECT_EQ(SendMessageA(item(791), SBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(SendMessageA(dlg.tip.m_hWnd, TTM_GETTOOLCOUNT, 0, 0), 1);
  });
  dlg.steps.push_back([&](ScriptedDialog& d) {
    // The user changes a few fields, the exchange takes them.
    d.SendDlgItemMessage(711, BM_CLICK);
    d.SendDlgItemMessage(750, LB_SETCURSEL, 2);
    d.SendDlgItemMessage(740, CB_SETCURSEL, 0);
    // This text is not in the list. CBS_DROPDOWN has an edit field, so the exchange takes the
    // typed text, not an entry.
    d.SetDlgItemText(741, "free text");
    // Copies the controls into the fields. The slider gives the 60 set in the first step, and the
    // date comes back unchanged to the second.
    EXPECT_TRUE(d.UpdateData(TRUE));
    EXPECT_EQ(dlg.radio, 0);
    EXPECT_EQ(dlg.listRow, 2);
    EXPECT_EQ(dlg.comboRow, 0);
    EXPECT_EQ(dlg.comboText, "free text");
    EXPECT_EQ(dlg.slider, 60);
    EXPECT_EQ(dlg.when, COleDateTime(2024, 2, 29, 13, 45, 10));
    // Comes last in the step, because the click leads to OnOK and ends the modal loop.
    click(d.GetDlgItem(IDOK)->m_hWnd);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.okCalls, 1);
  // An empty queue shows that both steps ran; otherwise their checks could be skipped unnoticed.
  EXPECT_TRUE(dlg.steps.empty());

  // The screenshot is a PNG of the whole screen.
  std::ifstream png(shot, std::ios::binary);
  std::vector<unsigned char> head(24);
  png.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(png.good());
  EXPECT_EQ(head[1], 'P');
  EXPECT_EQ(head[2], 'N');
  EXPECT_EQ(head[3], 'G');
  // A PNG begins with an 8-byte signature, then the length and type of the first chunk, 4 bytes
  // each. The width therefore starts at byte 16, with its highest byte first.
  const int width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN));
}

}  // namespace

}  // namespace all_controls_test
