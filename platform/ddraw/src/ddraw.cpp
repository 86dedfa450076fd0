// DirectDraw 7 over memory surfaces, the windows layer and the desktop.
//
// Objects: a DirectDraw object owns a Device (mode at creation, video memory
// in use, its surfaces); surfaces keep their Device alive. Every live Device
// is listed for the desktop's mode listener, which makes surfaces lost.
//
// Locks: the list of devices, then a device's mutex, then a surface's mutex.
// A blit holds the surface locks (the DirectDraw lock state, not a mutex) of
// both surfaces while it copies, taken in address order, and calls the
// windows layer (which takes its own lock) only while holding them.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "com/object.h"
#include "convert.h"
#include "ddraw.h"
#include "desktop/desktop.h"
#include "gdi_target.h"
#include "user_internal.h"

namespace vistrel::ddraw {
namespace {

using desktop::desktop;

// ---- failure injection and the driver --------------------------------------

struct Failure {
  // A call at this step returns `result` only after `skip` calls have passed and while `times` is
  // above zero. With times = 2 and skip = 1 the first call passes, the next two fail and later
  // ones pass again.
  HRESULT result = 0;
  int times = 0;
  int skip = 0;
};
// Guards both `g_failures` and `g_driver`, so the testing functions can change them while other
// threads use surfaces.
std::mutex g_testMutex;
std::array<Failure, static_cast<size_t>(testing::Step::Count)> g_failures;
testing::Driver g_driver;

// Zero means the step goes on normally, so callers return early only on a non-zero result. A step
// with no failures left returns before `skip` is looked at, so `skip` counts down only while a
// failure is armed.
HRESULT injected(testing::Step step) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  Failure& f = g_failures[static_cast<size_t>(step)];
  if (f.times <= 0) return 0;
  if (f.skip > 0) {
    --f.skip;
    return 0;
  }
  --f.times;
  return f.result;
}
// Returns a copy, so one request works with a single set of driver settings even if they are
// replaced while it runs.
testing::Driver driver() {
  std::lock_guard<std::mutex> lock(g_testMutex);
  return g_driver;
}

// ---- formats ---------------------------------------------------------------

enum class Format { RGB32, RGB24, YUY2, YV12 };

// For YV12 this is the luma plane alone, which makes width times this value the luma pitch.
// Whoever sizes a whole YV12 picture has to add the two chroma planes separately.
int bytesPerPixel(Format f) {
  switch (f) {
    case Format::RGB32: return 4;
    case Format::RGB24: return 3;
    case Format::YUY2: return 2;
    case Format::YV12: return 1;
  }
  return 4;
}

// The YUV bit counts are averages per pixel: YUY2 packs two pixels in four bytes (16 bits), while
// YV12 has 8 luma bits and two chroma bytes for every four pixels (8 + 4 = 12).
DDPIXELFORMAT pixelFormatOf(Format f) {
  DDPIXELFORMAT p{};
  p.dwSize = sizeof p;
  switch (f) {
    case Format::RGB32:
    case Format::RGB24:
      p.dwFlags = DDPF_RGB;
      p.dwRGBBitCount = f == Format::RGB32 ? 32 : 24;
      p.dwRBitMask = 0xFF0000;
      p.dwGBitMask = 0x00FF00;
      p.dwBBitMask = 0x0000FF;
      break;
    case Format::YUY2:
      p.dwFlags = DDPF_FOURCC;
      p.dwFourCC = FOURCC_YUY2;
      p.dwYUVBitCount = 16;
      break;
    case Format::YV12:
      p.dwFlags = DDPF_FOURCC | DDPF_YUV;
      p.dwFourCC = FOURCC_YV12;
      p.dwYUVBitCount = 12;
      break;
  }
  return p;
}

// Every desktop depth other than 24 is treated as 32-bit.
Format desktopFormat() { return desktop().bitsPerPixel() == 24 ? Format::RGB24 : Format::RGB32; }

// The format a request names; false for one we do not make.
bool formatFromRequest(const DDPIXELFORMAT& p, const testing::Driver& d, Format& out) {
  // A FOURCC request is settled here even if the RGB flag is set too. `out` is written only on
  // success, so the caller's default format survives a refusal.
  if (p.dwFlags & DDPF_FOURCC) {
    if (p.dwFourCC == FOURCC_YUY2 && d.yuy2) return out = Format::YUY2, true;
    if (p.dwFourCC == FOURCC_YV12 && d.yv12) return out = Format::YV12, true;
    return false;
  }
  if (p.dwFlags & DDPF_RGB) {
    // Only the one channel order that the row routines read and write is taken; other masks or an
    // alpha channel would need conversions that do not exist here.
    bool masks = p.dwRBitMask == 0xFF0000 && p.dwGBitMask == 0x00FF00 && p.dwBBitMask == 0x0000FF;
    if (!masks || (p.dwFlags & DDPF_ALPHAPIXELS)) return false;
    if (p.dwRGBBitCount == 32) return out = Format::RGB32, true;
    if (p.dwRGBBitCount == 24) return out = Format::RGB24, true;
  }
  return false;
}

// A picture in memory: packed rows, or for YV12 the three planes.
struct View {
  // Borrowed memory: the view neither owns nor keeps it, so whoever builds a view must keep the
  // pixels alive and in place while it is used.
  std::uint8_t* bits = nullptr;
  int width = 0, height = 0, pitch = 0;
  Format format = Format::RGB32;
  // V follows the luma plane directly and U follows V, each with half the pitch and half the rows.
  // For an 8x4 picture with pitch 8, luma takes bytes 0..31, V starts at 32 and U at 32 + 4 * 2 =
  // 40.
  std::uint8_t* vPlane() const { return bits + static_cast<std::ptrdiff_t>(pitch) * height; }
  std::uint8_t* uPlane() const { return vPlane() + static_cast<std::ptrdiff_t>(pitch / 2) * (height / 2); }
  std::uint8_t* row(int y) const { return bits + static_cast<std::ptrdiff_t>(y) * pitch; }
};

// False for empty and for inverted rectangles, which is also how callers recognise an empty result
// of `intersect`.
bool validRect(const RECT& r) { return r.left < r.right && r.top < r.bottom; }
bool insideOf(const RECT& r, int w, int h) { return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h; }
// Rectangles that do not meet give an inverted result: columns [0, 10) and [20, 30) give left 20
// and right 10. Check it with `validRect` before using its width as a size.
RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Source row `sy`, columns [x0, x1), as 32-bit pixels into out[0..x1-x0).
void sourceRow(const View& s, int sy, int x0, int x1, std::uint32_t* out) {
  const int n = x1 - x0;
  switch (s.format) {
    case Format::RGB32:
      std::memcpy(out, s.row(sy) + static_cast<std::ptrdiff_t>(x0) * 4, static_cast<size_t>(n) * 4);
      break;
    case Format::RGB24: rgb24RowToRgb32(s.row(sy) + static_cast<std::ptrdiff_t>(x0) * 3, out, n); break;
    case Format::YUY2: {
      // Start on a pixel pair; the first pixel of an odd start is skipped.
      const int even = x0 & ~1;
      // The two pixels of a YUY2 pair share their chroma bytes, so the row converter must begin at
      // an even column.
      if (even == x0) {
        yuy2RowToRgb32(s.row(sy) + static_cast<std::ptrdiff_t>(x0) * 2, out, n);
      } else {
        // For columns [5, 9) n is 4: five pixels from column 4 on are converted, and the last four
        // of them are copied out.
        std::vector<std::uint32_t> tmp(static_cast<size_t>(n) + 1);
        yuy2RowToRgb32(s.row(sy) + static_cast<std::ptrdiff_t>(even) * 2, tmp.data(), n + 1);
        std::memcpy(out, tmp.data() + 1, static_cast<size_t>(n) * 4);
      }
      break;
    }
    case Format::YV12: {
      // Two luma rows share one chroma row and two columns one chroma sample, so rows 2 and 3 both
      // read chroma row 1. As for YUY2, conversion starts at the even column to keep luma and
      // chroma in step.
      const int cp = s.pitch / 2, cy = sy / 2, even = x0 & ~1;
      const std::uint8_t* y = s.row(sy) + even;
      const std::uint8_t* v = s.vPlane() + static_cast<std::ptrdiff_t>(cy) * cp + even / 2;
      const std::uint8_t* u = s.uPlane() + static_cast<std::ptrdiff_t>(cy) * cp + even / 2;
      if (even == x0) {
        yuv420RowToRgb32(y, u, v, out, n);
      } else {
        std::vector<std::uint32_t> tmp(static_cast<size_t>(n) + 1);
        yuv420RowToRgb32(y, u, v, tmp.data(), n + 1);
        std::memcpy(out, tmp.data() + 1, static_cast<size_t>(n) * 4);
      }
      break;
    }
  }
}

struct Key {
  // Both ends belong to the range and each is a 24-bit colour. When low is above high nothing
  // matches.
  std::uint32_t low, high;
  bool match(std::uint32_t rgb) const {
    // The top byte of a 32-bit pixel is unused and may hold anything, so it must not take part in
    // the comparison.
    rgb &= 0xFFFFFF;
    return rgb >= low && rgb <= high;
  }
};

// Copies source rectangle `s` of `src` onto destination rectangle `d` of
// `dst` (stretching when the sizes differ), writing only the part of `d`
// inside `clip`. Both rectangles are inside their views; dst is RGB.
void blitRgb(const View& dst, const RECT& d, const RECT& clip, const View& src, const RECT& s, const Key* key) {
  // Only `c` is written, but all source positions are computed from the uncut `d`. A rectangle
  // drawn in several clip pieces therefore samples the same source pixels as one drawn whole.
  const RECT c = intersect(d, clip);
  if (!validRect(c)) return;
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const bool sameSize = dw == sw && dh == sh;
  std::vector<std::uint32_t> srow(static_cast<size_t>(sw));
  std::vector<int> map;
  if (!sameSize) {
    map.resize(static_cast<size_t>(c.right - c.left));
    // Each destination pixel takes the source pixel under its centre. With sw = 2 and dw = 4 the
    // offsets 0, 1, 2, 3 give 2/8, 6/8, 10/8, 14/8, so columns 0, 0, 1, 1. The result stays below
    // sw because 2 * offset + 1 is less than 2 * dw, and the 64-bit product cannot overflow for
    // surface sizes.
    for (int x = c.left; x < c.right; ++x)
      map[x - c.left] = static_cast<int>((2LL * (x - d.left) + 1) * sw / (2LL * dw));
  }
  std::vector<std::uint32_t> out(static_cast<size_t>(c.right - c.left));
  // Keyed and 24-bit writes read 32-bit source rows in place unless the
  // source is the destination itself.
  const bool direct = src.format == Format::RGB32 && src.bits != dst.bits;
  // Source rows are never negative, as `s` lies inside its view, so -1 matches none and the first
  // row is always converted.
  int converted = -1;  // the source row now in srow (rows repeat when enlarging)
  for (int y = c.top; y < c.bottom; ++y) {
    // The same centre rule as for columns. With equal heights (2k + 1) * sh / (2 * sh) is just k,
    // so this line serves unstretched copies as well.
    const int sy = s.top + static_cast<int>((2LL * (y - d.top) + 1) * sh / (2LL * dh));
    std::uint8_t* drow = dst.row(y);
    const int n = c.right - c.left;
    if (sameSize && !key && dst.format == Format::RGB32) {
      // Straight into the destination row.
      auto* o = reinterpret_cast<std::uint32_t*>(drow) + c.left;
      // The columns clipped off the left of `d` are skipped in the source too: with d.left = 10,
      // c.left = 14 and s.left = 0 reading starts at source column 4.
      sourceRow(src, sy, s.left + (c.left - d.left), s.left + (c.right - d.left), o);
      continue;
    }
    if (!sameSize && !key && dst.format == Format::RGB32) {
      // Enlarging repeats source rows: a repeated row is the row above again.
      auto* o = reinterpret_cast<std::uint32_t*>(drow) + c.left;
      // `converted` equals `sy` only after an earlier row of this call was written with the same
      // source row, so the destination row above already holds the finished pixels. Doubling a
      // picture converts every second row and copies the others.
      if (sy == converted && y > c.top) {
        std::memcpy(o, reinterpret_cast<const std::uint32_t*>(dst.row(y - 1)) + c.left, static_cast<size_t>(n) * 4);
        continue;
      }
      if (sy != converted) {
        // The whole source width is converted, since `map` holds columns relative to s.left and
        // may pick any of them.
        sourceRow(src, sy, s.left, s.right, srow.data());
        converted = sy;
      }
      const std::uint32_t* from = srow.data();
      const int* m = map.data();
      for (int i = 0; i < n; ++i) o[i] = from[m[i]];
      continue;
    }
    const std::uint32_t* line;
    // The keyed and 24-bit row routines declare their input and output as `__restrict`, so the two
    // must not overlap. A surface copied onto itself therefore goes through `out` in the branch
    // below.
    if (sameSize && direct) {
      // A 32-bit source of another surface is read where it lies.
      line = reinterpret_cast<const std::uint32_t*>(src.row(sy)) + s.left + (c.left - d.left);
    } else if (sameSize) {
      sourceRow(src, sy, s.left + (c.left - d.left), s.left + (c.right - d.left), out.data());
      line = out.data();
    } else {
      // A source row that serves several destination rows is converted once. The columns are
      // picked again for each row, because keyed pixels must be tested against each destination
      // row anyway.
      if (sy != converted) {
        sourceRow(src, sy, s.left, s.right, srow.data());
        converted = sy;
      }
      for (int i = 0; i < n; ++i) out[i] = srow[map[i]];
      line = out.data();
    }
    if (dst.format == Format::RGB32) {
      auto* o = reinterpret_cast<std::uint32_t*>(drow) + c.left;
      if (key) {
        keyedRowRgb32(line, o, n, key->low, key->high);
      } else {
        std::memcpy(o, line, static_cast<size_t>(n) * 4);
      }
    } else {  // RGB24
      std::uint8_t* o = drow + static_cast<std::ptrdiff_t>(c.left) * 3;
      if (key) {
        // Bytes of key pixels are left alone one pixel at a time; there is no row routine for a
        // keyed 24-bit destination.
        for (int i = 0; i < n; ++i)
          if (!key->match(line[i])) {
            o[3 * i] = static_cast<std::uint8_t>(line[i]);
            o[3 * i + 1] = static_cast<std::uint8_t>(line[i] >> 8);
            o[3 * i + 2] = static_cast<std::uint8_t>(line[i] >> 16);
          }
      } else {
        rgb32RowToRgb24(line, o, n);
      }
    }
  }
}

// Same-format, same-size copy of YUV pictures (whole pixel pairs).
void copyYuv(const View& dst, const RECT& d, const View& src, const RECT& s) {
  // There is no clipping here and odd edges would be rounded down, so the caller must have checked
  // that both rectangles are inside their surfaces, equal in size and on even coordinates.
  const int w = d.right - d.left, h = d.bottom - d.top;
  if (dst.format == Format::YUY2) {
    for (int y = 0; y < h; ++y)
      std::memcpy(dst.row(d.top + y) + d.left * 2, src.row(s.top + y) + s.left * 2, static_cast<size_t>(w) * 2);
    return;
  }
  for (int y = 0; y < h; ++y) std::memcpy(dst.row(d.top + y) + d.left, src.row(s.top + y) + s.left, w);
  // Chroma positions are the luma positions halved, with each surface's own chroma pitch. A
  // rectangle at left 4, top 2 starts in chroma column 2 of chroma row 1.
  const int dcp = dst.pitch / 2, scp = src.pitch / 2;
  for (int y = 0; y < h / 2; ++y) {
    std::memcpy(dst.vPlane() + (d.top / 2 + y) * dcp + d.left / 2, src.vPlane() + (s.top / 2 + y) * scp + s.left / 2,
                w / 2);
    std::memcpy(dst.uPlane() + (d.top / 2 + y) * dcp + d.left / 2, src.uPlane() + (s.top / 2 + y) * scp + s.left / 2,
                w / 2);
  }
}

// Fills the rectangle; whether any pixel was not the colour before. Each
// row is written from its first pixel of another colour on.
bool fillRgb(const View& dst, const RECT& r, std::uint32_t colour) {
  // The result lets the caller skip the change notice when a fill repeats what is already there,
  // so it must stay false only if no byte was written.
  bool changed = false;
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint8_t* row = dst.row(y);
    if (dst.format == Format::RGB32) {
      auto* first = reinterpret_cast<std::uint32_t*>(row) + r.left;
      auto* last = reinterpret_cast<std::uint32_t*>(row) + r.right;
      // All 32 bits are compared, so a pixel that differs only in its unused top byte counts as
      // changed and is written.
      first = std::find_if(first, last, [colour](std::uint32_t p) { return p != colour; });
      if (first == last) continue;
      std::fill(first, last, colour);
    } else {
      const auto b = static_cast<std::uint8_t>(colour), g = static_cast<std::uint8_t>(colour >> 8),
                 rd = static_cast<std::uint8_t>(colour >> 16);
      // `x` stops at the first pixel with a different byte; reaching r.right means that the row
      // already has the colour and is not written.
      int x = r.left;
      while (x < r.right && row[3 * x] == b && row[3 * x + 1] == g && row[3 * x + 2] == rd) ++x;
      if (x == r.right) continue;
      for (; x < r.right; ++x) {
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = rd;
      }
    }
    changed = true;
  }
  return changed;
}

