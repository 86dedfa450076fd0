// Local calendar time to the second packed into 32 bits (years 1970 to
// 2033), and its formatting by a wide-character strftime-like format with
// replaceable morning and afternoon marks.
#pragma once

#include <cstdint>
#include <ctime>

#include "z8object.h"

namespace Orno {

class Z8Time : public Z8Object {
 public:
  // Bits from the top: year - 1970 (6), month (4), day (5), hour (5),
  // minute (6), second (6).
  static constexpr std::uint32_t kInvalid = 0x03419F7Du;

  Z8Time() = default;
  // Seconds since 1970-01-01 00:00 UTC, as local time; the invalid mark when
  // the conversion fails.
  explicit Z8Time(std::int32_t seconds);
  ~Z8Time() override;

  static Z8Time now();
  static std::int32_t daysInMonth(std::int32_t year, std::int32_t month);

  // The packed value, or the invalid mark when a field is out of range.
  void setDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                   std::int32_t second);
  // The broken-down time, normalised by the C library (daylight saving
  // decided by it).
  std::tm toTm() const;

  std::int32_t year() const { return static_cast<std::int32_t>(packed >> 26) + 1970; }
  std::int32_t month() const { return static_cast<std::int32_t>((packed >> 22) & 0xF); }
  std::int32_t day() const { return static_cast<std::int32_t>((packed >> 17) & 0x1F); }
  std::int32_t hour() const { return static_cast<std::int32_t>((packed >> 12) & 0x1F); }
  std::int32_t minute() const { return static_cast<std::int32_t>((packed >> 6) & 0x3F); }
  std::int32_t second() const { return static_cast<std::int32_t>(packed & 0x3F); }

  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;
  // "YYYY-MM-DD hh:mm:ss".
  Z8String toString() const override;

  std::uint32_t packed = kInvalid;
};

class Z8TimeFormatter : public Z8Object {
 public:
  // Shared tokens, made when the library is loaded.
  static const Z8String& tokenYear;
  static const Z8String& tokenYear2;
  static const Z8String& tokenMonth;
  static const Z8String& tokenDay;
  static const Z8String& tokenHour;
  static const Z8String& tokenHour12;
  static const Z8String& tokenMinute;
  static const Z8String& tokenSecond;
  static const Z8String& tokenAmPm;

  Z8TimeFormatter() = default;
  explicit Z8TimeFormatter(const Z8String& format) : format(format) {}
  ~Z8TimeFormatter() override;

  // The format with each conversion done by the C library's wide time
  // formatting, except "%p" when the period text (am before noon, pm from
  // noon) is not empty. A '%' without an accepted conversion letter after it
  // ends the process with a line on stderr.
  Z8String formatTime(const Z8Time& time) const;

  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;
  Z8String toString() const override;

  Z8String format;
  Z8String am;
  Z8String pm;
};

}  // namespace Orno
