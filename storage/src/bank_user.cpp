/*
 * Ties a user to one bank: hangOn() opens the files and copies the storage's area sizes, and
 * hangOff() undoes it.
 */
#include "orno/bank_user.h"

#include "orno/bank.h"
#include "orno/storage.h"

namespace Orno {

BankUser::~BankUser() {
  data_.close();
  index_.close();
}

bool BankUser::hangOn(Bank* bank) {
  bool opened = false;
  try {
    opened = openFiles(bank);
  } catch (...) {
    // Some files may be open already when another fails. bank_ and hungOn_ are still unset, so
    // hangOff() would not close them.
    closeFiles();
    throw;
  }
  if (!opened) {
    closeFiles();
    return false;
  }
  bank_ = bank;
  hungOn_ = true;
  if (Storage* storage = bank->owner) {
    sizes_[0] = storage->infoAreaSize();
    sizes_[1] = storage->indexFileSize();
    sizes_[2] = storage->dataFileSize();
    sizes_[3] = storage->clipSlotSize();
  }
  return true;
}

void BankUser::hangOff() {
  if (!hungOn_) return;
  closeFiles();
  bank_ = nullptr;
  hungOn_ = false;
}

std::uint32_t BankUser::usedSize() {
  if (!hungOn_ || !bank_) return 0;
  const std::uint32_t total = sizes_[0] + sizes_[1] + sizes_[2];
  // For a frame bank this is what index and data leave over: areas of 100 with 10 and 60 used give
  // 30.
  if (isFrameType(bank_->recordType)) return total - bank_->indexUsed - bank_->dataUsed;
  return total;
}

}  // namespace Orno
