/*
 * Orders, compares and stores the keys that place records in time, and pairs of them as ranges. A
 * key is compared by its first field, then the packed date and time, then the fine time, and is
 * stored as three 32-bit values in that same order. A range is just two keys in sequence, with no
 * check that begin precedes end.
 */
#include "orno/record_key.h"

#include "orno/file_handle.h"
#include "orno/stream.h"

namespace Orno {

static_assert(RecordKey::storedSize == fieldWidths(4, 4, 4));
static_assert(RecordKeyRange::storedSize == 24);

// The fine time stays, so two invalid keys need not be equal; test with isValid().
void RecordKey::invalidate() {
  first = noKey;
  dateTime.invalidate();
}

void RecordKey::set(std::uint32_t first_, PackedDateTime dateTime_, std::uint32_t fineTime_) {
  first = first_;
  dateTime = dateTime_;
  fineTime = fineTime_;
}

bool RecordKey::isValid() const { return first != noKey && dateTime.isValid(); }

bool RecordKey::equals(const RecordKey& other) const {
  return first == other.first && dateTime.bits == other.dateTime.bits && fineTime == other.fineTime;
}

bool RecordKey::less(const RecordKey& other) const {
  if (first != other.first) return first < other.first;
  // The year sits in the highest bits, so comparing the packed values as numbers gives time order.
  if (dateTime.bits != other.dateTime.bits) return dateTime.bits < other.dateTime.bits;
  return fineTime < other.fineTime;
}

bool RecordKey::sameHour(const RecordKey& a, const RecordKey& b) {
  // The low 12 bits, minute and second, are masked out: 14:05:09 and 14:59:59 fall in the same
  // hour.
  constexpr std::uint32_t hourFields = 0xFFFFF000u;  // year, month, day, hour
  return a.first == b.first && (a.dateTime.bits & hourFields) == (b.dateTime.bits & hourFields);
}

bool RecordKey::serialize(Stream& stream) const {
  return putU32(stream, first) && putU32(stream, dateTime.bits) && putU32(stream, fineTime);
}

bool RecordKey::deserialize(Stream& stream) {
  return getU32(stream, first) && getU32(stream, dateTime.bits) && getU32(stream, fineTime);
}

bool RecordKey::writeTo(PFileHandle& handle, bool append) const {
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serialize(stream);
  return handle.write(bytes, storedSize, append);
}

bool RecordKey::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  deserialize(stream);
  return true;
}

void RecordKeyRange::clear() {
  begin.invalidate();
  end.invalidate();
}

void RecordKeyRange::set(const RecordKey& begin_, const RecordKey& end_) {
  begin = begin_;
  end = end_;
}

bool RecordKeyRange::writeTo(PFileHandle& handle, bool append) const {
  return begin.writeTo(handle, append) && end.writeTo(handle, append);
}

// If the second read fails, begin has already been replaced.
bool RecordKeyRange::readFrom(PFileHandle& handle) { return begin.readFrom(handle) && end.readFrom(handle); }

}  // namespace Orno
