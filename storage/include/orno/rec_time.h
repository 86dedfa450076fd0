// Record-time entries of the recording index (record type 39): which
// cameras recorded in a month, day or hour, and per minute within an hour.
//
// Stored RecTime (48 bytes, one entry of the index file): key (12), 32
// camera bytes, position (u32). Stored RecHour::Index (1968 bytes, in the
// data file at the entry's position): the same 48 bytes, then 60 minute rows
// of 32 camera bytes.
#pragma once

#include <cstdint>

#include "orno/record_key.h"

namespace Orno {

class PFileHandle;

class RecTime {
 public:
  static constexpr std::uint32_t storedSize = 48;
  static constexpr std::uint32_t noPosition = 0xFFFFFFFFu;
  // Levels: the period an entry covers.
  static constexpr std::uint8_t levelMonth = 0;
  static constexpr std::uint8_t levelDay = 1;
  static constexpr std::uint8_t levelHour = 2;

  RecTime() = default;
  virtual ~RecTime() = default;
  // Key invalid, camera bytes zero; level, position and loaded stay.
  virtual void clear();

  void assign(const RecTime& other);
  // Key, camera bytes and position (append hint false); false at the first
  // failure.
  bool writeTo(PFileHandle& handle) const;
  // The same fields; a complete read marks the entry loaded.
  bool readFrom(PFileHandle& handle);
  bool isLoaded() const { return key.isValid() && loaded != 0; }

  RecordKey key;
  std::uint8_t cameras[cameraCount] = {};
  std::uint8_t level = levelMonth;
  std::uint32_t position = noPosition;
  std::uint8_t loaded = 0;
};

namespace RecHour {

class Index : public RecTime {
 public:
  static constexpr int minuteCount = 60;
  static constexpr std::uint32_t storedSize = RecTime::storedSize + minuteCount * cameraCount;

  // The base clear, then no position and not loaded; the minute rows stay.
  void clear() override;
  void assign(const Index& other);
  bool writeTo(PFileHandle& handle) const;
  bool readFrom(PFileHandle& handle);

  // Keeps the first n minutes (0-60): the key moves to the start of the
  // entry's period, the camera bytes become the OR of the kept rows, and the
  // rows from minute n on are cleared.
  void keepFirstMinutes(int n);
  // Clears `mask` in the camera's byte, and in its byte of every minute row
  // when `alsoMinutes`.
  void removeCameraBits(int camera, std::uint8_t mask, bool alsoMinutes);
  // Clears `mask` in one minute's row; with `updateSummary`, also in the
  // camera's byte once no row of the camera holds any bit of the mask.
  void removeMinuteBits(int minute, int camera, std::uint8_t mask, bool updateSummary);

  std::uint8_t minutes[minuteCount][cameraCount] = {};
};

}  // namespace RecHour

}  // namespace Orno
