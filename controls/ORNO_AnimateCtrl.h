// The animated logo: the frames of "search_logo.avi" (current directory)
// played in a loop in a child window of the main window. With flag 2 one
// colour of the frames (m_crKey) is transparent and shows a snapshot of the
// parent taken at the first paint.
#pragma once

#include <afxwin.h>
#include <vfw.h>

class CORNO_AnimateCtrl : public CWnd {
 public:
  // Style bits taken out as the control's flags.
  static constexpr DWORD kCentre = 1;  // the frame at its own size, centred
  static constexpr DWORD kKeyed = 2;   // the key colour shows the parent
  static constexpr DWORD kPlay = 4;    // Open starts playing
  static constexpr UINT_PTR kFrameTimer = 9100;
  static constexpr const char* kFileName = "search_logo.avi";

  CORNO_AnimateCtrl();
  ~CORNO_AnimateCtrl() override;

  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL Open();
  BOOL Play(int endFrame);
  BOOL Stop();
  BOOL Close();

  int GetFrameTime() const { return m_nFrameTime; }
  int GetFrameCount() const { return m_nFrameCount; }
  int GetCurrentFrame() const { return m_nCurrentFrame; }
  bool IsPlaying() const { return m_bPlaying != FALSE; }
  CRect GetFrameRect() const { return CRect(m_nFrameX, m_nFrameY, m_nFrameX + m_nFrameWidth, m_nFrameY + m_nFrameHeight); }

  COLORREF m_crKey = RGB(0, 255, 0);

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void DropBackground();

  HDRAWDIB m_hDrawDib = nullptr;
  DWORD m_dwFlags = 0;
  int m_nFrameWidth = 0, m_nFrameHeight = 0;
  int m_nFrameX = 0, m_nFrameY = 0;
  CBitmap* m_pOldBitmap = nullptr;
  CBitmap m_background;
  CDC m_backgroundDC;
  int m_nFrameTime = 0;
  int m_nFrameCount = 0;
  int m_nCurrentFrame = 0;
  BOOL m_bPlaying = FALSE;
  int m_nLoopStart = 0;
  int m_nEndFrame = 0;
  int m_nRepeat = -1;
  BOOL m_bFirstErase = TRUE;
  PAVISTREAM m_pStream = nullptr;
  PGETFRAME m_pFrames = nullptr;
};

// The frame size of "search_logo.avi"; 0 x 0 when it cannot be opened.
void GetLogoAviSize(SIZE& size);

// The logo's top-left corner from "search_logo.pos" (two integers); (0, 0)
// when the file is missing or holds no numbers.
POINT ReadLogoPosition(const char* file = "search_logo.pos");
