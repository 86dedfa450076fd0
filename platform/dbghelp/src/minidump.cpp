// The minidump writer: the common minidump layout (header, stream
// directory, streams; little-endian, field by field) with the streams a
// normal dump of a Linux process carries.
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbghelp.h"
#include "dbghelp_internal.h"
#include "le_fields.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace vistrel::dbghelp {
namespace {

// Serialises a snapshot of the calling process into one memory buffer and writes it to a file
// handle in a single call. buildMinidump reserves the stream directory first, appends the data of
// each stream, and patches type, size and offset into the directory once they are known. Offsets
// count from the start of the buffer, which is also the start of the dump. The thread and
// exception streams point at the same context record. When the caller supplies no context, the
// current one is captured and the exception stream is left out.
constexpr std::uint32_t kSignature = 0x504D444Du;  // "MDMP"
constexpr std::uint32_t kVersion = 0xA793u;
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kLinuxMapsStream = 0x47670009u;
constexpr std::uint16_t kArchitectureAmd64 = 9;
constexpr std::uint32_t kPlatformLinux = 0x8201u;
constexpr std::uint32_t kContextSize = 1232;  // the AMD64 context record
constexpr std::uint32_t kModuleSize = 108;
constexpr std::uint32_t kThreadSize = 48;
constexpr std::uint32_t kSystemInfoSize = 56;
constexpr std::uint32_t kExceptionStreamSize = 168;
// Caps the stack copy, which starts at the stack pointer and runs upward, so the innermost frames
// are the ones kept.
constexpr std::size_t kMostStack = 256 * 1024;

// These sizes go into the dump without measuring what was appended. Each sum lists the fields in
// the order they are written, so a changed field needs a change here as well.
static_assert(kModuleSize == 8 + 4 + 4 + 4 + 4 + 13 * 4 + 8 + 8 + 8 + 8);
static_assert(kThreadSize == 4 * 4 + 8 + 16 + 8);
static_assert(kSystemInfoSize == 3 * 2 + 2 * 1 + 5 * 4 + 2 * 2 + 24);
static_assert(kExceptionStreamSize == 4 + 4 + (4 + 4 + 8 + 8 + 4 + 4 + 15 * 8) + 8);

class Out {
 public:
  std::uint32_t position() const { return static_cast<std::uint32_t>(bytes_.size()); }
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) { le_append16(bytes_, v); }
  void u32(std::uint32_t v) { le_append32(bytes_, v); }
  void u64(std::uint64_t v) { le_append64(bytes_, v); }
  void zeros(std::size_t n) { bytes_.insert(bytes_.end(), n, 0); }
  void raw(const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  void align4() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  // Overwrites four bytes that were appended earlier; it does not grow the buffer.
  void patch32(std::uint32_t at, std::uint32_t v) {
    le_put32(bytes_.data() + at, v);
  }
  // A length-prefixed UTF-16 string; returns its position.
  std::uint32_t string(const std::u16string& text) {
    align4();
    const std::uint32_t at = position();
    // The length counts bytes without the terminator: "ab" stores 4, then two units and a zero
    // unit, 10 bytes in all. That can leave the end unaligned, which is why the records that
    // follow align first.
    u32(static_cast<std::uint32_t>(text.size() * 2));
    for (char16_t c : text) u16(c);
    u16(0);
    return at;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The AMD64 context record: home slots, flags, segments, debug registers,
// the integer registers in their record order, the instruction pointer,
// then the floating-point and vector state (left zero).
void writeContext(Out& out, const CONTEXT& c) {
  out.zeros(6 * 8);
  out.u32(0x100007u);  // AMD64 | control | integer | segments
  out.u32(0);          // MxCsr
  for (WORD s : {c.SegCs, c.SegDs, c.SegEs, c.SegFs, c.SegGs, c.SegSs}) out.u16(s);
  out.u32(c.EFlags);
  out.zeros(6 * 8);  // debug registers
  // The record puts Rcx and Rdx before Rbx, and Rsp and Rbp before Rsi. A reader finds registers
  // by offset, so this order must not be tidied.
  for (DWORD64 r : {c.Rax, c.Rcx, c.Rdx, c.Rbx, c.Rsp, c.Rbp, c.Rsi, c.Rdi, c.R8, c.R9, c.R10, c.R11, c.R12, c.R13,
                    c.R14, c.R15})
    out.u64(r);
  out.u64(c.Rip);
  // The fields so far take 48 + 8 + 12 + 4 + 48 + 128 + 8 = 256 bytes, so 976 zeros complete the
  // 1232.
  out.zeros(kContextSize - 256);
}

// The mapping of /proc/self/maps that holds `address`, as [low, high).
bool mappingOf(std::uint64_t address, std::uint64_t& low, std::uint64_t& high) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &a, &b) != 2) continue;
    if (address >= a && address < b) {
      low = a;
      high = b;
      return true;
    }
  }
  return false;
}

