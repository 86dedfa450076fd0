/*
 * Lets the user pick which event kind a query looks for and tests each picture against it. A radio
 * button sets m_nKindMask; MatchEvent masks what KindsOf finds in the picture and reports a set
 * when it differs from m_nLastMatch. Pictures must therefore come in order, since a result depends
 * on the picture before. OnInitDialog lays the radios out by language and edition and clears the
 * last match.
 */
#include "query/SensorDlg.h"
#include "query/QueryMessages.h"
#include "query/QueryStrings.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"

namespace {

struct KindRadio {
  int id;
  int32_t mask;
};
// One table serves both the click and the first check mark. 0x1369 selects two bits at once, 0x80
// and 0x200, so its mask is 0x280.
constexpr KindRadio kRadios[] = {{0x1325, CSensorDlg::kAll},       {0x1326, CSensorDlg::kMotion},
                                 {0x1327, CSensorDlg::kSensor},    {0x1328, CSensorDlg::kVideoLoss},
                                 {0x1369, CSensorDlg::kAnalyticsA | CSensorDlg::kAnalyticsB},
                                 {0x136b, CSensorDlg::kIntelligent}};

}  // namespace

// The range also takes in ids that are no radios; OnSelectKind ignores those missing from kRadios.
BEGIN_MESSAGE_MAP(CSensorDlg, CDialog)
ON_COMMAND_RANGE(0x1325, 0x136b, OnSelectKind)
END_MESSAGE_MAP()

CSensorDlg::CSensorDlg() : CDialog(IDD, nullptr) {}

int32_t CSensorDlg::KindsOf(const searchcore::OSDData& osd) {
  const DWORD f = osd.flags;
  const BYTE b = osd.status;
  int32_t kinds = 0;
  if (b & searchcore::kOsdStatusM) kinds |= kMotion;
  if (b & searchcore::kOsdStatusS) kinds |= kSensor;
  if (f & searchcore::kOsdMarkO) kinds |= kVideoLoss;
  // kOsdMarkV3 is the gate: without it the three marks tested inside count for nothing.
  if (f & searchcore::kOsdMarkV3) {
    if (f & searchcore::kOsdMarkV2) kinds |= kAnalyticsA;
    if (f & searchcore::kOsdMarkV1) kinds |= kAnalyticsB;
    if (f & searchcore::kOsdMarkI) kinds |= kIntelligent;
  }
  return kinds;
}

int32_t CSensorDlg::MatchEvent(const searchcore::OSDData* osd) {
  if (!osd) return -1;
  const int32_t matched = KindsOf(*osd) & m_nKindMask;
  if (g_appVersion.m_bTezPlayback) {
    // The playback edition also reports a continuing kind set again once two
    // of its pictures lie more than a minute number apart.
    const int32_t t = osd->time;
    // m_tLastMatch moves with every picture tested here, so the gap is measured from the previous
    // picture: 119 then 179 are minutes 1 and 2 and stay silent, 119 then 180 are minutes 1 and 3
    // and report again.
    if (matched == m_nLastMatch && t / 60 - m_tLastMatch / 60 <= 1) {
      m_tLastMatch = t;
      return -1;
    }
    m_nLastMatch = matched;
    m_tLastMatch = t;
    return matched != 0 ? matched : -1;
  }
  // An empty set is stored as well, so the same kind counts anew after a pause: 0x10, 0x10, 0,
  // 0x10 returns 0x10, -1, -1, 0x10.
  if (matched == m_nLastMatch) return -1;
  m_nLastMatch = matched;
  return matched != 0 ? matched : -1;
}

void CSensorDlg::OnSelectKind(UINT id) {
  for (const auto& radio : kRadios) {
    if (static_cast<UINT>(radio.id) != id) continue;
    m_nKindMask = radio.mask;
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_QUERY_PAGE_CHANGED, 0, 0);
    return;
  }
}

void CSensorDlg::Place(int id, int x, int y, int width, int height) {
  if (CWnd* item = GetDlgItem(id)) item->MoveWindow(x, y, width, height, TRUE);
}

BOOL CSensorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(0x1324, QueryString(0x1357));

  CString all;
  int d = 0;
  if (g_appVersion.m_bPcRecorder && g_languageId != 0) {
    all = QueryString(0x1366) + QueryString(0x1367) + "/" + QueryString(0x8c0) + "/";
    if (CWnd* lost = GetDlgItem(0x1328)) lost->ShowWindow(SW_HIDE);
    // Closes the gap left by the hidden button: 163 - 32 is 131, the place of 0x1328.
    d = 32;
  } else {
    all = QueryString(0x1358);
  }
  if (g_appVersion.m_bVideoAnalytics) {
    CString intelligent = QueryString(0x8c0);
    if (g_languageId == 0) intelligent.Remove(' ');
    all += intelligent + "/";
  }
  SetDlgItemText(0x1325, all);

  if (all.GetLength() > 44 && g_languageId == 3) {
    Place(0x1324, 14, 13, 360, 220);
    Place(0x1325, 40, 37, 320, 30);
    Place(0x1326, 40, 67, 304, 20);
    Place(0x1327, 40, 99, 304, 20);
    Place(0x1328, 40, 131, 304, 20);
    Place(0x1369, 40, 163 - d, 304, 20);
    Place(0x136b, 40, 194 - d, 304, 20);
  } else if ((all.GetLength() > 44 && g_languageId != 0) || g_languageId == 2) {
    Place(0x1325, 46, 52, 304, g_languageId == 2 && all.GetLength() <= 44 ? 35 : 34);
    Place(0x1326, 46, 94, 304, 20);
    Place(0x1327, 46, 126, 304, 20);
    Place(0x1328, 46, 158, 304, 20);
    Place(0x1369, 46, 190 - d, 304, 20);
    Place(0x136b, 46, 222 - d, 304, 20);
  } else if (g_appVersion.m_bPcRecorder) {
    Place(0x1369, 46, 148, 304, 20);
    Place(0x136b, 46, 180, 304, 20);
  }

  SetDlgItemText(0x1326, QueryString(0x1359));
  SetDlgItemText(0x1327, QueryString(0x135a));
  SetDlgItemText(0x1328, QueryString(0x135b));
  SetDlgItemText(0x1369, QueryString(0x1367));
  SetDlgItemText(0x136b, QueryString(0x8c0));
  if (!g_appVersion.m_bVideoAnalytics)
    if (CWnd* intelligent = GetDlgItem(0x136b)) intelligent->ShowWindow(SW_HIDE);

  for (const auto& radio : kRadios)
    if (CWnd* item = GetDlgItem(radio.id)) item->SendMessage(BM_SETCHECK, radio.mask == m_nKindMask ? 1 : 0, 0);
  m_nLastMatch = -1;
  return TRUE;
}
