/*
 * Keeps, for a stretch of time, one byte of record bits per camera, and for an hour also one such
 * row per minute. The short entry stores key, camera bytes and the position of its hour block; the
 * block repeats that entry and appends the minute table. The camera bytes summarise the minutes,
 * so edits to one must be carried to the other. Level and loaded exist in memory only.
 */
#include "orno/rec_time.h"

#include <cstring>

#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/stream.h"

namespace Orno {

static_assert(RecTime::storedSize == fieldWidths(RecordKey::storedSize, cameraCount, 4));
static_assert(RecHour::Index::storedSize == 1968);

// Level, position and loaded keep their values here; Index::clear resets the last two, and neither
// touches the minute table.
void RecTime::clear() {
  key.invalidate();
  std::memset(cameras, 0, sizeof cameras);
}

void RecTime::assign(const RecTime& other) {
  key = other.key;
  std::memcpy(cameras, other.cameras, sizeof cameras);
  level = other.level;
}

namespace {

void serializeEntry(const RecTime& entry, Stream& stream) {
  entry.key.serialize(stream);
  stream.write(entry.cameras, cameraCount);
  putU32(stream, entry.position);
}

}  // namespace

bool RecTime::writeTo(PFileHandle& handle) const {
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serializeEntry(*this, stream);
  return handle.write(bytes, storedSize, false);
}

bool RecTime::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  // The bytes arrive in a buffer first, so a failed read leaves the entry's fields as they were.
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  key.deserialize(stream);
  stream.read(cameras, cameraCount);
  getU32(stream, position);
  loaded = 1;
  return true;
}

namespace RecHour {

void Index::clear() {
  RecTime::clear();
  position = noPosition;
  loaded = 0;
}

void Index::assign(const Index& other) {
  RecTime::assign(other);
  position = other.position;
  loaded = other.loaded;
  std::memcpy(minutes, other.minutes, sizeof minutes);
}

bool Index::writeTo(PFileHandle& handle) const {
  // The whole block in one write.
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serializeEntry(*this, stream);
  stream.write(minutes, sizeof minutes);
  return handle.write(bytes, storedSize, false);
}

bool Index::readFrom(PFileHandle& handle) {
  loaded = 0;
  if (!RecTime::readFrom(handle)) return false;
  if (!handle.read(minutes, sizeof minutes)) {
    // RecTime::readFrom has just set loaded to 1; without its minute table the hour must not count
    // as loaded.
    loaded = 0;
    return false;
  }
  return true;
}

void Index::keepFirstMinutes(int n) {
  if (n < 0) n = 0;
  if (n > minuteCount) n = minuteCount;
  // clear() wipes key and position, so they are saved first; the minutes survive it and are the
  // source of the new summary.
  const RecordKey savedKey = key;
  const std::uint32_t savedPosition = position;
  const std::uint8_t savedLevel = level;
  clear();
  const PackedDateTime dt = savedKey.dateTime;
  PackedDateTime start;
  switch (savedLevel) {
    case levelMonth:
      start = packDateTime(dt.year(), dt.month(), 1, 0, 0, 0);
      break;
    case levelDay:
      start = packDateTime(dt.year(), dt.month(), dt.day(), 0, 0, 0);
      break;
    default:
      // A key of 14:37:20 becomes 14:00:00.
      start = packDateTime(dt.year(), dt.month(), dt.day(), dt.hour(), 0, 0);
      break;
  }
  key.set(savedKey.first, start, 0);
  position = savedPosition;
  loaded = 1;
  // With n = 37, minutes 0 to 36 are merged into the emptied summary and the rows from 37 on are
  // zeroed.
  for (int m = 0; m < minuteCount; ++m)
    for (int c = 0; c < cameraCount; ++c) {
      if (m < n)
        cameras[c] |= minutes[m][c];
      else
        minutes[m][c] = 0;
    }
}

void Index::removeCameraBits(int camera, std::uint8_t mask, bool alsoMinutes) {
  if (camera < 0 || camera >= cameraCount) throw Exception("RecHour::removeCameraBits", "camera", nullptr, nullptr, camera);
  cameras[camera] &= static_cast<std::uint8_t>(~mask);
  if (!alsoMinutes) return;
  for (auto& row : minutes) row[camera] &= static_cast<std::uint8_t>(~mask);
}

void Index::removeMinuteBits(int minute, int camera, std::uint8_t mask, bool updateSummary) {
  if (minute < 0 || minute >= minuteCount || camera < 0 || camera >= cameraCount)
    throw Exception("RecHour::removeMinuteBits", "minute or camera", nullptr, nullptr, minute, camera);
  minutes[minute][camera] &= static_cast<std::uint8_t>(~mask);
  if (!updateSummary) return;
  // The summary bit may go only when no minute of this camera still has it.
  for (const auto& row : minutes)
    if (row[camera] & mask) return;
  cameras[camera] &= static_cast<std::uint8_t>(~mask);
}

}  // namespace RecHour

}  // namespace Orno
