// Layouts of the bank store files and of a backup-media bank file; shared
// by the reader and the writer. All numbers little-endian, times 32-bit
// seconds since 1970.
//
// Store folder "X:\KTBANK" (recorder disk) or "X:\KUBANK" (restored
// backup):
//   "sysinfo"      2,164 bytes, SysInfoRecord
//   "diskinfo"     100-byte header, then N x 48 bytes BankRecordA, then
//                  N x 52 bytes BankRecordB, N = header count
//   "NNNNN.iix"    2,097,152 bytes: 84-byte index head, then the bank's
//                  16-byte index entries (count in its BankRecordA)
//   "NNNNN.idt"    67,108,864 bytes: the titles block at offset 0, frames
//                  from offset 4,096 on
// Bank file on backup media: SysInfoRecord at 0, BankRecordA at 0x874,
// BankRecordB at 0x8A4, the index area (an .iix image) at 0x100000 and the
// data area (an .idt image) at 0x300000; 70,254,592 bytes.
//
// SysInfoRecord fields written here: 0x000 magic 0x00AB3883, 0x004/0x005
// format bytes (1, 0: this frame format), 0x008 number 1, 0x00C recorder
// name (32 bytes, NUL-ended), 0x02C camera count, 0x030 first text table
// (titles of cameras 1-16, 16 x 32 bytes), 0x230 second text table (cameras
// 17-32), 0x430 sensor count, 0x434 the sixteen parameter words.
//
// BankRecordA (48 bytes): 0x00 time of the first entry, 0x04 time of the
// last entry, 0x08 entry count, 0x0C bytes of the data file in use, 0x10
// camera of the first entry, 0x14 mask of the cameras in the bank.
// BankRecordB (52 bytes): 0x00 the bank's sequence number; the rest zero.
//
// Index head (84 bytes): 0x00 magic "VIDX", 0x04 entry count, 0x08 time of
// the first entry, 0x0C time of the last entry; the rest zero.
//
// Titles block at offset 0 of a data file: 0x000 magic "VTTL", 0x004
// version 1, 0x008 site title (40 bytes, NUL-ended), 0x030 32 camera titles
// of 40 bytes, 0x530 16 sensor titles of 40 bytes. The data file travels
// unchanged through backups and restores, so the titles reach every store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace searchcore::store {

constexpr std::uint32_t kStoreMagic = 0x00AB3883u;
constexpr std::uint8_t kFormatByte1 = 1;
constexpr std::uint8_t kFormatByte2 = 0;

constexpr std::size_t kSysInfoSize = 2164;
constexpr std::size_t kSysNameOffset = 0x0C;
constexpr std::size_t kSysNameSize = 32;
constexpr std::size_t kSysCameraCountOffset = 0x2C;
constexpr std::size_t kSysTable1Offset = 0x30;
constexpr std::size_t kSysTable2Offset = 0x230;
constexpr std::size_t kSysTextSize = 32;
constexpr std::size_t kSysSensorCountOffset = 0x430;
constexpr std::size_t kSysParamOffset = 0x434;
constexpr std::uint32_t kSysParamWords[16] = {0, 0, 512000, 2000, 0, 0, 716800, 5000, 0, 0, 1, 1024000, 20000, 0, 0, 0};

constexpr std::size_t kDiskInfoHeaderSize = 100;
constexpr std::size_t kDiskInfoCountOffset = 0x08;
constexpr std::size_t kBankRecordASize = 48;
constexpr std::size_t kBankRecordBSize = 52;
constexpr std::size_t kDiskInfoPerBank = kBankRecordASize + kBankRecordBSize;

constexpr std::size_t kIndexFileSize = 2097152;
constexpr std::size_t kIndexHeadSize = 84;
constexpr std::uint32_t kMaxIndexEntries = 131066;
constexpr std::uint32_t kIndexMagic = 0x58444956u;  // "VIDX"

constexpr std::size_t kDataFileSize = 67108864;
constexpr std::uint32_t kTitlesMagic = 0x4C545456u;  // "VTTL"
constexpr std::size_t kTitleField = 40;
constexpr std::size_t kTitlesSiteOffset = 0x08;
constexpr std::size_t kTitlesCamerasOffset = 0x30;
constexpr std::size_t kTitlesSensorsOffset = 0x530;
constexpr std::size_t kTitlesBlockSize = 0x530 + 16 * kTitleField;
constexpr std::uint32_t kFirstFrameOffset = 4096;
static_assert(kTitlesBlockSize <= kFirstFrameOffset, "titles block fits before the first frame");
static_assert(kIndexHeadSize + 16u * kMaxIndexEntries <= kIndexFileSize, "index entries fit the index file");

constexpr std::size_t kBankFileRecordAOffset = 0x874;
constexpr std::size_t kBankFileRecordBOffset = 0x8A4;
constexpr std::size_t kBankFileIndexOffset = 0x100000;
constexpr std::size_t kBankFileDataOffset = 0x300000;
constexpr std::size_t kBankFileSize = kBankFileDataOffset + kDataFileSize;  // 70,254,592
static_assert(kBankFileRecordAOffset == kSysInfoSize, "bank records follow the system record");
static_assert(kBankFileRecordBOffset == kBankFileRecordAOffset + kBankRecordASize, "record B follows record A");

// BankRecordA fields.
constexpr std::size_t kRecAFirstTime = 0x00;
constexpr std::size_t kRecALastTime = 0x04;
constexpr std::size_t kRecACount = 0x08;
constexpr std::size_t kRecADataUsed = 0x0C;
constexpr std::size_t kRecACamera = 0x10;
constexpr std::size_t kRecACameraMask = 0x14;

// Audio blocks: G.726 at 32 kbit/s (rate 2 of the audio decoder, 4 bits a
// code), 8000 samples a second, 16-bit samples once decoded.
constexpr int kAudioSamplesPerSecond = 8000;
constexpr int kAudioG726Rate = 2;
constexpr int kAudioBitsPerCode = 4;

// Little-endian field access.
inline std::uint32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t GetLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline void PutLe32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// A NUL-ended text of a fixed field: never reads past the field.
inline std::string FieldText(const std::uint8_t* p, std::size_t field) {
  std::size_t n = 0;
  while (n < field && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
// Writes `text` cut to field - 1 bytes and zero-fills the rest.
inline void PutFieldText(std::uint8_t* p, std::size_t field, const std::string& text) {
  std::size_t n = text.size() < field ? text.size() : field - 1;
  for (std::size_t i = 0; i < field; ++i) p[i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
}

// Picture size of a size code 0-17 (the resolution table); false for any
// other code.
bool SizeOfCode(int code, int* width, int* height);
constexpr int kSizeCodes = 18;
// Codes 3, 12 and 16 are field pictures (kinds 14 and 15).
constexpr bool IsFieldSizeCode(int code) { return code == 3 || code == 12 || code == 16; }

// Store file names: "<folder>\sysinfo", "<folder>\00012.iix".
std::string StoreFilePath(const std::string& folder, const char* name);
std::string BankFilePath(const std::string& folder, std::uint32_t number, const char* extension);

// Backup-media names: the host folder "X:\<site padded to 16>0000000000"
// and the bank file name inside it "0000000000<site padded to 16><start>
// <end><kind, 2 digits><sequence, 6 digits>.idt". `site` is cut at its
// first blank and to 16 characters.
std::string BackupHostFolder(char drive, const std::string& site);
std::string BackupBankFileName(const std::string& site, std::int32_t start, std::int32_t end, int kind, int sequence);
// Kind number of a normal (not pre-event) bank.
constexpr int kBackupKindNormal = 20;

}  // namespace searchcore::store