// ---- COM plumbing ----------------------------------------------------------

using vistrel::com::ComObject;

class Surface;

// The desktop's state when a DirectDraw object was made. Restoring compares it whole, so a change
// of depth alone also counts as another mode.
struct Mode {
  int width = 0, height = 0, bpp = 0;
  bool operator==(const Mode&) const = default;
};
Mode currentMode() { return {desktop().width(), desktop().height(), desktop().bitsPerPixel()}; }

// What a DirectDraw object shares with its surfaces.
struct Device {
  // Guards the other members once surfaces exist, except `mode`, which is set once while the
  // owning object is constructed.
  std::mutex mutex;
  // Plain pointers without references: a surface enters the list in its constructor and leaves it
  // in its destructor, both under `mutex`, so an entry seen with the mutex held points to a
  // surface whose memory still exists.
  std::vector<Surface*> surfaces;
  Mode mode;
  // Bytes of the surfaces that are neither in system memory nor primary; it is checked against the
  // driver's video memory before a new one is made.
  std::uint64_t videoInUse = 0;
  bool hasPrimary = false;
  DWORD level = 0;  // cooperative level, 0 until set
};

std::mutex g_devicesMutex;
// Weak pointers, so that listing a device does not keep it alive. Expired entries stay until the
// next DirectDraw object is made and are skipped by `loseAll`.
std::vector<std::weak_ptr<Device>>& devices() {
  static std::vector<std::weak_ptr<Device>> list;
  return list;
}
void loseAll(bool evenSystemMemory);
void watchModeChanges() {
  static std::once_flag once;
  // The listener is registered once for the process, however many DirectDraw objects are created.
  // It passes false, so surfaces in system memory survive a mode change.
  std::call_once(once, [] { desktop().onModeChange([] { loseAll(false); }); });
}

