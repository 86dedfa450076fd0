// Inside the bank store reader: one opened bank, resolution table, local days.
#pragma once

#include <cstdint>

#include "searchcore/store/bank_store.h"
#include "store_file.h"

namespace searchcore::store {

struct BankStore::Bank {
  StoreFile data;              // the data file, or the whole bank file
  std::uint64_t dataBase = 0;  // where the data area starts in `data`
  std::uint64_t dataSize = 0;  // bytes of the data area present
};

// Local midnight of the day holding `t`, and of the day after it.
std::int32_t LocalDayStart(std::int32_t t);
std::int32_t NextLocalDayStart(std::int32_t dayStart);

}  // namespace searchcore::store
