// Reelbox: the player program at the head of every self-playing clip. Run as
// the clip, it reads its own file; given a path, it reads that clip.
//
//   Reelbox [--list] [clip]
//
// The clip's storage lies behind the program (see orno/clip_open.h); a file
// that is truncated, holds only the program, is not laid out by its parts,
// lacks this system's identity or has indexes past its parts is refused with
// a message and exit code 2; so is one whose frame or text-in records differ
// from their index entries or run past the data used, whether listed or
// played. Listed, such a clip's reason goes to standard error; played, it
// also shows in a message window, and the program ends with exit code 2 when
// that window is closed. When the clip carries a password, its MD5 digest
// must equal the stored one: listed, one line is read from standard input
// (the prompt goes to standard error), and another text ends with "Wrong
// password." and exit code 3; played, a small password window asks for it
// (masked), a wrong one is told in a message window and asked for again,
// and Cancel ends with exit code 3.
//
// --list prints one line per record, frames first in stored order, then the
// text-in lines:
//   <kind> key=<first>.<date-time hex>.<fine time> camera=<c> payload=<md5>
//          planes=<md5 or -> pcm=<md5 or ->
// kind: "key", "dependent" (pictures; planes = the MD5 of the decoded YV12
// picture), "audio" (pcm = the MD5 of the 8000 sample bytes with their
// per-word byte reversal undone), "text" (a text frame), and "textin"
// (camera = its camera mask in hex; payload = the MD5 of its text).
//
// Without --list the clip plays in a window titled "Reelbox": one tile per
// camera in a square of tiles (in camera order, row by row), each showing
// its camera's pictures at their recorded pace (a gap in the recording
// passes in a second), a white bar along the bottom growing with the share
// of records played, and the audio of the first camera that has any,
// played from the start. Each tile names its camera at its top left (the
// title the clip's header gives it, else "Camera <n>") and shows the
// recorded time of its picture at its bottom left.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dsound.h>

#include "h264_decoder.h"
#include "md5.h"
#include "orno/bank_pool.h"
#include "orno/clip_open.h"
#include "orno/file_pool.h"
#include "win32/paths.h"
#include "win32/resource.h"

namespace engine = vistrel::searchcore::engine;

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitBadClip = 2;
constexpr int kExitWrongPassword = 3;
constexpr std::size_t kTagHead = 16;
constexpr std::size_t kAudioBytes = 8000;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string hexDigest(const void* data, std::size_t length) {
  unsigned char d[16];
  MD5Digest(data, static_cast<unsigned int>(length), d);
  char out[33];
  for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
  return out;
}

bool tagged(const std::vector<std::uint8_t>& p) {
  return p.size() >= kTagHead && le16(p.data()) == 0x1D15 && le16(p.data() + 2) == 0xFFFF;
}
std::size_t bodyOffset(const std::vector<std::uint8_t>& p) { return kTagHead + le16(p.data() + 4) + le16(p.data() + 12); }

// An audio block's samples in their stored order, or empty when the block
// is not a tagged audio block.
std::vector<std::uint8_t> pcmOf(const std::vector<std::uint8_t>& p) {
  if (!tagged(p) || std::memcmp(p.data() + 8, "PEMB", 4) != 0) return {};
  const std::size_t at = bodyOffset(p);
  if (at + kAudioBytes > p.size()) return {};
  std::vector<std::uint8_t> pcm(p.begin() + static_cast<std::ptrdiff_t>(at),
                                p.begin() + static_cast<std::ptrdiff_t>(at + kAudioBytes));
  for (std::size_t w = 0; w + 4 <= pcm.size(); w += 4) std::reverse(pcm.begin() + w, pcm.begin() + w + 4);
  return pcm;
}

bool isTextBlock(const std::vector<std::uint8_t>& p) {
  return tagged(p) && le16(p.data() + 4) == 24 && le16(p.data() + 6) == 0x0100 && p.size() >= 40;
}

