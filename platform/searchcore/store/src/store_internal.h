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
  // A store folder's index file, held open so that pages read later come
  // from the index that was checked (a section deletion renames a new index
  // over it); a bank file holds its index in `data`.
  StoreFile index;
  std::uint64_t entriesAt = 0;  // where the index entries start
  const StoreFile& indexFile() const { return index.isOpen() ? index : data; }
};

// Local midnight of the day holding `t`, and of the day after it (64-bit:
// the day after one near the end of the 32-bit clock lies beyond it).
std::int64_t LocalDayStart(std::int64_t t);
std::int64_t NextLocalDayStart(std::int64_t dayStart);

}  // namespace searchcore::store
