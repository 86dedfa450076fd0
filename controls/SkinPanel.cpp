/*
 * Creates panels as plain child windows and paints their background by an unscaled bitmap copy, in
 * a static routine that other windows can share.
 */
#include "controls/SkinPanel.h"

#include "controls/Skin.h"

BOOL CSkinPanel::Create(const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL CSkinPanel::PaintBackground(CDC* pDC, CBitmap& background) { return PaintBitmap(*this, pDC, background); }

BOOL CSkinPanel::PaintBitmap(CWnd& window, CDC* pDC, CBitmap& background) {
  // Nothing is drawn without a bitmap, yet the background still counts as erased.
  if (!pDC || !background.GetSafeHandle()) return TRUE;
  CRect client;
  window.GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(pDC);
  CBitmap* old = memory.SelectObject(&background);
  pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
  return TRUE;
}
