// The desktop bus's two formats: message frames on the sockets and the
// record files listing each process's windows.
#include <algorithm>
#include <cstring>

#include "bus.h"
#include "le_fields.h"

namespace vistrel::win32::bus::wire {
namespace {

// Field offsets of a frame body.
constexpr std::size_t kOffMagic = 0;
// Offsets count from the start of the body, which begins 4 bytes into the frame, after the length
// prefix. Each one is the previous offset plus the previous field's width, giving 0, 4, 6, 8, 16,
// 24, 28, 32 and 40, with the end at 48. Inserting or widening a field moves everything behind it
// and so changes the format for every peer.
constexpr std::size_t kOffVersion = kOffMagic + 4;
constexpr std::size_t kOffKind = kOffVersion + 2;
constexpr std::size_t kOffId = kOffKind + 2;
constexpr std::size_t kOffHwnd = kOffId + 8;
constexpr std::size_t kOffMsg = kOffHwnd + 8;
constexpr std::size_t kOffStatus = kOffMsg + 4;
constexpr std::size_t kOffWParam = kOffStatus + 4;
constexpr std::size_t kOffLParam = kOffWParam + 8;
constexpr std::size_t kEndOfBody = kOffLParam + 8;
// Ties the offsets to the sizes declared elsewhere: a 48-byte body plus the 4-byte prefix makes
// the 52 bytes checked next.
static_assert(kEndOfBody == kBodySize, "frame body layout");
static_assert(kFrameSize == 52, "frame size");

// Field offsets of a record file's header and of one record's fixed part.
constexpr std::size_t kHdrMagic = 0;
// The header fields lie at 0, 4, 6, 8 and 12, so the first record starts at byte 16.
constexpr std::size_t kHdrVersion = kHdrMagic + 4;
constexpr std::size_t kHdrReserved = kHdrVersion + 2;
constexpr std::size_t kHdrPid = kHdrReserved + 2;
constexpr std::size_t kHdrCount = kHdrPid + 4;
static_assert(kHdrCount + 4 == kRecordHeaderSize, "record file header layout");
constexpr std::size_t kRecHwnd = 0;
// A record's fixed part is 24 bytes. The title bytes follow it, then the class name bytes, with no
// terminator or padding, so the two lengths are the only way to find the next record.
constexpr std::size_t kRecThread = kRecHwnd + 8;
constexpr std::size_t kRecFlags = kRecThread + 4;
constexpr std::size_t kRecTitleLen = kRecFlags + 4;
constexpr std::size_t kRecClassLen = kRecTitleLen + 4;
static_assert(kRecClassLen + 4 == kRecordFixedSize, "window record layout");

// Bits of the stored flags word; a visible top-level window that is not minimized is written as 3.
// Readers test the same bits, so the values are part of the file format.
constexpr std::uint32_t kFlagVisible = 1;
constexpr std::uint32_t kFlagTopLevel = 2;
constexpr std::uint32_t kFlagMinimized = 4;

// `why` is optional: a caller that passes null gets just the result code.
void fail(std::string* why, const char* text) {
  if (why) *why = text;
}

}  // namespace

std::vector<std::uint8_t> encodeFrame(const Frame& f) {
  std::vector<std::uint8_t> out(kFrameSize, 0);
  // The prefix counts the body alone, not its own 4 bytes.
  le_put<std::uint32_t>(out.data(), static_cast<std::uint32_t>(kBodySize));
  std::uint8_t* b = out.data() + 4;
  le_put<std::uint32_t>(b + kOffMagic, kFrameMagic);
  le_put<std::uint16_t>(b + kOffVersion, kVersion);
  le_put<std::uint16_t>(b + kOffKind, static_cast<std::uint16_t>(f.kind));
  le_put<std::uint64_t>(b + kOffId, f.id);
  le_put<std::uint64_t>(b + kOffHwnd, f.hwnd);
  le_put<std::uint32_t>(b + kOffMsg, f.msg);
  le_put<std::uint32_t>(b + kOffStatus, static_cast<std::uint32_t>(f.status));
  le_put<std::uint64_t>(b + kOffWParam, f.wParam);
  le_put<std::uint64_t>(b + kOffLParam, f.lParam);
  return out;
}

// Looks at one frame at the start of `data`. `out` and `consumed` are written only for Ok, after
// the last check has passed; on NeedMore the caller should come back with the same bytes plus
// more, and on Ok drop `consumed` bytes before the next call.
Decoded decodeFrame(const std::uint8_t* data, std::size_t size, Frame& out, std::size_t& consumed, std::string* why) {
  if (size < 4) return Decoded::NeedMore;
  const std::uint32_t length = le_get<std::uint32_t>(data);
  // A body longer than kBodySize is accepted up to the maximum and its extra bytes are ignored.
  // The upper bound keeps a wild prefix from making the caller collect gigabytes while it gets
  // NeedMore.
  if (length < kBodySize || length > kMaxBodySize) {
    fail(why, "frame length out of range");
    return Decoded::Bad;
  }
  // Refuse a foreign stream as soon as its first bytes show it, not only
  // once a whole (possibly never-coming) body has arrived.
  const std::uint8_t* b = data + 4;
  // Needs 8 bytes: the prefix and the magic.
  if (size >= 4 + kOffVersion && le_get<std::uint32_t>(b + kOffMagic) != kFrameMagic) {
    fail(why, "not a bus frame");
    return Decoded::Bad;
  }
  // From here on the whole body is present, and it is at least kBodySize long, so the field reads
  // below stay inside `data`.
  if (size < 4 + static_cast<std::size_t>(length)) return Decoded::NeedMore;
  if (le_get<std::uint16_t>(b + kOffVersion) != kVersion) {
    fail(why, "unknown frame version");
    return Decoded::Bad;
  }
  const std::uint16_t kind = le_get<std::uint16_t>(b + kOffKind);
  // Checked before the cast to Kind. The test takes Post as the lowest and Reply as the highest
  // value, so a kind added outside that range is refused until this line changes.
  if (kind < static_cast<std::uint16_t>(Kind::Post) || kind > static_cast<std::uint16_t>(Kind::Reply)) {
    fail(why, "unknown frame kind");
    return Decoded::Bad;
  }
  const std::uint32_t status = le_get<std::uint32_t>(b + kOffStatus);
  if (status > static_cast<std::uint32_t>(Status::NoReceiver)) {
    fail(why, "unknown reply status");
    return Decoded::Bad;
  }
  out.kind = static_cast<Kind>(kind);
  out.id = le_get<std::uint64_t>(b + kOffId);
  out.hwnd = le_get<std::uint64_t>(b + kOffHwnd);
  out.msg = le_get<std::uint32_t>(b + kOffMsg);
  out.status = static_cast<Status>(status);
  out.wParam = le_get<std::uint64_t>(b + kOffWParam);
  out.lParam = le_get<std::uint64_t>(b + kOffLParam);
  // Uses the length sent, not kBodySize, so surplus body bytes are skipped and the next frame is
  // found at the right place.
  consumed = 4 + static_cast<std::size_t>(length);
  return Decoded::Ok;
}

// Works in two passes: the first adds up the exact size, the second fills the buffer through a
// moving pointer. Both must cut texts in the same way, or the writes run past the end. One record
// with a 5-byte title and a 3-byte class name takes 16 + 24 + 5 + 3 = 48 bytes.
std::vector<std::uint8_t> encodeRecords(int pid, const std::vector<WindowRecord>& records) {
  std::size_t total = kRecordHeaderSize;
  for (const auto& r : records) {
    total += kRecordFixedSize + std::min(r.title.size(), kMaxTextSize) + std::min(r.className.size(), kMaxTextSize);
  }
  std::vector<std::uint8_t> out(total, 0);
  std::uint8_t* p = out.data();
  le_put<std::uint32_t>(p + kHdrMagic, kRecordMagic);
  le_put<std::uint16_t>(p + kHdrVersion, kVersion);
  le_put<std::uint16_t>(p + kHdrReserved, 0);
  le_put<std::uint32_t>(p + kHdrPid, static_cast<std::uint32_t>(pid));
  le_put<std::uint32_t>(p + kHdrCount, static_cast<std::uint32_t>(records.size()));
  p += kRecordHeaderSize;
  for (const auto& r : records) {
    // Texts longer than a window text can usefully be are cut, so a reader's
    // limit never makes the whole file unreadable.
    const std::size_t titleLen = std::min(r.title.size(), kMaxTextSize);
    const std::size_t classLen = std::min(r.className.size(), kMaxTextSize);
    le_put<std::uint64_t>(p + kRecHwnd, r.hwnd);
    le_put<std::uint32_t>(p + kRecThread, r.threadId);
    le_put<std::uint32_t>(p + kRecFlags, (r.visible ? kFlagVisible : 0) | (r.topLevel ? kFlagTopLevel : 0) |
                                                   (r.minimized ? kFlagMinimized : 0));
    le_put<std::uint32_t>(p + kRecTitleLen, static_cast<std::uint32_t>(titleLen));
    le_put<std::uint32_t>(p + kRecClassLen, static_cast<std::uint32_t>(classLen));
    p += kRecordFixedSize;
    if (titleLen) std::memcpy(p, r.title.data(), titleLen);
    p += titleLen;
    if (classLen) std::memcpy(p, r.className.data(), classLen);
    p += classLen;
  }
  return out;
}

// All or nothing for `records`: it is emptied first and filled only once the whole file has been
// accepted. `pid` is set as soon as the header passes, so it counts only when the result is true.
bool decodeRecords(const std::uint8_t* data, std::size_t size, int& pid, std::vector<WindowRecord>& records) {
  records.clear();
  if (size < kRecordHeaderSize) return false;
  if (le_get<std::uint32_t>(data + kHdrMagic) != kRecordMagic || le_get<std::uint16_t>(data + kHdrVersion) != kVersion)
    return false;
  pid = static_cast<int>(le_get<std::uint32_t>(data + kHdrPid));
  const std::uint32_t count = le_get<std::uint32_t>(data + kHdrCount);
  // Each record takes at least its fixed part: a count the file cannot hold
  // is damage, not a reason to reserve memory.
  if (count > (size - kRecordHeaderSize) / kRecordFixedSize) return false;
  std::size_t at = kRecordHeaderSize;
  std::vector<WindowRecord> out;
  out.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // `at` never exceeds `size`, because each advance is checked first; the unsigned subtraction
    // therefore cannot wrap.
    if (size - at < kRecordFixedSize) return false;
    const std::uint8_t* p = data + at;
    WindowRecord r;
    r.hwnd = le_get<std::uint64_t>(p + kRecHwnd);
    r.pid = pid;
    r.threadId = le_get<std::uint32_t>(p + kRecThread);
    const std::uint32_t flags = le_get<std::uint32_t>(p + kRecFlags);
    r.visible = (flags & kFlagVisible) != 0;
    r.topLevel = (flags & kFlagTopLevel) != 0;
    r.minimized = (flags & kFlagMinimized) != 0;
    const std::uint32_t titleLen = le_get<std::uint32_t>(p + kRecTitleLen);
    const std::uint32_t classLen = le_get<std::uint32_t>(p + kRecClassLen);
    at += kRecordFixedSize;
    // The lengths are added as size_t and compared with what is left after the fixed part, before
    // either text is read.
    if (titleLen > kMaxTextSize || classLen > kMaxTextSize || size - at < std::size_t{titleLen} + classLen)
      return false;
    r.title.assign(reinterpret_cast<const char*>(data + at), titleLen);
    at += titleLen;
    r.className.assign(reinterpret_cast<const char*>(data + at), classLen);
    at += classLen;
    out.push_back(std::move(r));
  }
  // Bytes left over after the last record mean that the count and the contents disagree, so the
  // file is refused.
  if (at != size) return false;
  records = std::move(out);
  return true;
}

}  // namespace vistrel::win32::bus::wire
