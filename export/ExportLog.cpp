// The export log file.
#include "export/ExportLog.h"

#include <afxfile.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "le_fields.h"
#include "WholeFile.h"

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

// Appends of every program of the machine to one log take turns: each
// holds the log's mutex from reading the log to putting the new one in its
// place, so no append builds on a log another one is replacing.
class LogTurn {
 public:
  explicit LogTurn(const char* path) {
    std::string name = "VistrelExportLog_";
    for (const char* p = path; *p; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      name += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    }
    m_mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    if (!m_mutex) return;
    // A writer that died holding it left the log whole (it is replaced
    // whole): an abandoned mutex is a turn like any other.
    const DWORD got = ::WaitForSingleObject(m_mutex, INFINITE);
    m_owned = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  }
  ~LogTurn() {
    if (m_owned) ::ReleaseMutex(m_mutex);
    if (m_mutex) ::CloseHandle(m_mutex);
  }
  LogTurn(const LogTurn&) = delete;
  LogTurn& operator=(const LogTurn&) = delete;
  bool Owned() const { return m_owned; }

 private:
  HANDLE m_mutex = nullptr;
  bool m_owned = false;
};

}  // namespace

// The log is read whole, the new one built in memory and written beside it,
// and it replaces the old one only when whole: a cut-off append leaves the
// log as it was.
bool Append(const char* path, const Record& record) {
  const LogTurn turn(path);
  if (!turn.Owned()) return false;
  std::vector<uint8_t> bytes;
  CFile old;
  CFileException why;
  if (!old.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &why)) {
    // Only a log that is not there starts anew; one that cannot be read
    // now keeps its records and the append fails.
    if (why.m_cause != CFileException::fileNotFound) return false;
  } else {
    try {
      const ULONGLONG length = old.GetLength();
      const ULONGLONG kept = std::min<ULONGLONG>(length, kHeaderBytes + static_cast<ULONGLONG>(kRecordBytes) * kMaxRecords);
      bytes.resize(static_cast<size_t>(kept));
      bytes.resize(ReadAll(old, bytes.data(), static_cast<UINT>(bytes.size())));
      old.Close();
    } catch (CFileException* e) {
      e->Delete();
      old.Abort();
      return false;
    }
  }
  int32_t count = 0;
  if (bytes.size() < static_cast<size_t>(kHeaderBytes) || !MagicMatches(bytes.data())) {
    bytes.assign(kHeaderBytes, 0);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  } else {
    // Only whole records that are there count.
    const int64_t present = static_cast<int64_t>((bytes.size() - kHeaderBytes) / kRecordBytes);
    count = static_cast<int32_t>(std::clamp<int64_t>(le_get<int32_t>(bytes.data() + 4), 0, present));
  }
  bytes.resize(kHeaderBytes + static_cast<size_t>(kRecordBytes) * count);
  if (count > kMaxRecords - 1) {
    // Drop the oldest.
    const size_t dropped = static_cast<size_t>(count - (kMaxRecords - 1)) * kRecordBytes;
    bytes.erase(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + static_cast<std::ptrdiff_t>(dropped));
    count = kMaxRecords - 1;
  }
  uint8_t encoded[kRecordBytes];
  Encode(record, encoded);
  bytes.insert(bytes.end(), encoded, encoded + kRecordBytes);
  le_put<int32_t>(bytes.data() + 4, count + 1);

  // The temporary file is held without sharing while it is written.
  const std::string temp = wholefile::TempName(path);
  CFile file;
  if (!file.Open(temp.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive | CFile::typeBinary))
    return false;
  try {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Flush();
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    wholefile::Discard(temp.c_str());
    return false;
  }
  return wholefile::Commit(temp.c_str(), path);
}

std::vector<Record> Read(const char* path) {
  std::vector<Record> records;
  CFile file;
  // The log is only ever replaced whole: reading it shuts out no append.
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary)) return records;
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