// Names the window that a primary surface draws into. It holds no clip list itself: the surface
// asks the windows layer for the window's visible area on each blit.
class Clipper final : public ComObject<IDirectDrawClipper> {
 public:
  HRESULT SetHWnd(DWORD flags, HWND window) override {
    if (flags != 0) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = injected(testing::Step::SetHWnd)) return hr;
    // A null window is accepted and detaches the clipper, after which a primary surface with it
    // draws into its own memory.
    if (window != nullptr && !win32::isLocalWindow(window)) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
  }
  HRESULT GetHWnd(HWND* window) override {
    if (window == nullptr) return DDERR_INVALIDPARAMS;
    *window = window_.load();
    return DD_OK;
  }
  HWND window() const { return window_.load(); }

 private:
  // Atomic because blits read it on their own threads without a lock shared with `SetHWnd`.
  std::atomic<HWND> window_{nullptr};
};

// The overlay shown on the desktop now (one at a time).
std::mutex g_overlayMutex;
// A plain pointer guarded by `g_overlayMutex`. The surface's destructor clears it through
// `hideOverlay`, so it cannot outlive the surface.
Surface* g_shownOverlay = nullptr;

// A picture in ordinary memory with the DirectDraw rules on top. `Lock`, `GetDC` and blits take
// the surface's lock state with `acquire` and give it back with `release`; `mutex_` guards only
// the bookkeeping and is not held while pixels are copied. Blits run through `transfer`, which
// checks rectangles and takes the locks, and `draw`, which picks the target and copies. After a
// change, `changed` raises the uniqueness value and refreshes a shown overlay.
class Surface final : public ComObject<IDirectDrawSurface7> {
 public:
  Surface(std::shared_ptr<Device> device, DWORD caps, Format format, int width, int height, bool primary)
      : device_(std::move(device)), caps_(caps), format_(format), width_(width), height_(height), primary_(primary) {
    // Rows are packed with no padding, so a 24-bit row of 5 pixels has a pitch of 15.
    pitch_ = width * bytesPerPixel(format);
    size_t bytes = static_cast<size_t>(pitch_) * height;
    // An 8x4 YV12 picture needs 32 luma bytes and 2 * 4 * 2 = 16 chroma bytes, 48 in all.
    if (format == Format::YV12) bytes += 2 * static_cast<size_t>(pitch_ / 2) * (height / 2);
    memory_.assign(bytes, 0);
    // 0x80 is neutral chroma; zeros there would show as a strong colour instead of black.
    if (format == Format::YV12) std::fill(memory_.begin() + static_cast<std::ptrdiff_t>(pitch_) * height, memory_.end(), 0x80);
    if (format == Format::YUY2)
      for (size_t i = 1; i < memory_.size(); i += 2) memory_[i] = 0x80;
    // The memory was just zeroed, which agrees with the initial `uniformColour_` of 0. YUV
    // surfaces are left out because their bytes do not all hold one pixel value.
    uniform_ = !primary && (format == Format::RGB32 || format == Format::RGB24);
    // What is counted and listed here is taken back in the destructor with the same conditions;
    // change the two together.
    std::lock_guard<std::mutex> lock(device_->mutex);
    device_->surfaces.push_back(this);
    if (inVideoMemory()) device_->videoInUse += memory_.size();
    if (primary_) device_->hasPrimary = true;
  }

