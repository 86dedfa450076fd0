#include "orno/clip_identity.h"

#include <cstring>

#include "md5.h"
#include "orno/bank.h"
#include "orno/clip_sizes.h"
#include "orno/records.h"
#include "orno/storage.h"

namespace Orno {

static_assert(sizeof ClipCopyStorageInfoManager::identityText - 1 == 26);
static_assert((sizeof ClipCopyStorageInfoManager::identityText - 1) * 16 <= ClipCopyStorageInfoManager::identitySize);

ClipCopyStorageInfoManager::ClipCopyStorageInfoManager() { recordType_ = recordStorageInfo; }

bool ClipCopyStorageInfoManager::openFiles(Bank* bank) {
  return bank->openDataFile(recordStorageInfo, data_, PFileHandle::modeWrite | PFileHandle::modeWriteCache);
}

void ClipCopyStorageInfoManager::closeFiles() { data_.close(); }

bool ClipCopyStorageInfoManager::writeHeader(std::uint32_t offset, const StorageHeader& header) {
  return data_.seek(PFileHandle::fromStart, offset) && header.writeTo(data_);
}

bool ClipCopyStorageInfoManager::writeSizes(std::uint32_t offset, const ClipCopyFileSizes& sizes) {
  return data_.seek(PFileHandle::fromStart, offset) && sizes.writeTo(data_);
}

bool ClipCopyStorageInfoManager::writeBankRecord(std::uint32_t offset, const Bank& bank) {
  return data_.seek(PFileHandle::fromStart, offset) && bank.writeRecord(data_);
}

bool ClipCopyStorageInfoManager::writePassword(std::uint32_t offset, const ClipPassword& password) {
  return data_.seek(PFileHandle::fromStart, offset) && password.writeTo(data_);
}

bool ClipCopyStorageInfoManager::writeClipHeader(std::uint32_t offset, const ClipHeader& header) {
  return data_.seek(PFileHandle::fromStart, offset) && header.writeTo(data_);
}

bool ClipCopyStorageInfoManager::flush() { return data_.flush(); }

void ClipCopyStorageInfoManager::buildIdentityBlock(std::uint8_t* buffer) {
  const char* c = identityText;
  for (std::uint32_t p = 0; p < identitySize;) {
    if (*c == '\0') {
      buffer[p++] = identityFill;
      continue;
    }
    CMD5 md5;
    md5.Init();
    md5.Update(c, 1);
    md5.Final(buffer + p);
    ++c;
    p += 16;
  }
}

bool ClipCopyStorageInfoManager::writeIdentityBlock(PFileHandle& handle, const std::uint8_t* buffer) {
  return handle.write(buffer, identitySize, false);
}

}  // namespace Orno
