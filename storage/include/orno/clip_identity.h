// The writer of a clip file's storageInfo.dat (the bank user hung on the
// clip storage's info bank) and the identity block of bankInfo.info, which
// marks a clip as made by this system.
#pragma once

#include <cstdint>

#include "orno/bank_user.h"

namespace Orno {

class ClipCopyFileSizes;
struct ClipHeader;
struct ClipPassword;
struct StorageHeader;

class ClipCopyStorageInfoManager : public BankUser {
 public:
  static constexpr std::uint32_t identitySize = 512;
  // The clip format's identity text (26 characters) and fill byte; a player
  // of the clips checks the block built from them.
  static constexpr char identityText[] = "VISTREL-ORNO-CLIP-IDENTITY";
  static constexpr std::uint8_t identityFill = 0xA5;

  ClipCopyStorageInfoManager();

  // Opens the bank's data file (storageInfo.dat) for writing through the
  // write cache.
  bool openFiles(Bank* bank) override;
  void closeFiles() override;

  // Each seeks to its offset from the start of the file, then writes; false
  // when the seek or a write fails (the handle holds the cause).
  bool writeHeader(std::uint32_t offset, const StorageHeader& header);
  bool writeSizes(std::uint32_t offset, const ClipCopyFileSizes& sizes);
  bool writeBankRecord(std::uint32_t offset, const Bank& bank);
  bool writePassword(std::uint32_t offset, const ClipPassword& password);
  bool writeClipHeader(std::uint32_t offset, const ClipHeader& header);
  bool flush();

  // For each character of the text the MD5 of that one character (16 bytes
  // each), then the fill byte up to 512 bytes.
  static void buildIdentityBlock(std::uint8_t* buffer);
  // Writes the 512 bytes at the handle's position (append hint false).
  static bool writeIdentityBlock(PFileHandle& handle, const std::uint8_t* buffer);
};

}  // namespace Orno
