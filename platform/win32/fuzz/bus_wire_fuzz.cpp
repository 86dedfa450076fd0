// libFuzzer target of the desktop bus's two formats: a byte stream of
// message frames as a socket delivers it, and a window record file. What
// decodes must encode back to something that decodes the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bus.h"

namespace wire = vistrel::win32::bus::wire;
using vistrel::win32::bus::WindowRecord;

namespace {

bool sameFrame(const wire::Frame& a, const wire::Frame& b) {
  return a.kind == b.kind && a.id == b.id && a.hwnd == b.hwnd && a.msg == b.msg && a.status == b.status &&
         a.wParam == b.wParam && a.lParam == b.lParam;
}

void frames(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    wire::Frame frame;
    std::size_t consumed = 0;
    std::string why;
    wire::Decoded d = wire::decodeFrame(data + at, size - at, frame, consumed, &why);
    if (d != wire::Decoded::Ok) return;
    if (consumed < wire::kFrameSize || consumed > size - at) std::abort();
    std::vector<std::uint8_t> again = wire::encodeFrame(frame);
    wire::Frame back;
    std::size_t n = 0;
    if (wire::decodeFrame(again.data(), again.size(), back, n) != wire::Decoded::Ok || n != again.size() ||
        !sameFrame(frame, back))
      std::abort();
    at += consumed;
  }
}

void records(const std::uint8_t* data, std::size_t size) {
  int pid = 0;
  std::vector<WindowRecord> list;
  if (!wire::decodeRecords(data, size, pid, list)) return;
  std::vector<std::uint8_t> again = wire::encodeRecords(pid, list);
  int pid2 = 0;
  std::vector<WindowRecord> back;
  if (!wire::decodeRecords(again.data(), again.size(), pid2, back) || pid2 != pid || back.size() != list.size())
    std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const WindowRecord &a = list[i], &b = back[i];
    if (a.hwnd != b.hwnd || a.pid != b.pid || a.threadId != b.threadId || a.title != b.title ||
        a.className != b.className || a.visible != b.visible || a.topLevel != b.topLevel)
      std::abort();
  }
}

}  // namespace

// The first byte picks the format.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    records(data + 1, size - 1);
  else
    frames(data + 1, size - 1);
  return 0;
}
