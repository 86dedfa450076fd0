// The splash window shown while the main window starts: the branding
// library's bitmap "SPLASH" in the editions that carry it, else the start
// directory's "splash.bmp", centred and above every window. It ends itself
// after two seconds when asked to, and on a click.
#pragma once

#include <afxwin.h>

class CSplashDlg : public CDialog {
public:
    enum { IDD = 1102 };
    static constexpr UINT_PTR kCloseTimer = 100;
    CSplashDlg();
    ~CSplashDlg() override;

    // Set before creation: a 2000 ms timer then ends the window.
    bool m_bAutoClose = false;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    // The picture, loaded anew for each use; the caller frees it.
    static HBITMAP LoadPicture();
    void Draw(HDC dc);
};
