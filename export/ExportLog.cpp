// The export log file.
#include "export/ExportLog.h"

#include <afxfile.h>

#include <algorithm>
#include <cstring>

#include "le_fields.h"

namespace exportlog {

uint32_t CameraBits(const uint8_t* flags) {
  uint32_t bits = 0;
  if (!flags) return 0;
  for (int i = 0; i < 32; ++i)
    if (flags[i]) bits |= 1u << i;
  return bits;
}

void Encode(const Record& record, uint8_t out[kRecordBytes]) {
  std::memset(out, 0, kRecordBytes);
  le_put<uint32_t>(out, record.time);
  le_put<uint32_t>(out + 4, record.begin);
  le_put<uint32_t>(out + 8, record.end);
  le_put<int8_t>(out + 12, record.kind);
  std::memcpy(out + 13, record.user, sizeof record.user);
  le_put<uint32_t>(out + 32, record.cameras);
}

Record Decode(const uint8_t in[kRecordBytes]) {
  Record record;
  record.time = le_get<uint32_t>(in);
  record.begin = le_get<uint32_t>(in + 4);
  record.end = le_get<uint32_t>(in + 8);
  record.kind = le_get<int8_t>(in + 12);
  std::memcpy(record.user, in + 13, sizeof record.user);
  record.cameras = le_get<uint32_t>(in + 32);
  return record;
}

namespace {

bool MagicMatches(const uint8_t* header) { return std::memcmp(header, kMagic, sizeof kMagic) == 0; }

UINT ReadAll(CFile& file, void* buffer, UINT count) {
  UINT done = 0;
  while (done < count) {
    const UINT n = file.Read(static_cast<uint8_t*>(buffer) + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

bool Append(const char* path, const Record& record) {
  CFile file;
  if (!file.Open(path, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive |
                           CFile::typeBinary))
    return false;
  try {
    uint8_t header[kHeaderBytes] = {};
    const UINT got = ReadAll(file, header, kHeaderBytes);
    int32_t count = 0;
    if (got < kHeaderBytes || !MagicMatches(header)) {
      std::memset(header, 0, sizeof header);
      std::memcpy(header, kMagic, sizeof kMagic);
    } else {
      count = le_get<int32_t>(header + 4);
      // Only whole records that are there count.
      const ULONGLONG length = file.GetLength();
      const int64_t present = static_cast<int64_t>((length - kHeaderBytes) / kRecordBytes);
      count = static_cast<int32_t>(std::clamp<int64_t>(count, 0, present));
    }
    if (count > kMaxRecords - 1) {
      // Drop the oldest: records 2 .. 20,001 move one place forward.
      std::vector<uint8_t> kept(static_cast<size_t>(kMaxRecords - 1) * kRecordBytes);
      file.Seek(kHeaderBytes + kRecordBytes, CFile::begin);
      const UINT moved = ReadAll(file, kept.data(), static_cast<UINT>(kept.size()));
      if (moved > 0) {
        file.Seek(kHeaderBytes, CFile::begin);
        file.Write(kept.data(), moved);
      }
      count = kMaxRecords - 1;
    }
    const int32_t n = count + 1;
    uint8_t bytes[kRecordBytes];
    Encode(record, bytes);
    file.Seek(kHeaderBytes + static_cast<LONGLONG>(kRecordBytes) * (n - 1), CFile::begin);
    file.Write(bytes, kRecordBytes);
    file.SetLength(kHeaderBytes + static_cast<ULONGLONG>(kRecordBytes) * n);
    le_put<int32_t>(header + 4, n);
    file.Seek(0, CFile::begin);
    file.Write(header, kHeaderBytes);
    file.Flush();
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    return false;
  }
  return true;
}

std::vector<Record> Read(const char* path) {
  std::vector<Record> records;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareExclusive | CFile::typeBinary)) return records;
  try {
    uint8_t header[kHeaderBytes];
    if (ReadAll(file, header, kHeaderBytes) < kHeaderBytes || !MagicMatches(header)) {
      file.Close();
      return records;
    }
    const int32_t count = le_get<int32_t>(header + 4);
    uint8_t bytes[kRecordBytes];
    for (int32_t i = 0; i < count; ++i) {
      if (ReadAll(file, bytes, kRecordBytes) < kRecordBytes) break;
      records.push_back(Decode(bytes));
    }
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
  }
  return records;
}

}  // namespace exportlog
