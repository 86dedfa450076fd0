// Shared pieces of the export tests: host files, a scriptable core whose
// current record's time the side writer reads, and a main window that
// records the progress messages posted to it.
#pragma once

#include <afxwin.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "export/AviMerge.h"
#include "searchcore/FakeSearchCore.h"
#include "searchcore/IRegistry.h"
#include "resource_home.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/paths.h"

#include <vfw.h>

namespace exporttest {

inline std::string host(const std::string& windows) {
  std::string h;
  vistrel::win32::toHostPath(windows, h);
  return h;
}

inline std::vector<unsigned char> readHost(const std::string& hostPath) {
  std::vector<unsigned char> out;
  std::FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  return out;
}

inline bool existsWin(const std::string& windows) { return ::GetFileAttributesA(windows.c_str()) != INVALID_FILE_ATTRIBUTES; }

inline std::string run(const std::string& cmd) {
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The frames of a written video stream as packed bottom-up pixels.
inline std::vector<std::vector<BYTE>> frames(const std::string& file) {
  std::vector<std::vector<BYTE>> out;
  PAVISTREAM s = nullptr;
  if (AVIStreamOpenFromFileA(&s, file.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK) return out;
  PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
  for (LONG i = 0; g && i < AVIStreamLength(s); ++i) {
    auto* dib = static_cast<const BYTE*>(AVIStreamGetFrame(g, i));
    if (!dib) break;
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    out.emplace_back(dib + 40, dib + 40 + h->biWidth * h->biHeight * 3);
  }
  if (g) AVIStreamGetFrameClose(g);
  AVIStreamRelease(s);
  return out;
}

// A top-down 24-bit picture whose pixel (x, y) is (x, y, tag).
inline std::vector<BYTE> picture(int w, int h, BYTE tag) {
  std::vector<BYTE> p(static_cast<std::size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* d = &p[static_cast<std::size_t>((y * w + x) * 3)];
      d[0] = static_cast<BYTE>(x);
      d[1] = static_cast<BYTE>(y);
      d[2] = tag;
    }
  return p;
}

class Bitmap {
 public:
  Bitmap(int w, int h, BYTE tag) {
    const auto p = picture(w, h, tag);
    bmp.CreateBitmap(w, h, 1, 24, p.data());
  }
  CBitmap bmp;
};

// A drive D: with this much free room (undone by clearDriveD).
inline void driveD(unsigned long long freeBytes) {
  const std::string dir = host("C:\\") + "/diskD";
  ::CreateDirectoryA("C:\\diskD", nullptr);
  setenv("VISTREL_DRIVE_D", (dir + ", fixed, free=" + std::to_string(freeBytes)).c_str(), 1);
  vistrel::win32::resetMachine();
}
inline void clearDriveD() {
  unsetenv("VISTREL_DRIVE_D");
  vistrel::win32::resetMachine();
}

// Sets the burner program's path in the program settings.
inline void setBurnerPath(const char* path) {
  IRegistry reg(0, true);
  ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", true));
  ASSERT_TRUE(reg.Set("BurnerPath", path));
  reg.Close();
}

// A main window that keeps every progress value posted to it.
class ProgressWindow : public CWnd {
 public:
  std::vector<int> values;
  std::function<void(int)> onValue;
  // Other messages of the user range, with their parameters.
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> others;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SAVE_VIDEO_PROGRESS) {
      const int v = static_cast<int>(static_cast<LONG_PTR>(wParam));
      values.push_back(v);
      if (onValue) onValue(v);
      return 0;
    }
    if (message >= WM_USER && message < WM_USER + 0x100) others.emplace_back(message, wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Core, application and main window for one test.
class ExportFixture {
 public:
  ExportFixture() : app_("Vistrel") {
    main.CreateEx(0, AfxRegisterWndClass(0), "Vistrel", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    app_.m_pMainWnd = &main;
    core = std::make_unique<searchcore::FakeSearchCore>(main.m_hWnd);
    core->m_pCurIndex = &record;
    g_pSearchCore = core.get();
    vistrel::win32::clearMessageBoxes();
  }
  ~ExportFixture() {
    g_pSearchCore = nullptr;
    if (main.m_hWnd) main.DestroyWindow();
  }
  // Handles what was posted so far.
  void drain() { PumpMessages(); }

 private:
  vistrel::test::TempHome home_;
  vistrel::test::ResourceLibrary resources_;
  CWinApp app_;

 public:
  IInxData record;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  ProgressWindow main;
};

}  // namespace exporttest
