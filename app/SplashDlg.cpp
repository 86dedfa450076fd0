#include "app/SplashDlg.h"

#include <cstring>

#include "program_base/AppVersion.h"
#include "app/VistrelApp.h"

BEGIN_MESSAGE_MAP(CSplashDlg, CDialog)
ON_WM_LBUTTONUP()
ON_WM_RBUTTONUP()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashDlg::CSplashDlg() : CDialog(IDD, nullptr) {}

CSplashDlg::~CSplashDlg() {
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

HBITMAP CSplashDlg::LoadPicture() {
    if (g_appVersion.m_bBrandLibrary) return g_hBrandLibrary ? LoadBitmapA(g_hBrandLibrary, "SPLASH") : nullptr;
    // The picture installed beside the program first, whatever folder it was
    // started from, then the one in the start folder.
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
        if (char* slash = std::strrchr(program, '\\')) {
            std::strcpy(slash + 1, "splash.bmp");
            if (HANDLE beside = LoadImageA(nullptr, program, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE))
                return static_cast<HBITMAP>(beside);
        }
    }
    return static_cast<HBITMAP>(LoadImageA(nullptr, "splash.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

BOOL CSplashDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (HBITMAP picture = LoadPicture()) {
        BITMAP info{};
        GetObjectA(picture, sizeof info, &info);
        MoveWindow(0, 0, info.bmWidth, info.bmHeight, TRUE);
        CenterWindow();
        SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        DeleteObject(picture);
    }
    if (m_bAutoClose) SetTimer(kCloseTimer, 2000, nullptr);
    return TRUE;
}

void CSplashDlg::Draw(HDC dc) {
    HBITMAP picture = LoadPicture();
    if (!picture) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
}

// Each ending only hides the window; the timer keeps running and ends it
// again, with no further effect, until the object goes.
void CSplashDlg::OnTimer(UINT_PTR) {
    EndDialog(IDOK);
    Default();
}

void CSplashDlg::OnLButtonUp(UINT, CPoint) {
    EndDialog(IDCANCEL);
    Default();
}

void CSplashDlg::OnRButtonUp(UINT, CPoint) {
    EndDialog(IDOK);
    Default();
}

void CSplashDlg::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    Draw(dc);
    ::EndPaint(m_hWnd, &ps);
}

BOOL CSplashDlg::OnEraseBkgnd(CDC* pDC) {
    Draw(pDC->GetSafeHdc());
    return TRUE;
}
