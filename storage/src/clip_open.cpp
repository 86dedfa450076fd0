#include "orno/clip_open.h"

#include <windows.h>

#include <cstring>

#include "orno/clip_identity.h"
#include "orno/exception.h"
#include "orno/share_one_file.h"
#include "orno/storage.h"

namespace Orno {

namespace {

constexpr std::uint64_t kBlock = 65536;
constexpr std::uint64_t kMegabyte = 1048576;
constexpr std::uint32_t kMaxPayload = 0x100000;
constexpr std::uint32_t kMaxText = 0x10000;

bool readAt(HANDLE file, std::uint64_t at, void* buffer, DWORD length) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  DWORD got = 0;
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ::ReadFile(file, buffer, length, &got, nullptr) &&
         got == length;
}

// The clip copy writes the player program into the zero-filled file after
// every record: a program part that still begins with zeros closes no clip.
bool playerWritten(HANDLE file) {
  std::uint8_t head[64];
  if (!readAt(file, 0, head, sizeof head)) return false;
  for (const std::uint8_t b : head)
    if (b != 0) return true;
  return false;
}

}  // namespace

const char* ClipFileReader::statusText(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::cannotOpen: return "the file cannot be read";
    case Status::truncated: return "the clip is truncated";
    case Status::playerOnly: return "the file holds no clip behind the player";
    case Status::wrongIdentity: return "the clip was not made by this system";
    case Status::untiled: return "the clip's parts do not lay out the file";
    case Status::badIndex: return "the clip's indexes run past their parts";
    case Status::unfinished: return "the clip was not finished";
  }
  return "unknown";
}

ClipFileReader::ClipFileReader() : disk_(new PFileManagerShareOneFile) {}

ClipFileReader::~ClipFileReader() { close(); }

void ClipFileReader::close() {
  frameIndex_.close();
  frameData_.close();
  framePartsOpen_ = false;
  if (disk_.opened()) disk_.close();
  disk_.setSizeDeterminer(nullptr);
}

ClipFileReader::Status ClipFileReader::locate(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Status::cannotOpen;
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file, &length)) {
    ::CloseHandle(file);
    return Status::cannotOpen;
  }
  fileSize = static_cast<std::uint64_t>(length.QuadPart);
  std::uint8_t identity[ClipCopyStorageInfoManager::identitySize];
  ClipCopyStorageInfoManager::buildIdentityBlock(identity);
  Status result = fileSize % kBlock != 0 ? Status::truncated : Status::playerOnly;
  bool found = false;
  // The player program takes whole megabytes; the storage info record opens
  // the first megabyte behind it.
  for (std::uint64_t at = kMegabyte; at + StorageInfo::storedSize + sizeof identity <= fileSize && !found;
       at += kMegabyte) {
    std::uint8_t head[StorageInfo::storedSize + sizeof identity];
    if (!readAt(file, at, head, sizeof head)) break;
    if (std::memcmp(head, StorageInfo::clipMagic, StorageInfo::magicSize) != 0) continue;
    if (std::memcmp(head + StorageInfo::storedSize, identity, sizeof identity) != 0) {
      if (result == Status::playerOnly) result = Status::wrongIdentity;
      continue;
    }
    // storageInfo.dat follows: its header, then the ten sizes.
    std::uint8_t stored[ClipCopyFileSizes::storedSize];
    if (!readAt(file, at + kMegabyte + ClipCopyStorage::sizesOffset, stored, sizeof stored)) {
      result = Status::truncated;
      break;
    }
    found = true;
    ClipCopyFileSizes s;
    for (int i = 0; i < ClipCopyFileSizes::partCount; ++i) {
      const std::uint8_t* p = stored + 4 * i;
      s.setSize(static_cast<ClipCopyFileSizes::Part>(i),
                std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    }
    const std::uint64_t total = s.total();
    if (s.size(ClipCopyFileSizes::executable) != at || s.size(ClipCopyFileSizes::bankInfo) != kMegabyte ||
        s.size(ClipCopyFileSizes::storageInfo) != kMegabyte) {
      result = Status::untiled;
    } else if (ClipCopyFileSizes::roundUp(total, kBlock) > fileSize) {
      result = Status::truncated;
    } else if (ClipCopyFileSizes::roundUp(total, kBlock) != fileSize) {
      result = fileSize % kBlock != 0 ? Status::truncated : Status::untiled;
    } else if (!playerWritten(file)) {
      result = Status::unfinished;
    } else {
      sizes.assign(s);
      std::memcpy(info.magic, head, StorageInfo::magicSize);
      result = Status::ok;
    }
  }
  ::CloseHandle(file);
  return result;
}

ClipFileReader::Status ClipFileReader::open(const char* path) {
  close();
  const Status located = locate(path);
  if (located != Status::ok) return located;
  placer_.sizes.assign(sizes);
  disk_.setSizeDeterminer(&placer_);
  if (!disk_.setName(path) || !disk_.open(false)) return Status::cannotOpen;
  return loadRecords();
}

bool ClipFileReader::openPart(PFileHandle& handle, const char* name, std::uint32_t at) {
  return handle.open(&disk_, name, PFileHandle::modeRead) && (at == 0 || handle.seek(PFileHandle::fromStart, at));
}

