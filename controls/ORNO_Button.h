// The skinned button every window of the program builds its commands from.
//
// Skin bitmaps: a look is a bitmap resource found by name in the resource
// chain (the resource library first); a control derives the names of its
// looks from a base name by a suffix. The button's looks are base + "_U"
// (up), "_D" (down), "_X" (disabled) and "_H" (hover); a missing look other
// than "_U" shows the up bitmap, and without "_U" the button has no window.
//
// Kinds: 0 push, 1 toggle, 2 latch (stays down until the owner sets it up),
// 3 auto-repeat (posts at the press, once per interval while held and at the
// release). Clicks are posted to the parent as WM_COMMAND (id, BN_CLICKED).
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

namespace skin {
// Loads base + suffix into `bitmap` from the resource chain; false when no
// such bitmap exists.
bool LoadLook(CBitmap& bitmap, const char* base, const char* suffix);
// Loads base + suffix, else base + fallback.
bool LoadLookOr(CBitmap& bitmap, const char* base, const char* suffix, const char* fallback);
// Size of a loaded bitmap (0 x 0 for none).
CSize BitmapSize(const CBitmap& bitmap);
}  // namespace skin

class CORNO_Button : public CWnd {
 public:
  enum Kind { kPush = 0, kToggle = 1, kLatch = 2, kRepeat = 3 };
  enum State { kUp = 0, kDown = 1, kDisabled = 2 };
  static constexpr UINT_PTR kRepeatTimer = 1;
  static constexpr UINT_PTR kHoverTimer = 2;

  CORNO_Button();
  ~CORNO_Button() override;

  // Loads the looks of `base`, then makes a visible child of the up bitmap's
  // size at `pos` (parent client coordinates). `tipId` 0: no tool tip.
  BOOL Create(const char* base, int kind, const POINT* pos, CWnd* parent, UINT id, UINT tipId);

  // The owner's look: 0 up, 1 down. Ignored while the mouse holds the
  // button; while disabled it becomes the look shown once enabled again.
  void SetState(int state);
  // The shown state (2 while disabled); while held, the look before the press.
  int GetState() const;
  // The logical state 0 or 1; while held or disabled, the saved look.
  int GetCheck() const;
  // Shows the base tip text followed by `suffix` (empty: the base text).
  void SetToolTipText(CString suffix);
  // The tip text shown now (empty without a tool tip).
  CString GetToolTipText() const;

  BOOL PreTranslateMessage(MSG* pMsg) override;

  int m_nRepeatInterval = 1000;
  int m_nRepeatCount = 0;
  BOOL m_bReclickWhenDown = FALSE;

 protected:
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  DECLARE_MESSAGE_MAP()

 private:
  void PostClick();
  void Show(int state);
  bool Inside(CPoint point) const;

  int m_width = 0, m_height = 0;
  CBitmap m_down, m_up, m_disabled, m_hover;
  // Looks of the last ordinary press; down and up before any, so that a
  // latch put down by its owner and re-clicked has valid ones.
  int m_pressedLook = kDown;
  int m_restoreLook = kUp;
  BOOL m_bHeld = FALSE;
  int m_state = kUp;
  BOOL m_bHovering = FALSE;
  CToolTipCtrl m_tip;
  bool m_bHasTip = false;
  bool m_bTipCreated = false;
  CString m_tipText;
  CString m_shownTip;
  int m_kind = kPush;
};
