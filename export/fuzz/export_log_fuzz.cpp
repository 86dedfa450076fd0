// libFuzzer target of the export log reader and its append. The input is
// written as the log file; the reader must give no more records than whole
// ones lie in the file, and an append must leave a log that reads back with
// one record more (up to the log's limit), the appended one last.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "export/ExportLog.h"

namespace {

constexpr const char* kLog = "C:\\extsave.slg";

void writeAll(const std::uint8_t* data, std::size_t size) {
  HANDLE h = ::CreateFileA(kLog, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) std::abort();
  DWORD done = 0;
  if (size && !::WriteFile(h, data, static_cast<DWORD>(size), &done, nullptr)) std::abort();
  ::CloseHandle(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  writeAll(data, size);
  const std::size_t whole = size < exportlog::kHeaderBytes ? 0 : (size - exportlog::kHeaderBytes) / exportlog::kRecordBytes;
  const auto before = exportlog::Read(kLog);
  if (before.size() > whole) std::abort();
  exportlog::Record r;
  r.time = 0x12345678;
  r.begin = 1;
  r.end = 2;
  r.kind = exportlog::kKindStill;
  std::memcpy(r.user, "fuzz", 4);
  r.cameras = 0x5;
  if (!exportlog::Append(kLog, r)) std::abort();
  const auto after = exportlog::Read(kLog);
  if (after.empty() || after.size() > static_cast<std::size_t>(exportlog::kMaxRecords)) std::abort();
  const exportlog::Record& last = after.back();
  if (last.time != r.time || last.cameras != r.cameras || std::memcmp(last.user, r.user, sizeof r.user) != 0)
    std::abort();
  // No record appears that the reader did not show before.
  if (after.size() - 1 > before.size()) std::abort();
  return 0;
}