ClipFileReader::Status ClipFileReader::loadRecords() {
  PFileHandle infoFile;
  if (!openPart(infoFile, "bankInfo.info") || !info.readFrom(infoFile)) return Status::cannotOpen;
  infoFile.close();
  PFileHandle h;
  if (!openPart(h, "storageInfo.dat")) return Status::cannotOpen;
  StorageHeader storageHeader;
  if (!storageHeader.readFrom(h) || !storageHeader.hasMagic() ||
      storageHeader.bankCount != ClipCopyStorage::clipBankCount)
    return Status::untiled;
  frameBank = Bank();
  textInBank = Bank();
  for (std::uint16_t n = 1; n < ClipCopyStorage::clipBankCount; ++n) {
    Bank bank;
    if (!h.seek(PFileHandle::fromStart, ClipCopyStorage::bankRecordOffset(n)) || !bank.readRecord(h))
      return Status::truncated;
    if (bank.recordType == recordTimeLapse) frameBank = bank;
    if (bank.recordType == recordTextIn) textInBank = bank;
  }
  const auto fits = [this](const Bank& bank, ClipCopyFileSizes::Part index, ClipCopyFileSizes::Part data,
                           std::uint32_t entry) {
    return bank.indexUsed % entry == 0 && bank.indexUsed <= sizes.size(index) && bank.dataUsed <= sizes.size(data);
  };
  if (!fits(frameBank, ClipCopyFileSizes::frameIndex, ClipCopyFileSizes::frameData, FrameHeader::storedSize) ||
      !fits(textInBank, ClipCopyFileSizes::textInIndex, ClipCopyFileSizes::textInData, TextInHeader::storedSize))
    return Status::badIndex;
  try {
    if (!h.seek(PFileHandle::fromStart, ClipCopyStorage::passwordOffset(ClipCopyStorage::clipBankCount)) ||
        !password.readFrom(h) || !header.readFrom(h))
      return Status::truncated;
  } catch (Exception&) {
    return Status::untiled;
  }
  return Status::ok;
}

std::uint32_t ClipFileReader::frameCount() const {
  if (frameBank.recordType != recordTimeLapse) return 0;
  return frameBank.indexUsed / FrameHeader::storedSize;
}

bool ClipFileReader::readFrame(std::uint32_t i, FrameRecord& frame, std::vector<std::uint8_t>& payload) {
  if (i >= frameCount()) return false;
  if (!framePartsOpen_) {
    if (!openPart(frameIndex_, "frame.idx") || !openPart(frameData_, "frame.dat")) return false;
    framePartsOpen_ = true;
    frameBuffer_.resize(kMaxPayload + FrameRecord::fingerprintSize);
  }
  FrameHeader entry;
  if (!frameIndex_.seek(PFileHandle::fromStart, i * FrameHeader::storedSize) || !entry.readFrom(frameIndex_))
    return false;
  if (entry.dataPosition >= frameBank.dataUsed || !frameData_.seek(PFileHandle::fromStart, entry.dataPosition))
    return false;
  FrameRecord record;
  if (!record.readFrom(frameData_, frameBuffer_.data(), kMaxPayload) || !record.equals(entry)) return false;
  if (entry.dataPosition + record.storedSize() > frameBank.dataUsed) return false;
  payload.assign(frameBuffer_.begin(), frameBuffer_.begin() + record.payloadSize);
  record.payload = payload.data();
  frame = record;
  return true;
}

bool ClipFileReader::readFrames(std::vector<FrameRecord>& frames, std::vector<std::vector<std::uint8_t>>& payloads) {
  frames.clear();
  payloads.clear();
  const std::uint32_t count = frameCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    FrameRecord record;
    std::vector<std::uint8_t> payload;
    if (!readFrame(i, record, payload)) return false;
    payloads.push_back(std::move(payload));
    frames.push_back(record);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i].payload = payloads[i].data();
  return true;
}

bool ClipFileReader::readTextIns(std::vector<TextInRecord>& lines, std::vector<std::string>& texts) {
  lines.clear();
  texts.clear();
  if (textInBank.recordType != recordTextIn || textInBank.indexUsed == 0) return true;
  PFileHandle index, data;
  if (!openPart(index, "textIn.idx") || !openPart(data, "textIn.dat")) return false;
  const std::uint32_t count = textInBank.indexUsed / TextInHeader::storedSize;
  std::vector<char> buffer(kMaxText);
  for (std::uint32_t i = 0; i < count; ++i) {
    TextInHeader entry;
    if (!entry.readFrom(index)) return false;
    if (entry.dataPosition >= textInBank.dataUsed || !data.seek(PFileHandle::fromStart, entry.dataPosition)) return false;
    TextInRecord record;
    if (!record.readFrom(data, buffer.data(), kMaxText)) return false;
    if (record.textLength != entry.textLength || !record.key.equals(entry.key)) return false;
    if (entry.dataPosition + record.storedSize() > textInBank.dataUsed) return false;
    texts.emplace_back(buffer.data(), record.textLength);
    record.text = nullptr;
    lines.push_back(record);
  }
  return true;
}

}  // namespace Orno
