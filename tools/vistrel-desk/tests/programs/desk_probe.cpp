// The program the desktop tool's tests drive: a borderless white window
// "Desk Probe" at (100,100), 400 x 300, that shows what reached it.
//  - a left click leaves a red 10 x 10 square at the point, a right click a
//    blue one, a double click a green one;
//  - every character it receives is added to the title of a second window
//    ("typed:" then the text; control characters as <13>, <9>, ...);
//  - a left button released away from where it went down (a drag) leaves a
//    magenta 10 x 10 square where it came up;
//  - F6 turns its background yellow; F5 plays half a second of a 440 Hz tone
//    (22050 Hz, 16-bit mono) through DirectSound.
// A third window "Desk Probe Lists" at (600,200) holds a list box of two
// rows, the second selected, and a button "Press" (id 7).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsound.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "win32/utf8.h"

namespace {

struct Mark {
  int x, y;
  COLORREF colour;
};
std::vector<Mark> marks;
POINT pressedAt{-1, -1};
COLORREF background = RGB(255, 255, 255);
std::string typed;
HWND textWindow = nullptr;

LPDIRECTSOUND sound = nullptr;
LPDIRECTSOUNDBUFFER tone = nullptr;

void playTone() {
  constexpr DWORD kRate = 22050;
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = kRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = kRate * 2;
  if (!sound) {
    if (DirectSoundCreate(nullptr, &sound, nullptr) != DS_OK) return;
    sound->SetCooperativeLevel(nullptr, DSSCL_NORMAL);
  }
  if (!tone) {
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_GLOBALFOCUS, f.nAvgBytesPerSec / 2, 0, &f, GUID_NULL};
    if (sound->CreateSoundBuffer(&d, &tone, nullptr) != DS_OK) return;
    void *p1, *p2;
    DWORD n1, n2;
    if (tone->Lock(0, d.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return;
    auto* s = static_cast<std::uint8_t*>(p1);
    for (DWORD i = 0; i < n1 / 2; ++i) {
      auto v = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate)));
      s[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
      s[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    tone->Unlock(p1, n1, p2, n2);
  }
  tone->SetCurrentPosition(0);
  tone->Play(0, 0, 0);
}

void addTyped(unsigned ch) {
  if (ch < 0x20)
    typed += "<" + std::to_string(ch) + ">";
  else
    vistrel::win32::appendUtf8(typed, static_cast<char32_t>(ch));
  SetWindowTextA(textWindow, ("typed:" + typed).c_str());
}

LRESULT CALLBACK probeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const COLORREF colour = msg == WM_LBUTTONDOWN   ? RGB(255, 0, 0)
                              : msg == WM_RBUTTONDOWN ? RGB(0, 0, 255)
                                                      : RGB(0, 255, 0);
      marks.push_back({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), colour});
      if (msg == WM_LBUTTONDOWN) pressedAt = {marks.back().x, marks.back().y};
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_LBUTTONUP: {
      const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      if (pressedAt.x >= 0 && (at.x != pressedAt.x || at.y != pressedAt.y)) {
        marks.push_back({at.x, at.y, RGB(255, 0, 255)});
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      pressedAt = {-1, -1};
      return 0;
    }
    case WM_CHAR:
      addTyped(static_cast<unsigned>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_F6) {
        background = RGB(255, 255, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else if (wParam == VK_F5) {
        playTone();
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT all;
      GetClientRect(hwnd, &all);
      HBRUSH brush = CreateSolidBrush(background);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      for (const Mark& m : marks) {
        RECT r{m.x - 5, m.y - 5, m.x + 5, m.y + 5};
        HBRUSH b = CreateSolidBrush(m.colour);
        FillRect(dc, &r, b);
        DeleteObject(b);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main() {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = probeProc;
  wc.lpszClassName = "DeskProbe";
  WNDCLASSA tc{};
  tc.lpfnWndProc = DefWindowProcA;
  tc.lpszClassName = "DeskProbeText";
  if (!RegisterClassA(&wc) || !RegisterClassA(&tc)) return 3;
  textWindow = CreateWindowExA(0, "DeskProbeText", "typed:", WS_POPUP | WS_VISIBLE, 600, 100, 200, 40, nullptr,
                               nullptr, nullptr, nullptr);
  HWND hwnd = CreateWindowExA(0, "DeskProbe", "Desk Probe", WS_POPUP, 100, 100, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
  if (!hwnd || !textWindow) return 4;
  HWND lists = CreateWindowExA(0, "DeskProbeText", "Desk Probe Lists", WS_POPUP | WS_VISIBLE, 600, 200, 200, 120,
                               nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 120, 60, lists,
                             reinterpret_cast<HMENU>(5), nullptr, nullptr);
  HWND press = CreateWindowExA(0, "Button", "Press", WS_CHILD | WS_VISIBLE, 10, 80, 60, 24, lists,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  if (!lists || !box || !press) return 4;
  SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
  SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("beta \"two\""));
  SendMessageA(box, LB_SETCURSEL, 1, 0);
  // Shown once it has the focus: from then on, keys reach it.
  SetFocus(hwnd);
  ShowWindow(hwnd, SW_SHOW);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (tone) tone->Release();
  if (sound) sound->Release();
  return 0;
}
