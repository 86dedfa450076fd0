// Child windows that look drawn straight onto the main window's skin: when
// erased they copy the piece of the main window's background bitmap that lay
// under them when they were created. No window-system transparency is used.
#pragma once

#include <afxwin.h>

// What the main window offers its see-through children: its background
// bitmap, loaded before any child is created and kept for its lifetime. The
// main window of the UI thread (AfxGetMainWnd) implements it.
class CSkinBackgroundSource {
 public:
  virtual ~CSkinBackgroundSource() = default;
  virtual CBitmap* GetSkinBackground() = 0;
};

class CTransparentWnd : public CWnd {
 public:
  CTransparentWnd() = default;
  ~CTransparentWnd() override;

  // Paints the background piece into `pDC` at (0, 0); TRUE.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

  // The window's rectangle in the main window's client coordinates, taken
  // once at creation, and the main window's background bitmap (not owned).
  // A subclass may replace both after the base's creation step.
  RECT m_rcInMain{};
  CBitmap* m_pBackground = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()
};

// A one- or two-line yellow label over the background piece: the main
// window's user-name label of the 32-channel editions.
class CLumWindow : public CTransparentWnd {
 public:
  CLumWindow() = default;
  ~CLumWindow() override;

  virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id);
  void SetText(CString text);

  CString m_strText = "test";

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
};

namespace text_cut {
// Byte length of the first `characters` UTF-8 characters of `text`.
int CharacterPrefix(const char* text, int characters);
// Number of UTF-8 characters of `text`.
int CharacterCount(const char* text);
}  // namespace text_cut