// Pictures of each camera decoded in stored order.
class Pictures {
 public:
  // The decoded picture, or null when it does not decode.
  const engine::YuvPicture* decode(int camera, const std::vector<std::uint8_t>& payload) {
    auto& d = decoders_[camera];
    if (!d) d = std::make_unique<engine::H264Decoder>();
    if (!d->ok()) return nullptr;
    const std::size_t at = tagged(payload) ? bodyOffset(payload) : 0;
    if (at >= payload.size()) return nullptr;
    if (d->decode(payload.data() + at, payload.size() - at, picture_) != engine::H264Decoder::Result::Picture)
      return nullptr;
    return &picture_;
  }

 private:
  std::map<int, std::unique_ptr<engine::H264Decoder>> decoders_;
  engine::YuvPicture picture_;
};

std::string keyText(const Orno::RecordKey& k) {
  char out[64];
  std::snprintf(out, sizeof out, "%u.%08x.%u", k.first, k.dateTime.bits, k.fineTime);
  return out;
}

// Every record of the clip read and checked, none kept: a damaged clip is
// refused before anything of it is listed or played. `each` sees every
// frame in stored order.
bool clipIsWhole(Orno::ClipFileReader& clip, std::vector<Orno::TextInRecord>& lines, std::vector<std::string>& texts,
                 const std::function<void(const Orno::FrameRecord&, const std::vector<std::uint8_t>&)>& each = {}) {
  Orno::FrameRecord f;
  std::vector<std::uint8_t> p;
  for (std::uint32_t i = 0, n = clip.frameCount(); i < n; ++i) {
    if (!clip.readFrame(i, f, p)) return false;
    if (each) each(f, p);
  }
  return clip.readTextIns(lines, texts);
}

// ---- the program's own windows: a reason told, a password asked -------------------

constexpr int kMessageDialog = 100, kPasswordDialog = 101;
constexpr int kMessageText = 1001, kPasswordEdit = 1002;

// The templates of the two windows, carried as the program's resources.
const char kMessageTemplate[] =
    "dialog 100\n"
    " caption \"Reelbox\"\n"
    " size 220 62\n"
    " style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER\n"
    " control STATIC 1001 \"\" 10 10 200 24\n"
    " control BUTTON IDOK \"OK\" 85 40 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP\n"
    "end\n";
const char kPasswordTemplate[] =
    "dialog 101\n"
    " caption \"Password\"\n"
    " size 180 64\n"
    " style WS_POPUP|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME|DS_CENTER\n"
    " control STATIC -1 \"This clip is protected. Password:\" 10 8 160 10\n"
    " control EDIT 1002 \"\" 10 20 160 12 ES_PASSWORD|ES_AUTOHSCROLL|WS_BORDER|WS_TABSTOP\n"
    " control BUTTON IDOK \"OK\" 64 42 50 14 BS_DEFPUSHBUTTON|WS_TABSTOP\n"
    " control BUTTON IDCANCEL \"Cancel\" 120 42 50 14 WS_TABSTOP\n"
    "end\n";

void registerWindows() {
  namespace res = vistrel::win32::res;
  static std::vector<unsigned char> pack;
  const auto entry = [](int id, const char* text) {
    res::Entry e;
    e.type = 5;  // RT_DIALOG
    e.id = static_cast<std::uint32_t>(id);
    e.data.assign(text, text + std::strlen(text));
    return e;
  };
  pack = res::writePack({entry(kMessageDialog, kMessageTemplate), entry(kPasswordDialog, kPasswordTemplate)});
  res::registerProgramResources(pack.data(), pack.size());
}

INT_PTR CALLBACK MessageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetDlgItemTextA(dialog, kMessageText, reinterpret_cast<const char*>(lParam));
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    ::EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

// Tells `text` in a message window and waits until it is closed.
void tell(HWND owner, const std::string& text) {
  ::DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kMessageDialog), owner, MessageProc,
                    reinterpret_cast<LPARAM>(text.c_str()));
}

