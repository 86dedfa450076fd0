// The export log viewer.
#include "export/ExportLogDlg.h"

#include "ITime.h"

BEGIN_MESSAGE_MAP(SaveLogDlg, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

SaveLogDlg::SaveLogDlg(CWnd* parent) : CDialog(IDD, parent) {}
SaveLogDlg::~SaveLogDlg() = default;

void SaveLogDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIdList, m_list);
}

CString SaveLogDlg::DateTimeText(uint32_t time) {
  ITime t;
  t.SetTime(static_cast<LONG>(time));
  CString date, clock;
  t.PrintDate(date, -1);
  t.PrintTime(clock, -1);
  return date + " " + clock;
}

void SaveLogDlg::RowTexts(int index, const exportlog::Record& record, CString texts[kColumns]) {
  texts[0].Format("%d", index);
  texts[1] = DateTimeText(record.time);
  if (record.kind == exportlog::kKindStill)
    texts[2] = "N/A";
  else
    texts[2].Format("%s ~ %s", DateTimeText(record.begin).GetString(), DateTimeText(record.end).GetString());
  switch (record.kind) {
    case exportlog::kKindStill: texts[3] = "Image"; break;
    case exportlog::kKindVideo: texts[3] = "Video"; break;
    case exportlog::kKindClip: texts[3] = "Clip-copy"; break;
    default: texts[3].Empty(); break;
  }
  texts[4] = CString(record.user, static_cast<int>(strnlen(record.user, sizeof record.user)));
  texts[5].Empty();
  for (int c = 0; c < 32; ++c) {
    if (!(record.cameras & (1u << c))) continue;
    CString number;
    number.Format("%d", c + 1);
    if (!texts[5].IsEmpty()) texts[5] += ", ";
    texts[5] += number;
  }
}

BOOL SaveLogDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CString close;
  close.LoadString(9002);
  SetDlgItemText(IDOK, close);
  m_list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  const struct {
    const char* title;
    int width;
  } columns[kColumns] = {{"#", 30}, {"Time", 120}, {"Period", 265}, {"Type", 80}, {"User", 60}, {"Channel", 120}};
  for (int i = 0; i < kColumns; ++i) m_list.InsertColumn(i, columns[i].title, LVCFMT_LEFT, columns[i].width);

  const std::vector<exportlog::Record> records = exportlog::Read(m_strPath);
  for (int i = 0; i < static_cast<int>(records.size()); ++i) {
    CString texts[kColumns];
    RowTexts(i, records[i], texts);
    const int row = m_list.InsertItem(i, texts[0]);
    for (int c = 1; c < kColumns; ++c) m_list.SetItemText(row, c, texts[c]);
  }
  // The widths above hold their texts in the dialog font they were chosen
  // for; where this machine's font needs more (a date and time, a full user
  // id) the column widens to its widest text, so no row is cut short.
  for (int i = 0; i < kColumns; ++i) {
    m_list.SetColumnWidth(i, LVSCW_AUTOSIZE);
    if (m_list.GetColumnWidth(i) < columns[i].width) m_list.SetColumnWidth(i, columns[i].width);
  }
  return TRUE;
}

void SaveLogDlg::OnDestroy() {
  if (m_list.m_hWnd) m_list.DeleteAllItems();
  CDialog::OnDestroy();
}
