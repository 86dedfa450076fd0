// An existing clip file opened read-only: the storage is found behind the
// player program at a 1 MB boundary by its storage info record and the
// clip identity block; the ten stored part sizes must tile the file (their
// total rounded up to 64 KB is its length) and the bank records must stay
// inside their parts. Nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orno/bank.h"
#include "orno/bank_pool.h"
#include "orno/clip_copy_storage.h"
#include "orno/clip_sizes.h"
#include "orno/file_handle.h"
#include "orno/records.h"

namespace Orno {

class ClipFileReader {
 public:
  enum class Status {
    ok,
    cannotOpen,     // the file does not open or cannot be read
    truncated,      // its length is not whole 64 KB blocks, or the parts run past it
    playerOnly,     // no storage behind the player program
    wrongIdentity,  // a storage info record without this system's identity block
    untiled,        // the stored sizes do not lay out the file
    badIndex,       // a bank's index or data counts point past its parts
    unfinished,     // the player program, written last, is not on the file
  };
  static const char* statusText(Status status);

  ClipFileReader();
  ~ClipFileReader();
  ClipFileReader(const ClipFileReader&) = delete;
  ClipFileReader& operator=(const ClipFileReader&) = delete;

  Status open(const char* path);
  void close();

  // A part of the open clip, positioned at `at`.
  bool openPart(PFileHandle& handle, const char* name, std::uint32_t at = 0);

  // The frames and text-in records in stored order, read whole and checked
  // against their index entries; false at the first one that is damaged.
  // The payload of a frame points into `payload` until the next call.
  bool readFrames(std::vector<FrameRecord>& frames, std::vector<std::vector<std::uint8_t>>& payloads);
  // The frames one at a time, so that a large clip need not be held whole:
  // how many the frame bank indexes, and frame `i` (below that count) read
  // and checked as readFrames checks it; its payload goes to `payload` and
  // `frame.payload` points into it. The frame parts stay open between
  // calls until close.
  std::uint32_t frameCount() const;
  bool readFrame(std::uint32_t i, FrameRecord& frame, std::vector<std::uint8_t>& payload);
  bool readTextIns(std::vector<TextInRecord>& lines, std::vector<std::string>& texts);

  std::uint64_t fileSize = 0;
  ClipCopyFileSizes sizes;
  StorageInfo info;
  ClipHeader header;
  ClipPassword password;
  Bank frameBank;   // record type recordTimeLapse (may be free: no frames)
  Bank textInBank;  // record type recordTextIn (may be free)

 private:
  Status locate(const char* path);
  Status loadRecords();

  FjordDisk disk_;
  ClipCopyStorage placer_;
  PFileHandle frameIndex_, frameData_;
  bool framePartsOpen_ = false;
  std::vector<std::uint8_t> frameBuffer_;
};

}  // namespace Orno
