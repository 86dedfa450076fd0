// A stored text-in frame for tests: one transaction at `time` holding one
// event line; `overrun` bytes are added to the event's length so that it
// claims more than its block holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "searchcore/Transaction.h"

inline std::vector<std::uint8_t> textInBlock(std::int32_t time, const std::string& line, std::uint32_t overrun = 0) {
  std::vector<std::uint8_t> b(40 + 12 + line.size());
  TransactionHeader h;
  h.present = 1;
  h.time = time;
  h.eventCount = 1;
  h.Write(b.data());
  EventDataHeader e;
  e.length = static_cast<DWORD>(line.size() + overrun);
  e.time = time;
  e.Write(b.data() + 40);
  std::memcpy(b.data() + 52, line.data(), line.size());
  return b;
}
