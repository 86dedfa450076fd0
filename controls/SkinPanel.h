// The creation every skinned panel shares (tool panel, play panels, time
// table, calendar, bookmarks): a visible child of the default window class,
// without title, at a rectangle of the parent's client area.
#pragma once

#include <afxwin.h>

class CSkinPanel : public CWnd {
 public:
  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);

 // Copies `background` into the client area of `window` from its top-left
  // corner (nothing without a bitmap); TRUE.
  static BOOL PaintBitmap(CWnd& window, CDC* pDC, CBitmap& background);

 protected:
  // Copies `background` into the client area from its top-left corner; TRUE
  // (the background counts as erased).
  BOOL PaintBackground(CDC* pDC, CBitmap& background);
};
