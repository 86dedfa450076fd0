// The size bookkeeping of a clip file: the sizes of its ten parts, which lie
// end to end in this order, the running byte counts that a clip copy's
// measuring pass adds up, and an optional limit on the total.
//
// Sizes and counts are kept in 64 bits, so totals cannot wrap and a limit
// above 4 GiB can be expressed; each part is a logical file, so a part size
// stays below 4 GiB (an addition that would pass it is refused), and only
// the ten sizes are stored, as 32-bit words.
#pragma once

#include <cstdint>

namespace Orno {

class PFileHandle;

class ClipCopyFileSizes {
 public:
  // The parts, in file order, and their logical file names.
  enum Part : int {
    executable = 0,
    bankInfo,
    storageInfo,
    clipIndex,
    clipData,
    frameIndex,
    frameData,
    eventLog,
    textInIndex,
    textInData,
  };
  static constexpr int partCount = 10;
  // The running counters, words 10 to 16, and the limit, word 17.
  enum Counter : int {
    clipIndexBytes = 10,
    clipDataBytes,
    frameIndexBytes,
    frameDataBytes,
    eventLogBytes,
    textInIndexBytes,
    textInDataBytes,
    limitWord,
  };
  static constexpr int wordCount = 18;
  static constexpr std::uint64_t unit = 16384;                  // counted parts
  static constexpr std::uint64_t executableUnit = 1048576;      // player program
  static constexpr std::uint64_t infoPartSize = 1048576;        // bankInfo.info, storageInfo.dat
  static constexpr std::uint64_t clipIndexUsed = 64;            // clip.idx, always
  static constexpr std::uint64_t maxPartSize = 0xFFFFFFFFu;     // a logical file
  static constexpr std::uint32_t storedSize = partCount * 4;    // the stored sizes record

  static const char* partName(int part);

  // Every size 0 but clip.idx (16 KB); counters reset; no limit.
  constexpr ClipCopyFileSizes() : words_{} {
    words_[clipIndex] = roundUp(clipIndexUsed, unit);
    words_[clipIndexBytes] = clipIndexUsed;
  }
  // The preset: the player program's size as given, bankInfo.info and
  // storageInfo.dat 1 MB each, clip.idx 16 KB, the rest 0.
  explicit constexpr ClipCopyFileSizes(std::uint64_t executableSize) : ClipCopyFileSizes() {
    words_[executable] = executableSize;
    words_[bankInfo] = infoPartSize;
    words_[storageInfo] = infoPartSize;
  }

  // The value itself when a multiple of `unit`, else the next multiple.
  static constexpr std::uint64_t roundUp(std::uint64_t value, std::uint64_t unitSize) {
    return value % unitSize == 0 ? value : value - value % unitSize + unitSize;
  }

  // clip.idx bytes 64; every other counter and the limit 0.
  void resetCounters();
  // All ten sizes 0 but clip.idx (16 KB); counters reset.
  void resetForMeasuring();
  // The player program's size rounded up to 1 MB.
  void setExecutableSize(std::uint64_t size);
  void assign(const ClipCopyFileSizes& other);
  // Sum of the ten sizes.
  std::uint64_t total() const;

  // Count one 128-byte clip record, one frame or one text-in line of the
  // given stored size. Refused, with everything as before, when a part size
  // changes and the total would pass a non-zero limit, or a part would reach
  // 4 GiB. A total equal to the limit is accepted.
  bool addClip();
  bool addFrame(std::uint64_t storedSize);
  bool addTextIn(std::uint64_t storedSize);

  // The ten sizes as ten u32 (append hint false). Throws Orno::Exception,
  // writing nothing, when a size does not fit its 32-bit field.
  bool writeTo(PFileHandle& handle) const;
  // Reads the ten stored sizes; the counters and the limit stay.
  bool readFrom(PFileHandle& handle);

  std::uint64_t word(int index) const { return words_[index]; }
  void setWord(int index, std::uint64_t value) { words_[index] = value; }
  std::uint64_t size(Part part) const { return words_[part]; }
  void setSize(Part part, std::uint64_t value) { words_[part] = value; }
  std::uint64_t limit() const { return words_[limitWord]; }
  void setLimit(std::uint64_t value) { words_[limitWord] = value; }
  // Byte offset of a part: the sum of the sizes before it.
  std::uint64_t offsetOf(Part part) const;

 private:
  bool addPair(int indexPart, int dataPart, int indexCounter, int dataCounter, std::uint64_t entryBytes,
               std::uint64_t storedSize);

  std::uint64_t words_[wordCount];
};

}  // namespace Orno
