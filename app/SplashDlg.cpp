#include "app/SplashDlg.h"

#include "app/AppVersion.h"
#include "app/VistrelApp.h"

namespace {
constexpr UINT_PTR kCloseTimer = 100;
}

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_PAINT()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg() : CDialog(IDD, nullptr) {}

CSplashDlg::~CSplashDlg() {
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
    if (m_hPicture) DeleteObject(m_hPicture);
}

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (g_appVersion.m_bBrandLibrary && g_hBrandLibrary)
        m_hPicture = LoadBitmapA(g_hBrandLibrary, "SPLASH");
    else
        m_hPicture = static_cast<HBITMAP>(LoadImageA(nullptr, "splash.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (m_hPicture) {
        BITMAP info{};
        GetObjectA(m_hPicture, sizeof info, &info);
        const int x = (GetSystemMetrics(SM_CXSCREEN) - info.bmWidth) / 2;
        const int y = (GetSystemMetrics(SM_CYSCREEN) - info.bmHeight) / 2;
        SetWindowPos(nullptr, x, y, info.bmWidth, info.bmHeight, SWP_NOZORDER);
    }
    if (m_bAutoClose) SetTimer(kCloseTimer, 2000, nullptr);
    return TRUE;
}

void CSplashDlg::Close() {
    KillTimer(kCloseTimer);
    DestroyWindow();
}

void CSplashDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kCloseTimer) Close();
}

void CSplashDlg::OnLButtonUp(UINT, CPoint) { Close(); }

void CSplashDlg::OnRButtonUp(UINT, CPoint) { Close(); }

void CSplashDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_hPicture) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_hPicture);
        BITMAP info{};
        GetObjectA(m_hPicture, sizeof info, &info);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
}
