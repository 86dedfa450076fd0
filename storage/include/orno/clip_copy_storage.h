// The storage inside a self-playing clip file: the player program first,
// then a five-bank storage whose nine sub-files lie end to end after it, each
// with the size that the clip copy's measuring pass worked out.
//
//   executable | bankInfo.info | storageInfo.dat | clip.idx | clip.dat |
//   frame.idx | frame.dat | eventLog.dat | textIn.idx | textIn.dat
//
// bankInfo.info: 0 storage info record (64), 64 identity block (512).
// storageInfo.dat: 0 storage header (64), 0x40 the ten sizes (40),
// 0x68 + 64 n the record of bank n, then the password (32) and the clip
// header (1114). Bank 0 is the info bank; the recording writer takes banks 1
// to 4 for its frame, text-in, event-log and clip writers.
#pragma once

#include <cstdint>

#include "orno/clip_identity.h"
#include "orno/clip_sizes.h"
#include "orno/records.h"
#include "orno/storage.h"

namespace Orno {

class ClipCopyStorage : public Storage {
 public:
  static constexpr std::uint16_t clipBankCount = 5;
  static constexpr std::uint32_t sizesOffset = 0x40;
  static constexpr std::uint32_t identityOffset = StorageInfo::storedSize;
  static constexpr std::uint32_t bankRecordOffset(std::uint32_t number) { return 0x68 + Bank::storedSize * number; }
  static constexpr std::uint32_t passwordOffset(std::uint32_t bankCount) { return bankRecordOffset(bankCount); }
  static constexpr std::uint32_t clipHeaderOffset(std::uint32_t bankCount) {
    return passwordOffset(bankCount) + ClipPassword::storedSize;
  }
  // Mode of the player program part: write through the write cache.
  static constexpr std::uint32_t executableMode = PFileHandle::modeWrite | PFileHandle::modeWriteCache;

  // Detached, sizes cleared, header and password empty.
  ClipCopyStorage();
  // Does not detach.
  ~ClipCopyStorage() override;

  // Attaches the opened, writable disk, formats five banks, writes
  // bankInfo.info and storageInfo.dat and hangs the info manager on the info
  // bank. Refuses sizes whose parts do not fit a logical file. On any failure
  // the storage is detached again (banks back to the pool) and the result is
  // false.
  bool create(FjordDisk* disk, const ClipCopyFileSizes& sizes, const StorageInfo& storageInfo);

  // The ten part names (case-sensitive) at the sums of the sizes before them.
  bool determineFileSize(std::uint32_t& size, std::uint64_t& offset, const char* name) override;
  // Lets the info manager go (closing storageInfo.dat), then detaches.
  void detach() override;
  // Rewrites the bank's record in storageInfo.dat and flushes it; true when
  // written, and true without writing while no clip is created.
  bool syncInfo(Bank* bank) override;
  bool allocBanks(Bank** out, std::uint32_t count, std::uint32_t a, std::uint32_t b) override;
  // The files of a record type (the bank number does not matter); false,
  // with the handle untouched, for a type without such a file.
  bool openInfoFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                    std::uint32_t mode) override;
  bool openIndexFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                     std::uint32_t mode) override;
  bool openDataFile(std::uint8_t recordType, PFileHandle& handle, std::uint16_t bankNumber,
                    std::uint32_t mode) override;
  // "executable" for the player program.
  bool openExecutable(PFileHandle& handle);
  std::uint32_t infoAreaSize() override { return 0; }
  std::uint32_t indexFileSize() override;
  // The clip writer sees one slot spanning all of clip.dat.
  std::uint32_t dataFileSize() override;
  std::uint32_t clipSlotSize() override;

  // The files of a record type, or null when it has none.
  static const char* infoFileName(std::uint8_t recordType);
  static const char* indexFileName(std::uint8_t recordType);
  static const char* dataFileName(std::uint8_t recordType);

  ClipCopyFileSizes sizes;
  ClipCopyStorageInfoManager infoManager;
  ClipHeader clipHeader;
  ClipPassword password;

 private:
  bool format();
  bool writeStorageInfo();
  bool openNamed(const char* name, PFileHandle& handle, std::uint32_t mode);
};

}  // namespace Orno
