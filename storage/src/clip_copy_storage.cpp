/*
 * Lays a clip out as named sub-files of one disk and writes the information that describes it.
 * Every open goes by name to the disk, which asks determineFileSize() for the place, so the part
 * sizes must be set before any file is opened. create() formats the banks, hangs the info manager
 * on the info bank and writes sizes, bank records, password and headers through it. Later changes
 * to a bank reach the file through syncInfo().
 */
#include "orno/clip_copy_storage.h"

#include <cstring>

#include "orno/bank_pool.h"
#include "orno/file_handle.h"

namespace Orno {

// These checks pin stored positions, so a changed field width stops the build instead of shifting
// what follows. The password area runs from 0x1A8 to 0x1C8, which is 32 bytes, and the clip header
// fills the 1114 bytes from 456 to 1570.
static_assert(ClipCopyStorage::bankRecordOffset(0) == ClipCopyStorage::sizesOffset + ClipCopyFileSizes::storedSize);
static_assert(ClipCopyStorage::passwordOffset(ClipCopyStorage::clipBankCount) == 0x1A8);
static_assert(ClipCopyStorage::clipHeaderOffset(ClipCopyStorage::clipBankCount) == 0x1C8);
static_assert(ClipCopyStorage::clipHeaderOffset(ClipCopyStorage::clipBankCount) + ClipHeader::storedSize == 1570);
static_assert(ClipCopyStorage::identityOffset + ClipCopyStorageInfoManager::identitySize == 576);

ClipCopyStorage::ClipCopyStorage() = default;

ClipCopyStorage::~ClipCopyStorage() = default;

// ---- placing the sub-files ---------------------------------------------------

bool ClipCopyStorage::determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) {
  if (!name) return false;
  for (int part = 0; part < ClipCopyFileSizes::partCount; ++part) {
    if (std::strcmp(name, ClipCopyFileSizes::partName(part)) != 0) continue;
    const std::uint64_t partSize = sizes.size(static_cast<ClipCopyFileSizes::Part>(part));
    // Tested before the cast to 32 bits, which would otherwise cut a larger size short. On every
    // false return size and offset stay untouched.
    if (partSize > ClipCopyFileSizes::maxPartSize) return false;
    size = static_cast<std::uint32_t>(partSize);
    offset = sizes.offsetOf(static_cast<ClipCopyFileSizes::Part>(part));
    return true;
  }
  return false;
}

// The names returned by these three functions must match ClipCopyFileSizes::partName(), or
// determineFileSize() will not find the part. Null means that the record type has no such file.
const char* ClipCopyStorage::infoFileName(std::uint8_t recordType) {
  return recordType == recordStorageInfo ? "bankInfo.info" : nullptr;
}

const char* ClipCopyStorage::indexFileName(std::uint8_t recordType) {
  if (recordType == recordClip) return "clip.idx";
  if (recordType == recordTextIn) return "textIn.idx";
  if (isFrameType(recordType)) return "frame.idx";
  return nullptr;
}

const char* ClipCopyStorage::dataFileName(std::uint8_t recordType) {
  switch (recordType) {
    case recordStorageInfo:
      return "storageInfo.dat";
    case recordEventLog:
      return "eventLog.dat";
    case recordClip:
      return "clip.dat";
    case recordTextIn:
      return "textIn.dat";
    default:
      return isFrameType(recordType) ? "frame.dat" : nullptr;
  }
}

bool ClipCopyStorage::openNamed(const char* name, PFileHandle& handle, std::uint32_t mode) {
  // A null name ends here as false, so the open functions need no check of their own.
  return name && handle.open(disk, name, mode);
}

// The bank number is ignored here and in the next two functions, because a clip has one file of
// each name for all its banks.
bool ClipCopyStorage::openInfoFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t, std::uint32_t mode) {
  return openNamed(infoFileName(recordType), handle, mode);
}

bool ClipCopyStorage::openIndexFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t, std::uint32_t mode) {
  return openNamed(indexFileName(recordType), handle, mode);
}

bool ClipCopyStorage::openDataFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t, std::uint32_t mode) {
  return openNamed(dataFileName(recordType), handle, mode);
}

bool ClipCopyStorage::openExecutable(PFileHandle& handle) {
  return openNamed(ClipCopyFileSizes::partName(ClipCopyFileSizes::executable), handle, executableMode);
}

std::uint32_t ClipCopyStorage::indexFileSize() { return static_cast<std::uint32_t>(sizes.size(ClipCopyFileSizes::clipIndex)); }

std::uint32_t ClipCopyStorage::dataFileSize() { return static_cast<std::uint32_t>(sizes.size(ClipCopyFileSizes::clipData)); }

