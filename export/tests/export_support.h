// Shared pieces of the export tests: host files, a scriptable core whose
// current record's time the side writer reads, and a main window that
// records the progress messages posted to it.
#pragma once

#include <afxwin.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/AviMerge.h"
#include "searchcore/FakeSearchCore.h"
#include "test_home.h"
#include "win32/paths.h"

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

// A main window that keeps every progress value posted to it.
class ProgressWindow : public CWnd {
 public:
  std::vector<int> values;
  std::function<void(int)> onValue;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SAVE_VIDEO_PROGRESS) {
      const int v = static_cast<int>(static_cast<LONG_PTR>(wParam));
      values.push_back(v);
      if (onValue) onValue(v);
      return 0;
    }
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
  CWinApp app_;

 public:
  IInxData record;
  std::unique_ptr<searchcore::FakeSearchCore> core;
  ProgressWindow main;
};

}  // namespace exporttest
