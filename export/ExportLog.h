// The export log "c:\PEM-Series\extsave.slg": an 8-byte header {0x13, 0x4A,
// 0x35, one byte, int32 record count} and then the records, oldest first,
// 36 bytes each {uint32 time of writing, uint32 begin, uint32 end, int8 kind,
// 16-byte user name (zero-padded, not terminated at 16 characters), 3
// padding bytes, uint32 camera bits}, all little-endian. It holds at most
// 20,001 records; older ones are dropped from the front.
#pragma once

#include <cstdint>
#include <vector>

namespace exportlog {

constexpr const char* kPath = "c:\\PEM-Series\\extsave.slg";
constexpr int kHeaderBytes = 8;
constexpr int kRecordBytes = 36;
constexpr int kMaxRecords = 20001;
constexpr uint8_t kMagic[3] = {0x13, 0x4A, 0x35};

enum Kind : int8_t { kKindStill = 0, kKindVideo = 1, kKindClip = 2 };

struct Record {
  uint32_t time = 0;
  uint32_t begin = 0;
  uint32_t end = 0;
  int8_t kind = 0;
  char user[16] = {};
  uint32_t cameras = 0;
};

// Bit i for each of the 32 flags that is not zero; 0 without flags.
uint32_t CameraBits(const uint8_t* flags);

void Encode(const Record& record, uint8_t out[kRecordBytes]);
Record Decode(const uint8_t in[kRecordBytes]);

// Appends a record, dropping the oldest when the log holds 20,001. A file
// with a foreign header is started anew; a count that is negative or
// larger than the whole records present is taken as the number of whole
// records present. Appends of several programs take turns and all land.
// False when the log cannot be read or written; the log is then as it was.
bool Append(const char* path, const Record& record);

// The records as a reader shows them: as many whole records as the header
// counts, fewer when the file ends earlier; none for a missing file, a
// short or foreign header or a count of 0 or less.
std::vector<Record> Read(const char* path);

}  // namespace exportlog
