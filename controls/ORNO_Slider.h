// The skinned horizontal slider: a thumb bitmap moving over a track copied
// from the owner's background bitmap. Position changes made by the user are
// posted to the parent as WM_SLIDER_POS (slider id, position).
//
// Thumb looks: base + "_SLIDER_U" (required; its size is the thumb's),
// "_SLIDER_D" while dragged (no fallback), "_SLIDER_H" while hovered and
// "_SLIDER_X" while disabled (both falling back to "_SLIDER_U").
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

constexpr UINT WM_SLIDER_POS = WM_USER + 1001;  // 0x7e9

// The thumb offset at which a drag last posted; shared by all sliders.
extern int g_nLastDragThumb;

class CORNO_Slider : public CWnd {
 public:
  static constexpr UINT_PTR kHoverTimer = 2;

  CORNO_Slider() = default;
  ~CORNO_Slider() override;

  // `track` is the slider's place in the parent and, unless the background
  // is the main window's (`mainWindowCoords`) or the docked-panel edition
  // runs, also the piece of `background` shown under it. `tipId` 0: no tip.
  BOOL Create(LPCTSTR name, const RECT* track, CWnd* parent, UINT id, CBitmap* background, bool mainWindowCoords,
              UINT tipId);
  void SetRange(int max);
  int SetPageSize(int n);
  int SetPos(int pos);
  int GetPos() const { return m_nPos; }
  int GetThumbPos() const { return m_nThumbPos; }
  // The tip text shown now (empty without a tool tip).
  CString GetToolTipText() const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  RECT m_rcTrack{};
  CBitmap* m_pBackground = nullptr;

 protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  DECLARE_MESSAGE_MAP()

 private:
  int Travel() const { return m_nTrackWidth - m_nThumbWidth; }
  CRect ThumbRect() const;
  void Draw();
  void PostPos();

  int m_nPos = 0;
  int m_nMin = 0;
  int m_nMax = 0;
  BOOL m_bHover = FALSE;
  BOOL m_bDisabled = FALSE;
  int m_nThumbPos = 0;
  int m_nPageSize = 20;
  int m_nTrackWidth = 0, m_nTrackHeight = 0;
  int m_nThumbWidth = 0, m_nThumbHeight = 0;
  CBitmap m_bmpUp, m_bmpDown, m_bmpHover, m_bmpDisabled;
  bool m_bDragging = false;
  bool m_bMainWindowCoords = false;
  CToolTipCtrl m_toolTip;
  bool m_bHasTip = false;
  bool m_bTipCreated = false;
  CString m_strTip;
};