std::string mapsText() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str();
}

// Scanning stops at the first text that does not fit, and parts not reached stay 0:
// "5.15.0-91-generic" gives 5, 15, 0 and "6.1" gives 6, 1, 0. The index must be 0 to 2.
std::uint32_t versionPart(const std::string& release, int index) {
  unsigned parts[3] = {};
  std::sscanf(release.c_str(), "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
  return parts[index];
}

}  // namespace

// Builds the dump; exposed for the writer below.
std::vector<std::uint8_t> buildMinidump(const MINIDUMP_EXCEPTION_INFORMATION* exception) {
  CONTEXT context{};
  const EXCEPTION_RECORD* record = nullptr;
  // The context decides whether the caller's data is used. The record may still be null here, and
  // then the dump has the caller's registers but no exception stream.
  if (exception && exception->ExceptionPointers && exception->ExceptionPointers->ContextRecord) {
    context = *exception->ExceptionPointers->ContextRecord;
    record = exception->ExceptionPointers->ExceptionRecord;
  } else {
    RtlCaptureContext(&context);
  }
  const DWORD threadId = exception ? exception->ThreadId : GetCurrentThreadId();
  // Must equal the number of calls to stream() below: system information, modules, threads and
  // maps, plus the exception when there is a record.
  const std::uint32_t streams = record ? 5 : 4;

  Out out;
  out.u32(kSignature);
  out.u32(kVersion);
  out.u32(streams);
  // Six 32-bit fields and one 64-bit field make the header 32 bytes long.
  out.u32(32);  // the directory follows the header
  out.u32(0);
  out.u32(static_cast<std::uint32_t>(std::time(nullptr)));
  out.u64(0);  // MiniDumpNormal
  const std::uint32_t directory = out.position();
  out.zeros(streams * 12);
  std::uint32_t entry = 0;
  const auto stream = [&](std::uint32_t type, std::uint32_t at, std::uint32_t size) {
    // Each entry takes 12 bytes, so the third call writes at 32 + 24 = 56. A call beyond the
    // reserved count would overwrite the data of the first stream.
    const std::uint32_t e = directory + 12 * entry++;
    out.patch32(e, type);
    out.patch32(e + 4, size);
    out.patch32(e + 8, at);
  };

  // System information.
  const SystemVersion system = systemVersion();
  out.align4();
  const std::uint32_t systemAt = out.position();
  out.u16(kArchitectureAmd64);
  out.u16(6);  // processor level
  out.u16(0);
  out.u8(static_cast<std::uint8_t>(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 255)));
  out.u8(1);  // workstation
  out.u32(versionPart(system.release, 0));
  out.u32(versionPart(system.release, 1));
  out.u32(versionPart(system.release, 2));
  out.u32(kPlatformLinux);
  // The version string has to lie outside the fixed 56-byte record, so its offset is patched in
  // once the string is appended.
  const std::uint32_t csdAt = out.position();
  out.u32(0);
  out.u16(0);
  out.u16(0);
  out.zeros(24);
  stream(kSystemInfoStream, systemAt, kSystemInfoSize);
  // The string is appended before patch32 takes the address of the buffer, so a reallocation on
  // growth does no harm.
  out.patch32(csdAt, out.string(widen(system.name + " " + system.release + " " + system.version + " " + system.machine)));

  // Modules.
  const std::vector<Image> images = loadedImages();
  out.align4();
  const std::uint32_t modulesAt = out.position();
  out.u32(static_cast<std::uint32_t>(images.size()));
  // Module records must be contiguous, so the names follow the whole list. This keeps the place of
  // each name offset, in the order of images.
  std::vector<std::uint32_t> nameFields;
  for (const Image& image : images) {
    out.u64(image.base);
    out.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(image.size, 0xFFFFFFFFu)));
    out.u32(0);  // checksum
    out.u32(0);  // time stamp
    nameFields.push_back(out.position());
    out.u32(0);
    out.u32(0xFEEF04BDu);  // fixed file information: signature, the rest 0
    out.zeros(12 * 4);
    out.zeros(8 + 8 + 8 + 8);  // no CodeView or misc record, reserved
  }
  // Covers the count and the records but not the names: three modules give 4 + 3 * 108 = 328.
  stream(kModuleListStream, modulesAt, 4 + kModuleSize * static_cast<std::uint32_t>(images.size()));
  for (std::size_t i = 0; i < images.size(); ++i) out.patch32(nameFields[i], out.string(widen(images[i].hostPath)));

  // The calling thread: its context and stack.
  out.align4();
  const std::uint32_t contextAt = out.position();
  writeContext(out, context);
  std::uint64_t low = 0, high = 0;
  std::vector<std::uint8_t> stack;
  std::uint64_t stackStart = context.Rsp;
  if (mappingOf(context.Rsp, low, high)) {
    // With the stack pointer 0x4000 below the end of its mapping, all 16384 bytes are taken;
    // beyond 256 KiB the outer frames are cut off.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(high - context.Rsp, kMostStack));
    stack.resize(n);
    SIZE_T read = 0;
    ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<const void*>(context.Rsp), stack.data(), n, &read);
    // Trimming to the count actually read keeps the thread entry from claiming bytes the dump
    // lacks. If no mapping holds the stack pointer, the entry is still written, with a stack size
    // of 0.
    stack.resize(read);
  }
  out.align4();
  const std::uint32_t stackAt = out.position();
  out.raw(stack.data(), stack.size());
  out.align4();
  const std::uint32_t threadsAt = out.position();
  out.u32(1);
  out.u32(threadId);
  out.u32(0);
  out.u32(0);
  out.u32(0);
  out.u64(0);  // thread environment block
  out.u64(stackStart);
  out.u32(static_cast<std::uint32_t>(stack.size()));
  out.u32(stackAt);
  out.u32(kContextSize);
  out.u32(contextAt);
  stream(kThreadListStream, threadsAt, 4 + kThreadSize);

  // The exception.
  if (record) {
    out.align4();
    const std::uint32_t exceptionAt = out.position();
    out.u32(threadId);
    out.u32(0);
    out.u32(record->ExceptionCode);
    out.u32(record->ExceptionFlags);
    out.u64(0);
    out.u64(reinterpret_cast<std::uint64_t>(record->ExceptionAddress));
    const DWORD parameters = std::min(record->NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
    out.u32(parameters);
    out.u32(0);
    // All the slots are written so that the stream keeps its fixed size: an access violation with
    // two parameters gives two values and 13 zeros.
    for (DWORD i = 0; i < EXCEPTION_MAXIMUM_PARAMETERS; ++i) out.u64(i < parameters ? record->ExceptionInformation[i] : 0);
    out.u32(kContextSize);
    out.u32(contextAt);
    stream(kExceptionStream, exceptionAt, kExceptionStreamSize);
  }

  // The memory map.
  const std::string maps = mapsText();
  out.align4();
  const std::uint32_t mapsAt = out.position();
  out.raw(maps.data(), maps.size());
  // The text has no terminator; its length is known only from the directory entry.
  stream(kLinuxMapsStream, mapsAt, static_cast<std::uint32_t>(maps.size()));
  return out.bytes();
}

}  // namespace vistrel::dbghelp

BOOL MiniDumpWriteDump(HANDLE process, DWORD, HANDLE file, MINIDUMP_TYPE, const MINIDUMP_EXCEPTION_INFORMATION* exception,
                       const void* userStreams, const void* callback) {
  // Extra streams and callbacks are refused outright, while the process id and dump type are
  // ignored: the result is a normal dump whatever type is asked for.
  if (userStreams || callback) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // The modules, maps and stack are all read from the calling process, so no other process can be
  // dumped.
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const std::vector<std::uint8_t> dump = vistrel::dbghelp::buildMinidump(exception);
  DWORD written = 0;
  // A short write counts as failure even if WriteFile itself succeeds.
  return WriteFile(file, dump.data(), static_cast<DWORD>(dump.size()), &written, nullptr) && written == dump.size();
}
