// The skinned progress bar: a background bitmap (base + "_BACK") and a bar
// bitmap (base + "_BAR") drawn inside a 4 x 2 pixel margin. The bar never
// moves back except to 0; hiding it resets it.
#pragma once

#include <afxwin.h>

class CORNO_ProgressBar : public CWnd {
 public:
  static constexpr UINT_PTR kStartTimer = 1000;
  static constexpr UINT_PTR kHideTimer = 1001;

  CORNO_ProgressBar() = default;
  ~CORNO_ProgressBar() override;

  // A visible child at `pos` (parent client coordinates), as large as the
  // "_BACK" bitmap.
  virtual BOOL Create(UINT id, CWnd* parent, const POINT* pos, const char* base);
  // Begins a run of `steps` (the value that means full).
  void Start(int steps);
  void SetPos(int pos);
  int GetPos() const { return m_nPos; }
  int GetSteps() const { return m_nSteps; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBack(CDC& dc);
  void DrawBar(CDC& dc);

  CBitmap m_back;
  CBitmap m_bar;
  int m_nSteps = 0;
  int m_nPos = 0;
  int m_nWidth = 0, m_nHeight = 0;
};