// Equal to dataFileSize(): one slot spans the whole clip data part.
std::uint32_t ClipCopyStorage::clipSlotSize() { return static_cast<std::uint32_t>(sizes.size(ClipCopyFileSizes::clipData)); }

bool ClipCopyStorage::allocBanks(Bank** out, std::uint32_t count, std::uint32_t a, std::uint32_t b) {
  return Storage::allocBanks(out, count, a, b);
}

// ---- creating a clip -------------------------------------------------------

bool ClipCopyStorage::create(FjordDisk* disk_, const ClipCopyFileSizes& clipSizes, const StorageInfo& storageInfo) {
  // Gives the banks of an earlier clip back to the pool before the table is filled again. This
  // happens even when the new sizes are then refused.
  if (attached) detach();
  // Every part is a logical file and every size a stored 32-bit word.
  for (int part = 0; part < ClipCopyFileSizes::partCount; ++part)
    if (clipSizes.word(part) > ClipCopyFileSizes::maxPartSize) return false;
  if (!attach(disk_)) return false;
  // Must come before format(), whose first open already looks up the part sizes.
  sizes.assign(clipSizes);
  info = storageInfo;
  // The order matters: format() sets infoBank, which the manager hangs on, and fills the header,
  // whose bank count writeStorageInfo() uses. On a failure at any step, detach() returns whatever
  // banks were taken.
  if (!format() || !infoManager.hangOn(infoBank) || !writeStorageInfo() || !buildPartitions()) {
    detach();
    return false;
  }
  return true;
}

bool ClipCopyStorage::format() {
  for (std::uint16_t i = 0; i < clipBankCount; ++i) {
    // The pool may run dry: the banks taken so far are in the table, and the
    // detach that follows the failure gives them back.
    Bank* bank = g_bankPool ? g_bankPool->allocBank() : nullptr;
    if (!bank) return false;
    banks[i] = bank;
    // The number equals the table index, and syncInfo() later derives the record's offset from it.
    bank->init(this, i);
  }
  infoBank = banks[0];
  // Bank 0 describes the storage itself. The other banks come cleared from the pool and so stay
  // marked free.
  infoBank->recordType = recordStorageInfo;

  PFileHandle handle;
  if (!openInfoFile(recordStorageInfo, handle, 0, PFileHandle::modeWrite | PFileHandle::modeWriteCache)) return false;
  std::uint8_t identity[ClipCopyStorageInfoManager::identitySize];
  ClipCopyStorageInfoManager::buildIdentityBlock(identity);
  if (!handle.seek(PFileHandle::fromStart, 0) || !info.writeTo(handle) ||
      !ClipCopyStorageInfoManager::writeIdentityBlock(handle, identity)) {
    // The write has already failed, so the result of this close cannot change the outcome.
    handle.close();
    return false;
  }
  // Closing writes the cache block back: a clip whose identity did not reach
  // the file is no clip.
  if (!handle.close()) return false;

  // Filled in memory only; writeStorageInfo() stores it later.
  std::memcpy(header.magic, StorageHeader::storageMagic, StorageHeader::magicSize);
  header.kind = info.kind;
  header.infoWord = info.infoWord;
  header.bankCount = clipBankCount;
  header.zero1 = 0;
  return true;
}

// The password and clip header offsets depend on the bank count, since both lie behind the bank
// records. Success needs the final flush as well as every write.
bool ClipCopyStorage::writeStorageInfo() {
  if (!infoManager.writeSizes(sizesOffset, sizes)) return false;
  for (std::uint16_t i = 0; i < header.bankCount; ++i)
    if (!infoManager.writeBankRecord(bankRecordOffset(i), *banks[i])) return false;
  return infoManager.writePassword(passwordOffset(header.bankCount), password) &&
         infoManager.writeHeader(0, header) &&
         infoManager.writeClipHeader(clipHeaderOffset(header.bankCount), clipHeader) && infoManager.flush();
}

bool ClipCopyStorage::syncInfo(Bank* bank) {
  // Before the manager is hung on there is nowhere to write, and this counts as success: create()
  // stores all bank records afterwards anyway.
  if (!infoManager.isHungOn()) return true;
  // A foreign bank, or a number at or above the bank count, would put its record outside this
  // clip's record table.
  if (!bank || bank->owner != this || bank->number >= header.bankCount) return false;
  return infoManager.writeBankRecord(bankRecordOffset(bank->number), *bank) && infoManager.flush();
}

void ClipCopyStorage::detach() {
  // The manager must let go of the info bank first, because Storage::detach() gives that bank back
  // to the pool, where it is cleared.
  infoManager.hangOff();
  Storage::detach();
}

}  // namespace Orno
