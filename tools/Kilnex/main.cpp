// Kilnex: the disc-writing program the clip copy and the video export hand
// their files to. A window of class and title "Kilnex" on the desktop.
//
//   Kilnex                                 waits for questions until closed
//   Kilnex "<file>" "<destination>" [0|1]  writes the file to the disc
//
// Questions (sent to the window):
//   0x2914 (letter, KB)  the answer configured for size questions
//   0x2914 (letter, 0)   free space of the disc in KB
//   0x2913               stop: a running write ends with status 5
//   WM_CLOSE             the program ends
// While writing, the status goes to the window titled "Vistrel" as
// WM_USER+9490 (status, value): 0 started, 3 countdown seconds, 1 percent,
// then 2 (value = result, 0 success) or 5 (failure or stop) as the last
// message before the program exits.
//
// The destination's drive must be a CD-ROM drive of the machine map. When
// the drive is an image file, the file is added to the image's ISO 9660 file
// system by xorriso (a blank image gets the first session, later writes
// append a session); when it is a folder, the file is copied under it.
//
// Settings: the profile file "C:\Kilnex.ini"
//   [Size]  Answers=4,4,0   answers to the size questions in turn, the last
//                           one repeating (default 1: go on)
//           FreeKB=N        answer to the free-space question (default: the
//                           drive's free space; a 4.7 GB disc less the image)
//   [Burn]  Result=N        value of status 2 (default 0)
//           Fail=1          end with status 5 without writing
//           Countdown=N     seconds of countdown before writing (default 0)
//   [Log]   File=PATH       each question, answer and write appended as a line
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/paths.h"
#include "win32/profile.h"
#include "win32/user.h"

extern char** environ;

namespace {

constexpr UINT kMsgSize = 0x2914;
constexpr UINT kMsgStop = 0x2913;
constexpr UINT kMsgStatus = WM_USER + 9490;
constexpr UINT kMsgWriteEnded = WM_APP + 1;  // worker -> window: wParam status, lParam value
constexpr const char* kSettings = "C:\\Kilnex.ini";
constexpr long long kDiscKB = 4700000000LL / 1024;

HWND g_window = nullptr;
std::atomic<bool> g_stop{false};
bool g_reported = false;
std::vector<long> g_answers;
std::size_t g_nextAnswer = 0;
std::mutex g_logMutex;

std::string setting(const char* section, const char* key, const char* fallback = "") {
  char text[1024] = {};
  GetPrivateProfileStringA(section, key, fallback, text, sizeof text, kSettings);
  return text;
}

void logLine(const std::string& line) {
  const std::string file = setting("Log", "File");
  if (file.empty()) return;
  std::string host;
  if (!vistrel::win32::toHostPath(file, host)) return;
  std::lock_guard lock(g_logMutex);
  std::ofstream(host, std::ios::app) << line << '\n';
}

void loadAnswers() {
  std::stringstream list(setting("Size", "Answers", "1"));
  for (std::string item; std::getline(list, item, ',');) {
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (end != item.c_str()) g_answers.push_back(v);
  }
  if (g_answers.empty()) g_answers.push_back(1);
}

long nextSizeAnswer() {
  const long answer = g_answers[std::min(g_nextAnswer, g_answers.size() - 1)];
  ++g_nextAnswer;
  return answer;
}

long long freeKB(char letter) {
  const std::string fixed = setting("Size", "FreeKB");
  if (!fixed.empty()) return std::strtoll(fixed.c_str(), nullptr, 10);
  vistrel::win32::DriveInfo drive;
  if (!vistrel::win32::driveInfo(letter, drive)) return 0;
  if (drive.image) {
    struct stat st {};
    const long long used = ::stat(drive.target.c_str(), &st) == 0 ? st.st_size / 1024 : 0;
    return std::max(0LL, kDiscKB - used);
  }
  const std::string root = std::string(1, letter) + ":\\";
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr)) return 0;
  return static_cast<long long>(available.QuadPart / 1024);
}