bool digestMatches(const std::string& text, const Orno::ClipPassword& password) {
  unsigned char d[16];
  MD5Digest(text.data(), static_cast<unsigned int>(text.size()), d);
  return std::memcmp(d, password.digest, 16) == 0;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    ::SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wParam) == IDCANCEL) {
    ::EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (LOWORD(wParam) != IDOK) return FALSE;
  const auto* password = reinterpret_cast<const Orno::ClipPassword*>(::GetWindowLongPtrA(dialog, GWLP_USERDATA));
  char text[256] = {};
  ::GetDlgItemTextA(dialog, kPasswordEdit, text, sizeof text);
  if (password && digestMatches(text, *password)) {
    ::EndDialog(dialog, IDOK);
    return TRUE;
  }
  std::fprintf(stderr, "Wrong password.\n");
  tell(dialog, "Wrong password.");
  ::SetDlgItemTextA(dialog, kPasswordEdit, "");
  ::SetFocus(::GetDlgItem(dialog, kPasswordEdit));
  return TRUE;
}

const char kDamaged[] = "the clip's records are damaged";

int damaged() {
  std::fprintf(stderr, "Reelbox: %s.\n", kDamaged);
  return kExitBadClip;
}

// Played, the reason is also told in a window.
int refused(HWND owner, const std::string& reason) {
  tell(owner, "This clip cannot be played: " + reason + ".");
  return kExitBadClip;
}

int list(Orno::ClipFileReader& clip) {
  std::vector<Orno::TextInRecord> lines;
  std::vector<std::string> texts;
  if (!clipIsWhole(clip, lines, texts)) return damaged();
  Orno::FrameRecord f;
  std::vector<std::uint8_t> p;
  Pictures pictures;
  for (std::uint32_t i = 0, n = clip.frameCount(); i < n; ++i) {
    if (!clip.readFrame(i, f, p)) return damaged();
    std::string kind, planes = "-", pcm = "-";
    int camera = f.camera;
    if (f.kind == 2) {
      camera = f.textCamera;
      if (isTextBlock(p)) {
        kind = "text";
      } else {
        kind = "audio";
        const auto samples = pcmOf(p);
        if (!samples.empty()) pcm = hexDigest(samples.data(), samples.size());
      }
    } else {
      kind = f.kind == 0 ? "key" : "dependent";
      if (const engine::YuvPicture* y = pictures.decode(camera, p)) {
        const std::vector<std::uint8_t> pixels = y->packed();
        planes = hexDigest(pixels.data(), pixels.size());
      }
    }
    std::printf("%s key=%s camera=%d payload=%s planes=%s pcm=%s\n", kind.c_str(), keyText(f.key).c_str(), camera,
                hexDigest(p.data(), p.size()).c_str(), planes.c_str(), pcm.c_str());
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    std::printf("textin key=%s camera=%x payload=%s planes=- pcm=-\n", keyText(lines[i].key).c_str(),
                lines[i].cameraMask, hexDigest(texts[i].data(), texts[i].size()).c_str());
  return 0;
}

// ---- playing -------------------------------------------------------------------

// The window's layout: the cameras' tiles fill the client area above the
// position bar, in rows of `columns`, in the order of camera numbers.
constexpr int kBarHeight = 12;
// The longest pause between two pictures: a gap in the recording is
// played as one second.
constexpr std::int64_t kLongestPauseMs = 1000;

struct Tile {
  int camera = 0;
  std::vector<std::uint8_t> bgr;  // the picture shown, bottom-up rows; empty before the first
  int width = 0, height = 0;
  std::string name;  // the camera's title
  std::string time;  // the recorded time of the picture shown
};

// A record's recorded time as the recorder wrote it: 2026-12-07 09:00:11.
std::string recordedTime(const Orno::RecordKey& k) {
  const Orno::PackedDateTime t = k.dateTime;
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year(), t.month(), t.day(), t.hour(), t.minute(),
                t.second());
  return out;
}