  // ---- IDirectDrawSurface7 -------------------------------------------------

  HRESULT Blt(LPRECT destRect, IDirectDrawSurface7* srcSurface, LPRECT srcRect, DWORD flags, LPDDBLTFX fx) override {
    if (HRESULT hr = injected(testing::Step::Blt)) return hr;
    const bool wait = (flags & DDBLT_WAIT) != 0;
    // Refused before anything else is read, so a combination with a fill or a source key fails as
    // well.
    if (flags & (DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE | DDBLT_DDFX)) return DDERR_UNSUPPORTED;
    // A fill ignores the source surface and rectangle, and takes its colour as a raw pixel value
    // from `fx`.
    if (flags & DDBLT_COLORFILL) {
      if (fx == nullptr) return DDERR_INVALIDPARAMS;
      return transfer(destRect, nullptr, nullptr, nullptr, wait, fx->dwFillColor);
    }
    // The cast assumes that the surface was made by this implementation; a foreign
    // IDirectDrawSurface7 must not be passed.
    auto* src = static_cast<Surface*>(srcSurface);
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    Key key{};
    const Key* keyPtr = nullptr;
    // The key given with the call wins over the one stored in the source surface when both flags
    // are set.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
      if (fx == nullptr) return DDERR_INVALIDPARAMS;
      key = {fx->ddckSrcColorkey.dwColorSpaceLowValue & 0xFFFFFF, fx->ddckSrcColorkey.dwColorSpaceHighValue & 0xFFFFFF};
      keyPtr = &key;
    } else if (flags & DDBLT_KEYSRC) {
      if (!src->sourceKey(key)) return DDERR_NOCOLORKEY;
      keyPtr = &key;
    }
    return transfer(destRect, src, srcRect, keyPtr, wait, 0);
  }

  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface7* srcSurface, LPRECT srcRect, DWORD trans) override {
    if (HRESULT hr = injected(testing::Step::Blt)) return hr;
    auto* src = static_cast<Surface*>(srcSurface);
    if (src == nullptr) return DDERR_INVALIDPARAMS;
    RECT s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
    // The destination takes its size from the source, so BltFast never stretches: a 30x40 source
    // at (10, 20) covers {10, 20, 40, 60}. An inverted source rectangle gives an inverted
    // destination, which `transfer` refuses.
    RECT d{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + (s.right - s.left),
           static_cast<LONG>(y) + (s.bottom - s.top)};
    Key key{};
    const Key* keyPtr = nullptr;
    if (trans & DDBLTFAST_DESTCOLORKEY) return DDERR_UNSUPPORTED;
    if (trans & DDBLTFAST_SRCCOLORKEY) {
      if (!src->sourceKey(key)) return DDERR_NOCOLORKEY;
      keyPtr = &key;
    }
    return transfer(&d, src, &s, keyPtr, (trans & DDBLTFAST_WAIT) != 0, 0);
  }

  HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    if (key == nullptr) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(mutex_);
    // A known kind with no key set falls through both tests and the next check to
    // DDERR_NOCOLORKEY, while an unknown kind is a parameter error.
    if (flags == DDCKEY_SRCBLT && hasSrcKey_) return *key = srcKey_, DD_OK;
    if (flags == DDCKEY_DESTOVERLAY && hasDestOverlayKey_) return *key = destOverlayKey_, DD_OK;
    if (flags != DDCKEY_SRCBLT && flags != DDCKEY_DESTOVERLAY) return DDERR_INVALIDPARAMS;
    return DDERR_NOCOLORKEY;
  }

  HRESULT GetDC(HDC* dc) override {
    if (dc == nullptr) return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT hr = injected(testing::Step::GetDC)) return hr;
    if (format_ != Format::RGB32 && format_ != Format::RGB24) return DDERR_CANTCREATEDC;
    // The lock state stays taken until `ReleaseDC`, so other threads' blits cannot run in between.
    // Every failure after this point has to call `release`, or the surface would stay busy for
    // good.
    if (HRESULT hr = acquire(true); hr != DD_OK) return hr;
    // Drawing through the DC is not seen here, so the one-colour knowledge has to be given up
    // beforehand.
    uniform_ = false;
    win32::DrawTarget target;
    HWND window = primary_ ? clipperWindow() : nullptr;
    if (window != nullptr) {
      RECT screen;
      if (!win32::windowDrawTarget(window, false, target, false) || !win32::windowScreenRect(window, screen)) {
        release();
        return DDERR_CANTCREATEDC;
      }
      target.originX -= screen.left;  // device (0,0) is the screen's corner
      target.originY -= screen.top;
    } else {
      target.pixels = {memory_.data(), width_, height_, pitch_, bytesPerPixel(format_) * 8};
    }
    HDC made = win32::makeDC(target, nullptr);
    if (made == nullptr) {
      release();
      return DDERR_CANTCREATEDC;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The list serves three purposes: `ReleaseDC` accepts only DCs found in it, `Unlock` refuses
    // while it is not empty, and the destructor destroys what was not released.
    dcs_.push_back(made);
    *dc = made;
    return DD_OK;
  }

  HRESULT ReleaseDC(HDC dc) override {
    {
      // `mutex_` is dropped before `release`, which locks it again; it is not recursive.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find(dcs_.begin(), dcs_.end(), dc);
      if (it == dcs_.end()) return DDERR_INVALIDPARAMS;
      dcs_.erase(it);
    }
    win32::destroyDC(dc);
    release();
    changed();
    return DD_OK;
  }

  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override {
    if (format == nullptr) return DDERR_INVALIDPARAMS;
    *format = pixelFormatOf(format_);
    return DD_OK;
  }

  HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override {
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    describe(*desc);
    return DD_OK;
  }

  HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override {
    if (clipper == nullptr) return DDERR_INVALIDPARAMS;
    // The caller gets a reference of its own and must release it. With no clipper the pointer is
    // set to null as well as the error being returned.
    std::lock_guard<std::mutex> lock(mutex_);
    *clipper = clipper_;
    if (clipper_ == nullptr) return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
  }

  HRESULT IsLost() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return lost_ ? DDERR_SURFACELOST : DD_OK;
  }

  HRESULT GetUniquenessValue(LPDWORD value) override {
    if (value == nullptr) return DDERR_INVALIDPARAMS;
    *value = uniqueness_.load(std::memory_order_acquire);
    return DD_OK;
  }

  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override {
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    // A rectangle of a YV12 surface lies in three planes, which one pointer and one pitch cannot
    // describe, so only the whole picture can be locked.
    if (rect && (format_ == Format::YV12 || !validRect(*rect) || !insideOf(*rect, width_, height_)))
      return DDERR_INVALIDRECT;
    if (HRESULT hr = injected(testing::Step::Lock)) return hr;
    // DDLOCK_DONOTWAIT wins if both flags are given. Even with waiting, a second lock from the
    // thread that holds the first returns DDERR_SURFACEBUSY.
    if (HRESULT hr = acquire((flags & DDLOCK_WAIT) != 0 && !(flags & DDLOCK_DONOTWAIT)); hr != DD_OK) return hr;
    uniform_ = false;
    // `describe` clears the whole structure, so the pointer and its flag have to be set after it.
    describe(*desc);
    std::uint8_t* base = memory_.data();
    // With an RGB32 surface 100 pixels wide the pitch is 400, so a rectangle at left 10, top 2
    // starts at byte 2 * 400 + 10 * 4 = 840.
    if (rect) base += static_cast<std::ptrdiff_t>(rect->top) * pitch_ + rect->left * bytesPerPixel(format_);
    desc->lpSurface = base;
    desc->dwFlags |= DDSD_LPSURFACE;
    return DD_OK;
  }

  HRESULT Unlock(LPRECT rect) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // While a DC is out the lock belongs to `GetDC` and has to be ended by `ReleaseDC`.
      if (!locked_ || !dcs_.empty()) return DDERR_NOTLOCKED;
    }
    release();
    changed();
    return DD_OK;
  }

  HRESULT Restore() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!lost_) return DD_OK;
    // The size and depth date from the device's creation, so a surface can come back only when the
    // desktop has returned to that mode.
    if (!(currentMode() == device_->mode)) return DDERR_WRONGMODE;
    lost_ = false;
    uniform_ = false;
    // Losing and restoring leave the pixel memory as it is, but the new value tells callers that
    // they cannot count on the old contents.
    uniqueness_.fetch_add(1, std::memory_order_acq_rel);
    return DD_OK;
  }

  HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
    if (HRESULT hr = injected(testing::Step::SetClipper)) return hr;
    // The new reference is taken before the old one is dropped, so setting the clipper that is
    // already attached cannot destroy it in between.
    if (clipper) clipper->AddRef();
    IDirectDrawClipper* old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      old = clipper_;
      clipper_ = static_cast<Clipper*>(clipper);
    }
    // Released outside `mutex_`, because it may be the last reference and run the clipper's
    // destructor.
    if (old) old->Release();
    return DD_OK;
  }

  HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override {
    if (HRESULT hr = injected(testing::Step::SetColorKey)) return hr;
    const bool range = (flags & DDCKEY_COLORSPACE) != 0;
    const DWORD which = flags & ~DDCKEY_COLORSPACE;
    DDCOLORKEY k{};
    // Without DDCKEY_COLORSPACE the high value is ignored and the range is the single low colour.
    // A null key removes the stored one.
    if (key) k = {key->dwColorSpaceLowValue, range ? key->dwColorSpaceHighValue : key->dwColorSpaceLowValue};
    std::lock_guard<std::mutex> lock(mutex_);
    if (which == DDCKEY_SRCBLT) {
      hasSrcKey_ = key != nullptr;
      srcKey_ = k;
    } else if (which == DDCKEY_DESTOVERLAY) {
      if (!primary_) return DDERR_INVALIDPARAMS;
      hasDestOverlayKey_ = key != nullptr;
      destOverlayKey_ = k;
    } else {
      return DDERR_INVALIDPARAMS;
    }
    return DD_OK;
  }

  // Shows or hides this surface over the desktop. The pixels do not go into the primary surface:
  // `refreshOverlay` converts them into a separate picture, which the desktop shows where its own
  // pixels have the key colour.
  HRESULT UpdateOverlay(LPRECT srcRect, IDirectDrawSurface7* dest, LPRECT destRect, DWORD flags,
                        LPDDOVERLAYFX fx) override {
    if (!(caps_ & DDSCAPS_OVERLAY)) return DDERR_NOTAOVERLAYSURFACE;
    auto* primary = static_cast<Surface*>(dest);
    if (primary == nullptr || !primary->primary_) return DDERR_INVALIDPARAMS;
    if (flags & DDOVER_HIDE) {
      hideOverlay();
      return DD_OK;
    }
    if (!(flags & DDOVER_SHOW)) return DDERR_INVALIDPARAMS;
    DDCOLORKEY key{};
    if (flags & DDOVER_KEYDESTOVERRIDE) {
      if (fx == nullptr) return DDERR_INVALIDPARAMS;
      key = fx->dckDestColorkey;
    } else if (flags & DDOVER_KEYDEST) {
      if (primary->GetColorKey(DDCKEY_DESTOVERLAY, &key) != DD_OK) return DDERR_NOCOLORKEY;
    } else {
      return DDERR_UNSUPPORTED;  // the desktop shows overlays through a key only
    }
    RECT s = srcRect ? *srcRect : RECT{0, 0, width_, height_};
    RECT d = destRect ? *destRect : RECT{0, 0, primary->width_, primary->height_};
    // The destination only has to be non-empty and may reach beyond the primary surface; the
    // source must be inside this one.
    if (!validRect(s) || !insideOf(s, width_, height_) || !validRect(d)) return DDERR_INVALIDRECT;
    if (IsLost() != DD_OK) return DDERR_SURFACELOST;
    {
      std::lock_guard<std::mutex> lock(g_overlayMutex);
      // Only one overlay is shown at a time, so the new one takes the place of the former, whose
      // flag is cleared to stop its refreshes.
      if (g_shownOverlay && g_shownOverlay != this) g_shownOverlay->overlayShown_ = false;
      g_shownOverlay = this;
      overlaySrc_ = s;
      overlayDst_ = d;
      // The desktop takes a single key colour, so only the low end of a range is used.
      overlayKey_ = key.dwColorSpaceLowValue & 0xFFFFFF;
      overlayShown_ = true;
    }
    // Called after the block above has ended, because `refreshOverlay` locks `g_overlayMutex`
    // itself and would otherwise wait for its own thread.
    refreshOverlay();
    return DD_OK;
  }

  // ---- for the device --------------------------------------------------------

  void lose(bool evenSystemMemory) {
    if (!evenSystemMemory && (caps_ & DDSCAPS_SYSTEMMEMORY)) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lost_ = true;
    }
    // Threads waiting in `acquire` wake up, see `lost_` and return DDERR_SURFACELOST instead of
    // waiting for an unlock.
    unlocked_.notify_all();
  }
  bool isPrimary() const { return primary_; }

 protected:
  ~Surface() override {
    // Comes first: the desktop was given a plain pointer to `picture_`, which is freed with this
    // object.
    hideOverlay();
    if (clipper_) clipper_->Release();
    for (HDC dc : dcs_) win32::destroyDC(dc);
    // `loseAll` walks the list with this mutex held, so the destructor waits here until a running
    // walk is done with the surface.
    std::lock_guard<std::mutex> lock(device_->mutex);
    auto& list = device_->surfaces;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (inVideoMemory()) device_->videoInUse -= memory_.size();
    if (primary_) device_->hasPrimary = false;
  }

 private:
  // The primary surface carries the video memory flag in its caps but stands for the screen, so it
  // is not counted as used memory.
  bool inVideoMemory() const { return !(caps_ & DDSCAPS_SYSTEMMEMORY) && !primary_; }
  View view() { return {memory_.data(), width_, height_, pitch_, format_}; }
  HWND clipperWindow() {
    std::lock_guard<std::mutex> lock(mutex_);
    return clipper_ ? clipper_->window() : nullptr;
  }
  bool sourceKey(Key& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!hasSrcKey_) return false;
    // The ends are cut to 24 bits, as `Key` expects, so a caller's stray top byte does not spoil
    // the match.
    key = {srcKey_.dwColorSpaceLowValue & 0xFFFFFF, srcKey_.dwColorSpaceHighValue & 0xFFFFFF};
    return true;
  }

  void describe(DDSURFACEDESC2& d) {
    std::memset(&d, 0, sizeof d);
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(width_);
    d.dwHeight = static_cast<DWORD>(height_);
    d.lPitch = pitch_;
    d.ddpfPixelFormat = pixelFormatOf(format_);
    d.ddsCaps.dwCaps = caps_;
  }

  // The DirectDraw lock of the surface (Lock, GetDC, blits).
  HRESULT acquire(bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      // Tested again after each wake-up, since a surface may be lost while a thread waits for it.
      if (lost_) return DDERR_SURFACELOST;
      if (!locked_) break;
      // The holder would wait for itself for ever, so it gets the busy error even when it asked to
      // wait.
      if (!wait || locker_ == std::this_thread::get_id()) return DDERR_SURFACEBUSY;
      unlocked_.wait(lock);
    }
    locked_ = true;
    locker_ = std::this_thread::get_id();
    return DD_OK;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      locked_ = false;
      locker_ = {};
    }
    unlocked_.notify_all();
  }
  // Pixels changed: an overlay shows them.
  void changed() {
    uniqueness_.fetch_add(1, std::memory_order_acq_rel);
    if (caps_ & DDSCAPS_OVERLAY) refreshOverlay();
  }

  // Blt and BltFast: fill (src null) or copy into this surface.
  HRESULT transfer(LPRECT destRect, Surface* src, LPRECT srcRect, const Key* key, bool wait, DWORD fill) {
    RECT d = destRect ? *destRect : RECT{0, 0, width_, height_};
    if (!validRect(d)) return DDERR_INVALIDRECT;
    // The primary surface may be given coordinates beyond its edges, which `draw` cuts off at the
    // clip areas; other surfaces must contain the whole rectangle.
    if (!primary_ && !insideOf(d, width_, height_)) return DDERR_INVALIDRECT;
    RECT s{};
    if (src) {
      s = srcRect ? *srcRect : RECT{0, 0, src->width_, src->height_};
      if (!validRect(s) || !insideOf(s, src->width_, src->height_)) return DDERR_INVALIDRECT;
    }
    // Take both surfaces in address order so that two crossing blits cannot
    // wait for each other.
    Surface* first = (src && src < this) ? src : this;
    // Null for a fill and for a copy within one surface. Acquiring the same surface twice would
    // fail with DDERR_SURFACEBUSY.
    Surface* second = (src && src != this) ? (first == this ? src : this) : nullptr;
    if (HRESULT hr = first->acquire(wait); hr != DD_OK) return hr;
    if (second) {
      if (HRESULT hr = second->acquire(wait); hr != DD_OK) {
        first->release();
        return hr;
      }
    }
    bool drawn = false;
    HRESULT hr = draw(d, src, s, key, fill, drawn);
    if (second) second->release();
    first->release();
    // Runs after both lock states are given back, and leaves the uniqueness value alone when no
    // pixel was touched.
    if (hr == DD_OK && drawn) changed();
    return hr;
  }

  // Whether every pixel is the one colour `uniformColour_`: known while
  // nothing but fills of that colour wrote since a fill of the whole
  // surface (or since it was made, black). Read and written by the holder of
  // the DirectDraw lock.
  bool uniformIn(const Key& key) const { return uniform_ && key.match(uniformColour_); }

  // `drawn` tells whether a pixel may have changed: a fill that finds every
  // pixel of its colour already, or a keyed copy from a surface that is all
  // key, leaves the surface as it was and its uniqueness value with it.
  HRESULT draw(const RECT& d, Surface* src, const RECT& s, const Key* key, DWORD fill, bool& drawn) {
    // If the source is known to be entirely key colour, the copy would write nothing, so it ends
    // before the window is even looked up.
    drawn = !(src && key && src->uniformIn(*key));
    if (!drawn) return DD_OK;
    View dst = view();
    std::vector<RECT> clips{RECT{0, 0, width_, height_}};
    int dx = 0, dy = 0;
    std::function<void()> onChange;
    win32::DrawTarget target;
    // The window's thread may resize or destroy the window while we draw: the
    // target holds its surface, and with the pixels lock held they stay put.
    std::optional<desktop::SurfacePixelsLock> windowPixels;
    // A primary surface with a clipper window draws straight into that window's pixels. Without
    // one it draws into its own memory, like any other surface.
    HWND window = primary_ ? clipperWindow() : nullptr;
    if (window != nullptr) {
      RECT screen;
      if (!win32::windowDrawTarget(window, false, target, false) || !win32::windowScreenRect(window, screen))
        return DD_OK;  // the window is gone: nothing of it is visible
      // The lock is taken before the target is checked again: a resize that came between fetching
      // the target and this line is then noticed, and none can follow while the pixels are
      // written.
      windowPixels.emplace();
      // Resized since: the window repaints at its new size anyway.
      if (!win32::stillTheSame(target)) return DD_OK;
      const auto& p = target.pixels;
      if (p.bits == nullptr || (p.bpp != 32 && p.bpp != 24)) return DD_OK;
      dst = {p.bits, p.width, p.height, p.pitch, p.bpp == 32 ? Format::RGB32 : Format::RGB24};
      // Turns screen coordinates into positions in the target's pixels. If the window's corner is
      // at screen column 300 and the origin is 0, dx is -300 and a blit to column 310 lands in
      // column 10.
      dx = target.originX - screen.left;
      dy = target.originY - screen.top;
      // An empty clip list stands for the whole target, not for nothing visible.
      clips = target.clip.empty() ? std::vector<RECT>{RECT{0, 0, p.width, p.height}} : target.clip;
      onChange = target.onChange;
      if (!onChange) onChange = [window] { win32::markDirty(window); };
    }
    const RECT bounds{0, 0, dst.width, dst.height};
    const RECT screenD{d.left + dx, d.top + dy, d.right + dx, d.bottom + dy};
    if (src == nullptr) {
      if (dst.format == Format::YUY2 || dst.format == Format::YV12) return DDERR_UNSUPPORTED;
      // A 24-bit pixel has no fourth byte, so it is dropped from the colour; otherwise two fills
      // that write the same bytes would count as different colours.
      const std::uint32_t colour = fill & (dst.format == Format::RGB24 ? 0xFFFFFFu : 0xFFFFFFFFu);
      // Holds for partial fills too, since every pixel of the surface already has this colour. It
      // is limited to the surface's own memory because `uniform_` says nothing about a window's
      // pixels.
      if (window == nullptr && uniform_ && uniformColour_ == colour) {
        drawn = false;
        return DD_OK;
      }
      drawn = false;
      for (const RECT& c : clips) {
        RECT r = intersect(intersect(screenD, c), bounds);
        if (validRect(r) && fillRgb(dst, r, colour)) drawn = true;
      }
      if (window == nullptr) {
        // A fill of the whole surface establishes one colour even if it wrote nothing. A partial
        // fill ends that state only if it changed a pixel.
        const bool whole = d.left <= 0 && d.top <= 0 && d.right >= width_ && d.bottom >= height_;
        if (whole) {
          uniform_ = true;
          uniformColour_ = colour;
        } else if (drawn) {
          uniform_ = false;
        }
      }
      if (!drawn) return DD_OK;
    } else if (dst.format == Format::YUY2 || dst.format == Format::YV12) {
      // YUV destinations take plain copies of their own format.
      const bool plain = src->format_ == dst.format && !key && d.right - d.left == s.right - s.left &&
                         d.bottom - d.top == s.bottom - s.top;
      // An odd value among the edges sets the lowest bit of the combined number: 4 | 6 | 8 | 10
      // ends in 0, while 4 | 7 | 8 | 10 ends in 1. YUY2 shares chroma only between columns, YV12
      // between rows as well.
      const bool aligned = ((d.left | s.left | d.right | s.right) & 1) == 0 &&
                           (dst.format == Format::YUY2 || ((d.top | s.top | d.bottom | s.bottom) & 1) == 0);
      if (!plain || !aligned) return DDERR_UNSUPPORTED;
      copyYuv(dst, d, src->view(), s);
    } else {
      // The part of the destination outside the view is cut, and the source
      // rectangle with it, so the mapping of the rest stays as asked.
      for (const RECT& c : clips) {
        RECT r = intersect(c, bounds);
        if (validRect(r)) blitRgb(dst, screenD, r, src->view(), s, key);
      }
    }
    // Copied pixels are not examined, so the surface is no longer known to be of one colour.
    if (src) uniform_ = false;
    // Given up before the notification, so that the callback runs without the pixel lock held.
    windowPixels.reset();
    if (onChange) onChange();
    return DD_OK;
  }

  void hideOverlay() {
    bool wasShown = false;
    {
      std::lock_guard<std::mutex> lock(g_overlayMutex);
      // Only the surface that is on show takes the overlay off the desktop; hiding another must
      // not remove the current one.
      if (g_shownOverlay == this) {
        g_shownOverlay = nullptr;
        wasShown = true;
      }
      overlayShown_ = false;
    }
    if (wasShown) desktop().setOverlay(nullptr, 0, 0, 0, 0, 0, false);
  }

  // Converts the overlay's source rectangle for the desktop and shows it.
  void refreshOverlay() {
    std::lock_guard<std::mutex> shown(g_overlayMutex);
    // Called after every pixel change of an overlay surface, so it has to do nothing while the
    // surface is hidden or replaced by another.
    if (g_shownOverlay != this || !overlayShown_) return;
    const RECT s = overlaySrc_;
    const int w = s.right - s.left, h = s.bottom - s.top;
    if (!picture_) picture_ = std::make_unique<desktop::Surface>(w, h);
    if (picture_->width() != w || picture_->height() != h) picture_->resize(w, h);
    {
      // A composition sees the whole new picture or the old one, never half.
      desktop::SurfacePixelsLock whole;
      View out{picture_->bits(), w, h, picture_->pitch(), Format::RGB32};
      // The target is exactly as large as the source rectangle, so this only converts the format;
      // any stretching to `overlayDst_` is left to the desktop.
      blitRgb(out, RECT{0, 0, w, h}, RECT{0, 0, w, h}, view(), s, nullptr);
    }
    const RECT d = overlayDst_;
    desktop().setOverlay(picture_.get(), d.left, d.top, d.right - d.left, d.bottom - d.top, overlayKey_, true);
  }

  // Keeps the shared state alive for surfaces that outlast their DirectDraw object.
  const std::shared_ptr<Device> device_;
  const DWORD caps_;
  const Format format_;
  const int width_, height_;
  int pitch_ = 0;
  const bool primary_;
  // Sized once in the constructor and not resized later, so pointers handed out by `Lock` and
  // `view` stay valid as long as the surface.
  std::vector<std::uint8_t> memory_;

  std::mutex mutex_;
  std::condition_variable unlocked_;
  bool locked_ = false;
  // The thread holding the lock state; meaningful only while `locked_` is true.
  std::thread::id locker_;
  bool lost_ = false;
  std::atomic<DWORD> uniqueness_{1};
  bool uniform_ = false;
  std::uint32_t uniformColour_ = 0;
  std::vector<HDC> dcs_;
  // Owns one reference, taken in `SetClipper` and dropped when it is replaced or the surface is
  // destroyed.
  Clipper* clipper_ = nullptr;
  bool hasSrcKey_ = false, hasDestOverlayKey_ = false;
  DDCOLORKEY srcKey_{}, destOverlayKey_{};

  // Overlay state (guarded by g_overlayMutex).
  bool overlayShown_ = false;
  RECT overlaySrc_{}, overlayDst_{};
  std::uint32_t overlayKey_ = 0;
  std::unique_ptr<desktop::Surface> picture_;
};