void postStatus(WPARAM status, LPARAM value) {
  logLine("status " + std::to_string(status) + " " + std::to_string(value));
  if (HWND main = FindWindowA(nullptr, "Vistrel")) PostMessageA(main, kMsgStatus, status, value);
}

// Runs xorriso with the arguments; false when it fails or a stop arrives.
bool runXorriso(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("xorriso"));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "xorriso", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return false;
    if (g_stop) ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !g_stop && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The destination's path on the disc: "X:\a\b.exe" -> "/a/b.exe".
std::string discPath(const std::string& destination) {
  std::string path = destination.size() > 2 ? destination.substr(2) : std::string();
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  return path;
}

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::vector<char> buffer(1 << 20);
  while (in && !g_stop) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    out.write(buffer.data(), in.gcount());
    if (!out) return false;
  }
  return !g_stop;
}

// The write itself, on a worker thread; reports its end to the window.
void writeDisc(std::string file, std::string destination) {
  WPARAM status = 5;
  LPARAM value = 0;
  const int countdown = static_cast<int>(GetPrivateProfileIntA("Burn", "Countdown", 0, kSettings));
  for (int s = countdown; s > 0 && !g_stop; --s) {
    postStatus(3, s);
    for (int i = 0; i < 100 && !g_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  vistrel::win32::DriveInfo drive;
  std::string source;
  const bool fail = GetPrivateProfileIntA("Burn", "Fail", 0, kSettings) != 0;
  if (!fail && !g_stop && destination.size() >= 2 && destination[1] == ':' &&
      vistrel::win32::driveInfo(destination[0], drive) && drive.type == DRIVE_CDROM && drive.ready &&
      vistrel::win32::toHostPath(file, source)) {
    postStatus(1, 0);
    bool written = false;
    if (drive.image) {
      written = runXorriso({"-abort_on", "FAILURE", "-dev", "stdio:" + drive.target, "-map", source,
                            discPath(destination), "-commit"});
    } else {
      std::string target;
      written = vistrel::win32::toHostPath(destination, target) && copyFile(source, target);
    }
    if (written && !g_stop) {
      postStatus(1, 100);
      status = 2;
      value = static_cast<LPARAM>(GetPrivateProfileIntA("Burn", "Result", 0, kSettings));
    }
  }
  logLine("write \"" + file + "\" \"" + destination + "\" -> " + std::to_string(status) + " " +
          std::to_string(value));
  PostMessageA(g_window, kMsgWriteEnded, status, value);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgSize: {
      const char letter = static_cast<char>(wParam);
      const long answer = lParam == 0 ? static_cast<long>(freeKB(letter)) : nextSizeAnswer();
      logLine(std::string("size ") + letter + " " + std::to_string(lParam) + " -> " + std::to_string(answer));
      return answer;
    }
    case kMsgStop:
      logLine("stop");
      g_stop = true;
      return 0;
    case kMsgWriteEnded:
      g_reported = true;
      postStatus(wParam, lParam);
      DestroyWindow(hwnd);
      return 0;
    case WM_CLOSE:
      logLine("close");
      g_stop = true;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  loadAnswers();
  WNDCLASSA wc{};
  wc.lpfnWndProc = windowProc;
  wc.lpszClassName = "Kilnex";
  if (!RegisterClassA(&wc)) return 3;
  g_window = CreateWindowExA(0, "Kilnex", "Kilnex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 120, nullptr,
                             nullptr, nullptr, nullptr);
  if (!g_window) return 4;
  std::thread worker;
  bool writing = false;
  if (argc >= 3) {
    writing = true;
    logLine(std::string("start \"") + argv[1] + "\" \"" + argv[2] + "\" " + (argc > 3 ? argv[3] : ""));
    postStatus(0, 0);
    worker = std::thread(writeDisc, std::string(argv[1]), std::string(argv[2]));
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  if (worker.joinable()) worker.join();
  // A close ended the loop before the write could report its end.
  if (writing && !g_reported) postStatus(5, 0);
  return 0;
}
