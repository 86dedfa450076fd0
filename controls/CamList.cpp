/*
 * Draws the camera rows of the time table and decides which mouse input reaches the list box.
 * OnCreate adds the rows and stores each row's number as its item data; DrawItem uses that number
 * to look up the title, the recorded flag and the solo camera. The titles and the solo camera
 * repaint the list through their setters, whereas m_recorded is a plain public array, so whoever
 * writes it must also invalidate the list. Clicks are held back depending on whether the search
 * core is playing.
 */
#include "controls/CamList.h"

#include "program_base/AppVersion.h"
#include "program_base/Layout.h"
#include "searchcore/ISearchCore.h"

namespace {

constexpr UINT kAudioLabel = 9004;
constexpr int kAudioIndent = 25;

struct RowColours {
  COLORREF face;
  COLORREF outline;
};

// The order of the tests sets the priority: a row without recordings looks the same whether
// selected or solo, and the solo colour appears only while that row is selected.
RowColours ColoursOf(bool recorded, bool selected, bool solo) {
  const bool q7 = g_appVersion.m_bQ7Data;
  if (!recorded) return {RGB(10, 10, 10), RGB(255, 255, 255)};
  if (selected && solo) return {RGB(255, 96, 96), RGB(64, 64, 64)};
  if (selected) return {q7 ? RGB(110, 110, 110) : RGB(96, 255, 96), RGB(64, 64, 64)};
  return {q7 ? RGB(255, 255, 255) : RGB(128, 255, 128), RGB(128, 128, 128)};
}

// No search core counts as not playing, so the mouse works then.
bool CorePlaying() { return g_pSearchCore && g_pSearchCore->IsPlaying(); }

}  // namespace

BEGIN_MESSAGE_MAP(CCamList, CListBox)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CCamList::CCamList() = default;

CCamList::~CCamList() { DestroyWindow(); }

BOOL CCamList::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CListBox::Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, rect, parent,
                          id);
}

int CCamList::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CListBox::OnCreate(lpCreateStruct) == -1) return -1;
  m_bmpItem.LoadBitmap("CamItem_U");
  m_bmpItemDown.LoadBitmap("CamItem_D");
  m_font.CreatePointFont(110, g_fontLocal);
  // 16 cameras with audio give 17 rows, and the audio row is number 16, right after the last
  // camera.
  const int rows = g_appVersion.m_bOem2001 ? 4
                                           : std::min(g_appVersion.m_nCameraCount, kMaxTitles) +
                                                 (g_appVersion.m_bAudio ? 1 : 0);
  // Rows carry nothing but their number (no string storage).
  for (int row = 0; row < rows; ++row) {
    const int index = AddString(nullptr);
    SetItemData(index, static_cast<DWORD_PTR>(row));
  }
  for (CString& title : m_titles) title.Empty();
  return 0;
}

// For rows of fixed height the list box asks once, at creation, so the layout metrics must be
// filled before Create.
void CCamList::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(g_layoutMetrics[83]);
}

BOOL CCamList::OnEraseBkgnd(CDC*) { return TRUE; }

// An unchanged title returns early and spares a repaint of the whole list.
void CCamList::SetCameraName(int camera, const CString& text) {
  if (camera < 0 || camera >= kMaxTitles) return;
  if (m_titles[camera] == text) return;
  m_titles[camera] = text;
  if (m_hWnd) Invalidate(TRUE);
}

void CCamList::SetSoloCamera(int row) {
  m_soloCamera = row;
  if (m_hWnd) Invalidate(TRUE);
}

// Row 2 titled "Gate" reads "3 : Gate" with recordings and "3 :" without them, so the title is
// hidden on days with nothing recorded. The m_bOem1001or1002 editions show a fixed label with the
// number and ignore titles and flags.
CString CCamList::RowText(int row) const {
  CString text;
  if (row < 0 || row >= kMaxRows) return text;
  if (g_appVersion.m_bOem1001or1002) {
    text.Format("  카메라  %d", row + 1);
    return text;
  }
  const bool recorded = m_recorded[row];
  const int cameraRows = g_appVersion.m_bOem2001 ? 4 : g_appVersion.m_nCameraCount;
  if (row < cameraRows && row < kMaxTitles) {
    if (recorded)
      text.Format("%d : %s", row + 1, static_cast<const char*>(m_titles[row]));
    else
      text.Format("%d :", row + 1);
  } else if (!g_appVersion.m_bOem2001 && g_appVersion.m_bAudio && row == cameraRows) {
    text.LoadString(kAudioLabel);
  }
  return text;
}

