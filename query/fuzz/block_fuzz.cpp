// libFuzzer target of the text-in match. The input's first 2900 bytes (or
// fewer, zero-filled) are a stored query; the rest is the text-in block of
// one transaction, bounded by its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "query/TextInQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextInQueryRecord record;
  std::memset(&record, 0, sizeof record);
  const size_t head = size < sizeof record ? size : sizeof record;
  std::memcpy(&record, data, head);
  TextInConditions conditions;
  textin::LoadConditions(record, conditions);
  std::vector<BYTE> block(data + head, data + size);
  searchcore::OSDData osd;
  osd.textIn.bytes = block.empty() ? nullptr : block.data();
  osd.textIn.size = static_cast<DWORD>(block.size());
  textin::MatchTransaction(conditions, osd);
  float amount = 0;
  textin::ExtractTotal(osd, conditions, conditions.text[0], conditions.value[0], amount);
  return 0;
}