// The title the clip's header gives a camera, else its number.
std::string cameraName(const Orno::ClipHeader& header, int camera) {
  if (camera >= 0 && camera < static_cast<int>(Orno::cameraCount)) {
    const char* title = header.titles[camera];
    const std::size_t n = strnlen(title, Orno::ClipHeader::titleSize);
    if (n > 0) return std::string(title, n);
  }
  return "Camera " + std::to_string(camera + 1);
}

// White text on a black box at (x, y); `bottom` places the box's lower
// edge at y.
void drawLabel(HDC dc, const std::string& text, int x, int y, bool bottom) {
  if (text.empty()) return;
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::TextOutA(dc, x, bottom ? y - size.cy : y, text.c_str(), static_cast<int>(text.size()));
}

struct Player {
  std::vector<Tile> tiles;
  int columns = 1;
  int shown = 0, total = 0;  // records played, records in the clip
};
Player g_player;

// Milliseconds since 1970 of a record's key: its month from the date-time
// word, the milliseconds within that month from the fine time.
std::int64_t keyMilliseconds(const Orno::RecordKey& k) {
  int year = k.dateTime.year(), month = k.dateTime.month();
  if (month < 1 || month > 12) month = 1;
  // Days from 1970-01-01 to the first of that month (civil calendar).
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
  // The fine time counts from day 1 of the month.
  return (days - 1) * 86400000LL + k.fineTime;
}

// Where tile `index` lies in a client area `width` x `height`.
RECT tileRect(int index, int width, int height) {
  const int columns = g_player.columns;
  const int rows = (static_cast<int>(g_player.tiles.size()) + columns - 1) / columns;
  const int c = index % columns, r = index / columns;
  const int pictureHeight = std::max(0, height - kBarHeight);
  return {width * c / columns, pictureHeight * r / std::max(1, rows), width * (c + 1) / columns,
          pictureHeight * (r + 1) / std::max(1, rows)};
}

void paintPlayer(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  RECT client;
  ::GetClientRect(hwnd, &client);
  HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
  for (std::size_t i = 0; i < g_player.tiles.size(); ++i) {
    const Tile& t = g_player.tiles[i];
    const RECT r = tileRect(static_cast<int>(i), client.right, client.bottom);
    if (t.bgr.empty()) {
      ::FillRect(dc, &r, black);
      continue;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = t.width;
    info.bmiHeader.biHeight = t.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, t.width, t.height, t.bgr.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
    HGDIOBJ font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, OPAQUE);
    ::SetBkColor(dc, RGB(0, 0, 0));
    ::SetTextColor(dc, RGB(255, 255, 255));
    drawLabel(dc, t.name, r.left + 4, r.top + 4, false);
    drawLabel(dc, t.time, r.left + 4, r.bottom - 4, true);
    ::SelectObject(dc, font);
  }
  if (g_player.tiles.empty()) {
    RECT r = {0, 0, client.right, std::max<LONG>(0, client.bottom - kBarHeight)};
    ::FillRect(dc, &r, black);
  }
  ::DeleteObject(black);
  RECT bar = {0, client.bottom - kBarHeight, client.right, client.bottom};
  HBRUSH back = ::CreateSolidBrush(RGB(32, 32, 32));
  ::FillRect(dc, &bar, back);
  ::DeleteObject(back);
  if (g_player.total > 0) {
    bar.right = static_cast<LONG>(static_cast<std::int64_t>(client.right) * g_player.shown / g_player.total);
    HBRUSH fore = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &bar, fore);
    ::DeleteObject(fore);
  }
  ::EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PlayerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    paintPlayer(hwnd);
    return 0;
  }
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

