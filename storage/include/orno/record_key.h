// The ordering key of every stored record, key ranges, and the library's
// bounds.
#pragma once

#include <cstdint>

#include "orno/date_time.h"

namespace Orno {

class PFileHandle;
class Stream;

// Cameras 0-31: bound for camera numbers, per-camera byte arrays and states.
inline constexpr int cameraCount = 32;
// Text-in channels 0-3.
inline constexpr int textInChannelCount = 4;

// Stored as three little-endian u32: first, date-time, fine time.
struct RecordKey {
  static constexpr std::uint32_t storedSize = 12;
  static constexpr std::uint32_t noKey = 0xFFFFFFFFu;

  // Orders before the time; noKey means no key. This program writes 0.
  std::uint32_t first = noKey;
  PackedDateTime dateTime;
  // Milliseconds within the month: day of month x 86,400,000 + milliseconds
  // of the day, as the writer's caller supplies it.
  std::uint32_t fineTime = 0;

  // Invalid: first noKey, date-time invalid, fine time 0.
  RecordKey() = default;
  RecordKey(std::uint32_t first_, PackedDateTime dateTime_, std::uint32_t fineTime_)
      : first(first_), dateTime(dateTime_), fineTime(fineTime_) {}

  // first noKey and the date-time invalid; the fine time stays.
  void invalidate();
  void set(std::uint32_t first_, PackedDateTime dateTime_, std::uint32_t fineTime_);
  void assign(const RecordKey& other) { *this = other; }
  // first is not noKey and the date-time is valid (the fine time is not
  // looked at).
  bool isValid() const;

  // Lexicographic over (first, date-time, fine time), unsigned; an invalid
  // key orders after every valid one.
  bool equals(const RecordKey& other) const;
  bool less(const RecordKey& other) const;
  bool lessOrEqual(const RecordKey& other) const { return !other.less(*this); }
  bool greater(const RecordKey& other) const { return other.less(*this); }
  bool greaterOrEqual(const RecordKey& other) const { return !less(other); }
  // Same first word, year, month, day and hour.
  static bool sameHour(const RecordKey& a, const RecordKey& b);

  bool serialize(Stream& stream) const;
  bool deserialize(Stream& stream);
  // The 12 bytes in one write at the handle's position.
  bool writeTo(PFileHandle& handle, bool append) const;
  bool readFrom(PFileHandle& handle);
};

struct RecordKeyRange {
  static constexpr std::uint32_t storedSize = 2 * RecordKey::storedSize;

  RecordKey begin;
  RecordKey end;

  void clear();
  void set(const RecordKey& begin_, const RecordKey& end_);
  void assign(const RecordKeyRange& other) { *this = other; }
  // Begin key, then end key; false at the first failure.
  bool writeTo(PFileHandle& handle, bool append) const;
  bool readFrom(PFileHandle& handle);
};

}  // namespace Orno