void loseAll(bool evenSystemMemory) {
  std::lock_guard<std::mutex> list(g_devicesMutex);
  for (auto& weak : devices()) {
    // The strong pointer is declared before the lock on the device's mutex, so the mutex is
    // unlocked before what may be the last reference goes away.
    auto device = weak.lock();
    if (!device) continue;
    std::lock_guard<std::mutex> lock(device->mutex);
    for (Surface* s : device->surfaces) s->lose(evenSystemMemory);
  }
}

// Creates surfaces and clippers and answers questions about the display. Its state is in a shared
// `Device`, so surfaces do not depend on this object's lifetime, and the mode noted at
// construction decides later whether they may be restored.
class DirectDraw final : public ComObject<IDirectDraw7, &IID_IDirectDraw7> {
 public:
  DirectDraw() {
    device_->mode = currentMode();
    std::lock_guard<std::mutex> list(g_devicesMutex);
    auto& all = devices();
    all.erase(std::remove_if(all.begin(), all.end(), [](auto& w) { return w.expired(); }), all.end());
    all.push_back(device_);
  }

  HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override {
    if (clipper == nullptr) return DDERR_INVALIDPARAMS;
    *clipper = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    if (HRESULT hr = injected(testing::Step::CreateClipper)) return hr;
    *clipper = new Clipper;
    return DD_OK;
  }

  HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) override {
    if (surface == nullptr) return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2) || !(desc->dwFlags & DDSD_CAPS))
      return DDERR_INVALIDPARAMS;
    const DWORD caps = desc->ddsCaps.dwCaps;
    const testing::Driver drv = driver();
    // A surface cannot be in system memory and video memory at once.
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_NONLOCALVIDMEM)))
      return DDERR_INVALIDCAPS;
    {
      std::lock_guard<std::mutex> lock(device_->mutex);
      if (device_->level == 0) return DDERR_NOCOOPERATIVELEVELSET;
    }
    if (caps & DDSCAPS_PRIMARYSURFACE) {
      if (HRESULT hr = injected(testing::Step::CreatePrimary)) return hr;
      // The primary surface takes its size and format from the desktop, so a request that names
      // them is refused.
      if (desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) return DDERR_INVALIDPARAMS;
      {
        // The lock lasts only for this check. The Surface constructor locks the same mutex, so
        // holding it any longer would block the thread on itself.
        std::lock_guard<std::mutex> lock(device_->mutex);
        if (device_->hasPrimary) return DDERR_PRIMARYSURFACEALREADYEXISTS;
      }
      *surface = new Surface(device_, caps | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM,
                             desktopFormat(), desktop().width(), desktop().height(), true);
      return DD_OK;
    }
    const bool overlay = (caps & DDSCAPS_OVERLAY) != 0;
    if (HRESULT hr = injected(overlay ? testing::Step::CreateOverlay : testing::Step::CreateOffscreen)) return hr;
    if (overlay && !drv.overlays) return DDERR_NOOVERLAYHW;
    if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    const DWORD w = desc->dwWidth, h = desc->dwHeight;
    if (w == 0 || h == 0 || w > 8192 || h > 8192) return DDERR_INVALIDPARAMS;
    Format format = desktopFormat();
    // Without a pixel format in the request the surface takes the desktop's; YUV formats are
    // available only if the driver settings offer them.
    if ((desc->dwFlags & DDSD_PIXELFORMAT) && !formatFromRequest(desc->ddpfPixelFormat, drv, format))
      return DDERR_INVALIDPIXELFORMAT;
    // Chroma is shared by pairs of columns, and for YV12 by pairs of rows too, so odd sizes would
    // leave part of a sample outside the picture.
    if (format == Format::YUY2 && (w & 1)) return DDERR_INVALIDPARAMS;
    if (format == Format::YV12 && ((w | h) & 1)) return DDERR_INVALIDPARAMS;
    DWORD memCaps = caps;
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) {
      // Video memory is the default when the request names no place, and counts as local unless
      // non-local memory was asked for.
      memCaps |= DDSCAPS_VIDEOMEMORY | ((caps & DDSCAPS_NONLOCALVIDMEM) ? 0 : DDSCAPS_LOCALVIDMEM);
      std::uint64_t bytes = static_cast<std::uint64_t>(w) * h * bytesPerPixel(format);
      std::lock_guard<std::mutex> lock(device_->mutex);
      if (device_->videoInUse + bytes > drv.videoMemory) return DDERR_OUTOFVIDEOMEMORY;
    }
    *surface = new Surface(device_, memCaps, format, static_cast<int>(w), static_cast<int>(h), false);
    return DD_OK;
  }

  HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override {
    if (caps == nullptr) return DDERR_INVALIDPARAMS;
    const testing::Driver drv = driver();
    DWORD t, f;
    if (caps->dwCaps & DDSCAPS_NONLOCALVIDMEM) {
      t = f = drv.nonLocalVideoMemory;
    } else {
      std::lock_guard<std::mutex> lock(device_->mutex);
      t = drv.videoMemory;
      // The driver's limit can be lowered below what is already in use; testing first keeps the
      // unsigned subtraction from wrapping to a huge number.
      f = device_->videoInUse >= t ? 0 : static_cast<DWORD>(t - device_->videoInUse);
    }
    if (total) *total = t;
    if (free) *free = f;
    return DD_OK;
  }

  HRESULT GetFourCCCodes(LPDWORD count, LPDWORD codes) override {
    if (count == nullptr) return DDERR_INVALIDPARAMS;
    const testing::Driver drv = driver();
    std::vector<DWORD> list;
    if (drv.yuy2) list.push_back(FOURCC_YUY2);
    if (drv.yv12) list.push_back(FOURCC_YV12);
    // Copies no more than the caller has room for, then reports the full number. With two formats
    // and a count of 1, one code is written and the count becomes 2; a null `codes` just asks for
    // the number.
    if (codes) std::copy_n(list.begin(), std::min<size_t>(*count, list.size()), codes);
    *count = static_cast<DWORD>(list.size());
    return DD_OK;
  }

  HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override {
    if (desc == nullptr || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = sizeof *desc;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    // Describes the desktop as it is now, which may differ from the mode stored at creation.
    const Format f = desktopFormat();
    desc->dwWidth = static_cast<DWORD>(desktop().width());
    desc->dwHeight = static_cast<DWORD>(desktop().height());
    desc->lPitch = desktop().width() * bytesPerPixel(f);
    desc->ddpfPixelFormat = pixelFormatOf(f);
    return DD_OK;
  }

  HRESULT RestoreAllSurfaces() override {
    if (!(currentMode() == device_->mode)) return DDERR_WRONGMODE;
    std::lock_guard<std::mutex> lock(device_->mutex);
    // The mode was checked once for all, and the results of the single surfaces are not looked at.
    // The device's mutex is held while each surface takes its own, which is the order the locks
    // must keep.
    for (Surface* s : device_->surfaces) s->Restore();
    return DD_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (HRESULT hr = injected(testing::Step::CooperativeLevel)) return hr;
    if (flags != DDSCL_NORMAL) return DDERR_UNSUPPORTED;  // windowed use only
    if (window != nullptr && !win32::isLocalWindow(window)) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::mutex> lock(device_->mutex);
    // DDSCL_NORMAL is not zero, so storing it also marks the level as set, which `CreateSurface`
    // requires. The window is only checked, not kept.
    device_->level = flags;
    return DD_OK;
  }

 private:
  std::shared_ptr<Device> device_ = std::make_shared<Device>();
};

}  // namespace

namespace testing {

void failStep(Step step, HRESULT result, int times, int skip) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  // Replaces whatever was armed for this step, including its remaining counts; other steps keep
  // theirs.
  g_failures[static_cast<size_t>(step)] = {result, times, skip};
}

void reset() {
  std::lock_guard<std::mutex> lock(g_testMutex);
  g_failures = {};
  g_driver = {};
}

void setDriver(const Driver& d) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  // Surfaces that already exist are untouched; the settings count from the next request that reads
  // them.
  g_driver = d;
}

void loseSurfaces() { loseAll(false); }

}  // namespace testing
}  // namespace vistrel::ddraw

HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* dd, REFIID iid, IUnknown* outer) {
  using namespace vistrel::ddraw;
  if (dd == nullptr) return DDERR_INVALIDPARAMS;
  *dd = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Only the default device, a null GUID, and the version 7 interface are offered.
  if (guid != nullptr || !IsEqualIID(iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
  if (HRESULT hr = injected(testing::Step::Create)) return hr;
  // Comes before the object is made, so the mode listener is in place by the time the first device
  // is listed.
  watchModeChanges();
  *dd = static_cast<IDirectDraw7*>(new DirectDraw);
  return DD_OK;
}