void toBgr(const engine::YuvPicture& y, Tile& out) {
  const int w = y.width, h = y.height;
  const int row = (w * 3 + 3) & ~3;
  out.width = w;
  out.height = h;
  out.bgr.assign(static_cast<std::size_t>(row) * h, 0);
  for (int r = 0; r < h; ++r) {
    std::uint8_t* line = out.bgr.data() + static_cast<std::size_t>(h - 1 - r) * row;
    const std::uint8_t* Y = y.planes[0] + static_cast<std::ptrdiff_t>(r) * y.strides[0];
    const std::uint8_t* V = y.planes[1] + static_cast<std::ptrdiff_t>(r / 2) * y.strides[1];
    const std::uint8_t* U = y.planes[2] + static_cast<std::ptrdiff_t>(r / 2) * y.strides[2];
    for (int c = 0; c < w; ++c) {
      const int yy = Y[c] - 16, u = U[c / 2] - 128, v = V[c / 2] - 128;
      const auto clip = [](int x) { return static_cast<std::uint8_t>(std::clamp(x, 0, 255)); };
      line[3 * c + 0] = clip((298 * yy + 516 * u + 128) >> 8);
      line[3 * c + 1] = clip((298 * yy - 100 * u - 208 * v + 128) >> 8);
      line[3 * c + 2] = clip((298 * yy + 409 * v + 128) >> 8);
    }
  }
}

bool pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return true;
}

// Keeps the window answering until the tick count reaches `due`; false
// when the window was closed.
bool waitUntil(ULONGLONG due) {
  for (;;) {
    if (!pump()) return false;
    const ULONGLONG now = ::GetTickCount64();
    if (now >= due) return true;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(due - now, 20)),
                                QS_ALLINPUT);
  }
}

// 8000 samples a second, 16 bits, one channel, played once from the start.
struct Sound {
  LPDIRECTSOUND device = nullptr;
  LPDIRECTSOUNDBUFFER buffer = nullptr;
  ~Sound() {
    if (buffer) buffer->Release();
    if (device) device->Release();
  }
  void play(HWND hwnd, const std::vector<std::uint8_t>& pcm) {
    if (pcm.empty() || DirectSoundCreate(nullptr, &device, nullptr) != DS_OK) return;
    device->SetCooperativeLevel(hwnd, DSSCL_NORMAL);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 16000;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwBufferBytes = static_cast<DWORD>(pcm.size());
    desc.lpwfxFormat = &format;
    if (device->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK) return;
    LPVOID p1 = nullptr, p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (buffer->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return;
    std::memcpy(p1, pcm.data(), n1);
    if (p2) std::memcpy(p2, pcm.data() + n1, n2);
    buffer->Unlock(p1, n1, p2, n2);
    buffer->Play(0, 0, 0);
  }
};

int play(Orno::ClipFileReader& clip) {
  // A first pass checks the clip and gathers what playing needs before it
  // starts: each frame's time, the cameras with pictures, and the samples
  // of the first camera that has audio. The pictures are read again as
  // they are shown.
  std::vector<std::int64_t> times;
  std::vector<int> cameras;
  std::vector<std::uint8_t> pcm;
  int audioCamera = -1;
  std::vector<Orno::TextInRecord> lines;
  std::vector<std::string> texts;
  const bool whole = clipIsWhole(clip, lines, texts, [&](const Orno::FrameRecord& f, const std::vector<std::uint8_t>& p) {
    times.push_back(keyMilliseconds(f.key));
    if (f.kind != 2) {
      if (std::find(cameras.begin(), cameras.end(), f.camera) == cameras.end()) cameras.push_back(f.camera);
      return;
    }
    if (isTextBlock(p)) return;
    const auto samples = pcmOf(p);
    if (samples.empty()) return;
    if (audioCamera < 0) audioCamera = f.textCamera;
    if (f.textCamera == audioCamera) pcm.insert(pcm.end(), samples.begin(), samples.end());
  });
  if (!whole) {
    damaged();
    return refused(nullptr, kDamaged);
  }
  // One tile per camera that has pictures, in a square of tiles.
  std::sort(cameras.begin(), cameras.end());
  std::map<int, std::size_t> tileOf;
  for (int camera : cameras) {
    tileOf[camera] = g_player.tiles.size();
    g_player.tiles.push_back(Tile{camera, {}, 0, 0, cameraName(clip.header, camera), {}});
  }
  while (g_player.columns * g_player.columns < static_cast<int>(cameras.size())) ++g_player.columns;
  g_player.total = static_cast<int>(times.size());

  WNDCLASSA wc{};
  wc.lpfnWndProc = PlayerProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "Reelbox";
  ::RegisterClassA(&wc);
  HWND hwnd = ::CreateWindowExA(0, "Reelbox", "Reelbox", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 660, 530, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (!hwnd) return kExitUsage;
  Sound sound;
  sound.play(hwnd, pcm);
  std::vector<std::uint8_t>().swap(pcm);

  // Each record at its recorded time after the first, gaps shortened.
  Pictures pictures;
  Orno::FrameRecord f;
  std::vector<std::uint8_t> payload;
  int result = 0;
  const ULONGLONG start = ::GetTickCount64();
  std::int64_t playedMs = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (i > 0) playedMs += std::clamp<std::int64_t>(times[i] - times[i - 1], 0, kLongestPauseMs);
    if (!waitUntil(start + static_cast<ULONGLONG>(playedMs))) break;
    // The file may have changed since it was checked.
    if (!clip.readFrame(static_cast<std::uint32_t>(i), f, payload)) {
      damaged();
      result = refused(hwnd, kDamaged);
      break;
    }
    g_player.shown = static_cast<int>(i + 1);
    const auto tile = tileOf.find(f.camera);
    if (f.kind != 2 && tile != tileOf.end())
      if (const engine::YuvPicture* y = pictures.decode(f.camera, payload)) {
        Tile& shownTile = g_player.tiles[tile->second];
        toBgr(*y, shownTile);
        shownTile.time = recordedTime(f.key);
      }
    ::InvalidateRect(hwnd, nullptr, FALSE);
    ::UpdateWindow(hwnd);
  }
  // The last pictures stay until the window is closed.
  if (::IsWindow(hwnd)) {
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  return result;
}

// Listed, the password is one line of standard input; played, it is asked
// for in the password window until it is right or the window is cancelled.
bool passwordAccepted(const Orno::ClipFileReader& clip, bool listing) {
  if (!clip.password.set) return true;
  if (!listing)
    return ::DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kPasswordDialog), nullptr, PasswordProc,
                             reinterpret_cast<LPARAM>(&clip.password)) == IDOK;
  std::fprintf(stderr, "Password: ");
  std::fflush(stderr);
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return digestMatches(line, clip.password);
}

}  // namespace