void CCamList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // An empty list that gets the focus asks for item -1, which arrives as a large unsigned value;
  // the cast makes it negative again.
  if (!lpDrawItemStruct || static_cast<int>(lpDrawItemStruct->itemID) < 0) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const int row = static_cast<int>(lpDrawItemStruct->itemData);
  const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
  const CRect item(lpDrawItemStruct->rcItem);

  CDC memory;
  // If no memory DC can be had, only the row's bitmap is left out; the text is still drawn.
  if (memory.CreateCompatibleDC(dc)) {
    CBitmap* old = memory.SelectObject(selected ? &m_bmpItemDown : &m_bmpItem);
    dc->BitBlt(item.left, item.top, g_layoutMetrics[29], g_layoutMetrics[30], &memory, 0, 0, SRCCOPY);
    // The bitmap must be released from this DC, because a bitmap can be selected into only one DC
    // at a time and the next row needs it.
    memory.SelectObject(old);
    memory.DeleteDC();
  }

  CRect text = item;
  text.DeflateRect(g_layoutMetrics[31], g_layoutMetrics[32]);
  const bool inRange = row >= 0 && row < kMaxRows;
  // In the m_bOem1001or1002 editions each row is drawn as recorded, to match the label RowText
  // gives it.
  const bool recorded = g_appVersion.m_bOem1001or1002 || (inRange && m_recorded[row]);
  const RowColours colours = ColoursOf(recorded, selected, row == m_soloCamera);
  const int cameraRows = g_appVersion.m_bOem2001 ? 4 : g_appVersion.m_nCameraCount;
  if (!g_appVersion.m_bOem1001or1002 && !g_appVersion.m_bOem2001 && g_appVersion.m_bAudio && row == cameraRows)
    text.left += kAudioIndent;
  const CString label = RowText(row);

  CFont* oldFont = dc->SelectObject(&m_font);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const COLORREF oldColour = dc->GetTextColor();
  constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  auto drawAt = [&](int dx, int dy, COLORREF colour) {
    CRect r = text;
    r.OffsetRect(dx, dy);
    dc->SetTextColor(colour);
    dc->DrawText(label, -1, &r, kFormat);
  };
  if (!g_appVersion.m_bQ7Data) {
    // A recorded row gets its outline on all eight sides; every row gets the
    // shadow one pixel down and right.
    if (recorded) {
      static const int kRing[7][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}};
      for (const auto& d : kRing) drawAt(d[0], d[1], colours.outline);
    }
    // This is the eighth side of the outline for a recorded row, and the only one drawn for the
    // others.
    drawAt(1, 1, colours.outline);
  }
  drawAt(0, 0, colours.face);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

// During playback the click is dropped before the list box sees it, so the selection cannot change
// by mouse; the 32-channel and Pellu32 editions let it through.
void CCamList::OnLButtonDown(UINT nFlags, CPoint point) {
  if (CorePlaying() && !g_appVersion.m_b32ChannelEdition && !g_appVersion.m_bPellu32Edition) return;
  CListBox::OnLButtonDown(nFlags, point);
}

// Unlike single clicks, double clicks are dropped during playback in every edition.
void CCamList::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (CorePlaying()) return;
  CListBox::OnLButtonDblClk(nFlags, point);
}

void CCamList::OnMouseMove(UINT, CPoint) {
  // Keeps the wheel going to the time table; the list's own tracking of the
  // mouse is not wanted.
  CWnd* parent = GetParent();
  if (parent && CWnd::GetFocus() != parent) parent->SetFocus();
}
