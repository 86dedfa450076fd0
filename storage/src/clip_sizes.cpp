#include "orno/clip_sizes.h"

#include "le_fields.h"
#include "orno/exception.h"
#include "orno/file_handle.h"

namespace Orno {

namespace {

constexpr const char* partNames[ClipCopyFileSizes::partCount] = {
    "executable", "bankInfo.info", "storageInfo.dat", "clip.idx",   "clip.dat",
    "frame.idx",  "frame.dat",     "eventLog.dat",    "textIn.idx", "textIn.dat",
};

}  // namespace

const char* ClipCopyFileSizes::partName(int part) {
  return part >= 0 && part < partCount ? partNames[part] : "";
}

void ClipCopyFileSizes::resetCounters() {
  for (int i = clipIndexBytes; i < wordCount; ++i) words_[i] = 0;
  words_[clipIndexBytes] = clipIndexUsed;
}

void ClipCopyFileSizes::resetForMeasuring() {
  for (int i = 0; i < partCount; ++i) words_[i] = 0;
  words_[clipIndex] = roundUp(clipIndexUsed, unit);
  resetCounters();
}

void ClipCopyFileSizes::setExecutableSize(std::uint64_t size) { words_[executable] = roundUp(size, executableUnit); }

void ClipCopyFileSizes::assign(const ClipCopyFileSizes& other) {
  for (int i = 0; i < wordCount; ++i) words_[i] = other.words_[i];
}

std::uint64_t ClipCopyFileSizes::total() const {
  std::uint64_t sum = 0;
  for (int i = 0; i < partCount; ++i) sum += words_[i];
  return sum;
}

std::uint64_t ClipCopyFileSizes::offsetOf(Part part) const {
  std::uint64_t offset = 0;
  for (int i = 0; i < part; ++i) offset += words_[i];
  return offset;
}

bool ClipCopyFileSizes::addPair(int indexPart, int dataPart, int indexCounter, int dataCounter,
                                std::uint64_t entryBytes, std::uint64_t storedSize) {
  const std::uint64_t saved[4] = {words_[indexPart], words_[dataPart], words_[indexCounter], words_[dataCounter]};
  words_[indexCounter] += entryBytes;
  words_[dataCounter] += storedSize;
  words_[indexPart] = roundUp(words_[indexCounter], unit);
  words_[dataPart] = roundUp(words_[dataCounter], unit);
  if (words_[indexPart] == saved[0] && words_[dataPart] == saved[1]) return true;
  const bool tooLarge = words_[indexPart] > maxPartSize || words_[dataPart] > maxPartSize;
  if (tooLarge || (limit() != 0 && total() > limit())) {
    words_[indexPart] = saved[0];
    words_[dataPart] = saved[1];
    words_[indexCounter] = saved[2];
    words_[dataCounter] = saved[3];
    return false;
  }
  return true;
}

bool ClipCopyFileSizes::addClip() {
  const std::uint64_t savedSize = words_[clipData];
  const std::uint64_t savedCount = words_[clipDataBytes];
  words_[clipDataBytes] += 128;
  words_[clipData] = roundUp(words_[clipDataBytes], unit);
  if (words_[clipData] == savedSize) return true;
  if (words_[clipData] > maxPartSize || (limit() != 0 && total() > limit())) {
    words_[clipData] = savedSize;
    words_[clipDataBytes] = savedCount;
    return false;
  }
  return true;
}

bool ClipCopyFileSizes::addFrame(std::uint64_t storedSize) {
  return addPair(frameIndex, frameData, frameIndexBytes, frameDataBytes, 32, storedSize);
}

bool ClipCopyFileSizes::addTextIn(std::uint64_t storedSize) {
  return addPair(textInIndex, textInData, textInIndexBytes, textInDataBytes, 32, storedSize);
}

bool ClipCopyFileSizes::writeTo(PFileHandle& handle) const {
  for (int i = 0; i < partCount; ++i)
    if (words_[i] > maxPartSize) throw Exception("ClipCopyFileSizes::writeTo", "part size above 4 GiB", partName(i));
  // One write of the whole record, so that it is never left half written.
  std::uint8_t bytes[storedSize];
  for (int i = 0; i < partCount; ++i)
    le_put32(bytes + 4 * i, static_cast<std::uint32_t>(words_[i]));
  return handle.write(bytes, storedSize, false);
}

bool ClipCopyFileSizes::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  for (int i = 0; i < partCount; ++i) words_[i] = le_get32(bytes + 4 * i);
  return true;
}

}  // namespace Orno