int main(int argc, char** argv) {
  bool listing = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list")
      listing = true;
    else if (path.empty())
      path = a;
    else {
      std::fprintf(stderr, "usage: Reelbox [--list] [clip]\n");
      return kExitUsage;
    }
  }
  if (path.empty()) {
    char own[1024] = {};
    ::GetModuleFileNameA(nullptr, own, sizeof own - 1);
    path = own;
  } else if (path[0] == '/') {
    std::string windows;
    if (vistrel::win32::toWindowsPath(path, windows)) path = windows;
  }
  if (!listing) registerWindows();
  Orno::g_filePool = new Orno::FilePool;
  Orno::ClipFileReader clip;
  const Orno::ClipFileReader::Status status = clip.open(path.c_str());
  int result = 0;
  if (status != Orno::ClipFileReader::Status::ok) {
    std::fprintf(stderr, "Reelbox: %s: %s.\n", path.c_str(), Orno::ClipFileReader::statusText(status));
    result = listing ? kExitBadClip : refused(nullptr, Orno::ClipFileReader::statusText(status));
  } else if (!passwordAccepted(clip, listing)) {
    if (listing) std::fprintf(stderr, "Wrong password.\n");
    result = kExitWrongPassword;
  } else {
    result = listing ? list(clip) : play(clip);
  }
  clip.close();
  delete Orno::g_filePool;
  Orno::g_filePool = nullptr;
  return result;
}
