// Sparse bank files as recorders leave them on backup media, for the
// restore tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/BackupRestore.h"
#include "le_fields.h"

namespace banktest {

namespace bs = backupstore;

constexpr std::uint64_t kBankBytes = 70254592;

class RestoreWindow : public CWnd {
 public:
  std::vector<std::pair<UINT, WPARAM>> seen;

 protected:
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_RESTORE_BEGIN || m == WM_RESTORE_PROGRESS || m == WM_RESTORE_END) {
      seen.emplace_back(m, w);
      return 0;
    }
    return CWnd::WindowProc(m, w, l);
  }
};

// A sparse bank file: its head, `entries` index entries of camera 3 whose
// frames sit 4 KiB apart, and marks at both ends of both areas.
struct BankSpec {
  std::string name = "REC01";
  DWORD magic = bs::kMagic;
  DWORD entries = 3;
  std::uint64_t bytes = kBankBytes;
  BYTE mark = 1;
};

inline void writeBank(const std::string& hostPath, const BankSpec& s) {
  { std::ofstream(hostPath, std::ios::binary).put(0); }
  std::filesystem::resize_file(hostPath, s.bytes);
  std::fstream f(hostPath, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<BYTE> head(0x8D8, 0);
  le_put32(head.data(), s.magic);
  head[4] = 7;
  head[5] = 9;
  std::memcpy(head.data() + 0x0C, s.name.data(), std::min<std::size_t>(s.name.size(), 32));
  le_put32(head.data() + 0x2C, 0x11111111);
  std::memcpy(head.data() + 0x30, "first", 5);
  le_put32(head.data() + 0x430, 0x22222222);
  le_put32(head.data() + 0x434, 0xDEADBEEF);  // replaced by the fixed words
  le_put32(head.data() + 0x874, 1000);
  le_put32(head.data() + 0x878, 2000);
  le_put32(head.data() + 0x87C, s.entries);
  head[0x8A4] = s.mark;  // record B's first byte
  f.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  const auto put = [&](std::uint64_t at, const void* data, std::size_t n) {
    if (at + n > s.bytes) return;
    f.seekp(static_cast<std::streamoff>(at));
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  };
  for (DWORD k = 0; k < std::min<DWORD>(s.entries, 64); ++k) {
    BYTE e[16] = {};
    le_put32(e, 1000 + k);
    le_put32(e + 4, 4096 * k);
    e[13] = 3 << 4;
    put(bs::kIndexOffset + bs::kIndexHeadBytes + 16 * k, e, 16);
    put(bs::kIndexOffset + bs::kIndexBytes + 4096 * k, e, 16);
  }
  put(bs::kIndexOffset, &s.mark, 1);
  put(bs::kIndexOffset + bs::kIndexBytes - 1, &s.mark, 1);
  put(bs::kIndexOffset + bs::kIndexBytes + bs::kDataBytes - 1, &s.mark, 1);
}


inline std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// A recorder's folder on backup media in drive `drive`, and a bank file name
// in it.
inline std::string hostFolder(const std::string& site, char drive = 'D') {
  return std::string(1, drive) + ":\\" + pad(site, 16) + "0000000000";
}

inline std::string bankName(const std::string& site, long long start, long long end, int kind, int seq) {
  char tail[64];
  std::snprintf(tail, sizeof tail, "%lld%lld%02d%06d.idt", start, end, kind, seq);
  return "0000000000" + pad(site, 16) + tail;
}

// A cartridge bank file name of a job.
inline std::string jobBankName(const std::string& job, long long start, int seq) {
  char n[80];
  std::snprintf(n, sizeof n, "%s0000000000%lld%lld%02d%06d.idt", job.c_str(), start, start + 60, 20, seq);
  return n;
}

}  // namespace banktest
