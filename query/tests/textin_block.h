// A text-in block of the given lines (one event each) held for one on-screen
// data record; `cut` bytes are taken off its end.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "searchcore/ISearchCore.h"
#include "searchcore/Transaction.h"

struct TextInBlockFixture {
  std::vector<BYTE> bytes;
  searchcore::OSDData osd;

  explicit TextInBlockFixture(const std::vector<std::string>& lines, size_t cut = 0, LONG time = 1000) {
    bytes.resize(TransactionHeader::kBytes);
    TransactionHeader h;
    h.present = 1;
    h.time = time;
    h.eventCount = static_cast<LONG>(lines.size());
    h.Write(bytes.data());
    for (const std::string& line : lines) {
      EventDataHeader e;
      e.length = static_cast<DWORD>(line.size());
      const size_t at = bytes.size();
      bytes.resize(at + EventDataHeader::kBytes + line.size());
      e.Write(bytes.data() + at);
      std::memcpy(bytes.data() + at + EventDataHeader::kBytes, line.data(), line.size());
    }
    if (cut) bytes.resize(bytes.size() - cut);
    osd.textIn.bytes = bytes.data();
    osd.textIn.size = static_cast<DWORD>(bytes.size());
  }
};
