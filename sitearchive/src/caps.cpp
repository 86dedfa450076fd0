/*
 * Converts capability records to and from two stored forms: an archive, where a field is found by
 * its item id, and a stream, where it is found only by its position. In a stream, the read and
 * write methods of a record must therefore handle the same fields in the same order and width,
 * while an archive can lack items. Reading fills an existing object, so for an absent item the
 * code either resets the field, derives it from another one, or lets it keep what it held. The
 * helpers at the top hold the shared rules for narrow numbers, flags, number sets and codec sets,
 * and the record methods build on them.
 */
#include "caps.h"

#include <algorithm>

#include "z8archive.h"
#include "z8collection.h"
#include "z8stream.h"

namespace Orno::Z8ProductInfoCaps {
namespace {

// A 32-bit field stored in 8 bits: written as its low byte, read back
// zero-extended; absent leaves it.
void readNarrow(Z8Archive& a, std::uint8_t id, std::uint32_t& field) {
  // The value goes through a local byte so that field changes only when the item was read. A field
  // of 300 is written as 44 (300 - 256) and comes back as 44, so values above 255 do not survive a
  // round trip.
  std::uint8_t v = 0;
  if (a.readUInt8(id, v)) field = v;
}

void putBool(Z8Stream& s, bool b) { s.writeU8(b ? 1 : 0); }
// Any nonzero byte counts as true, while putBool writes only 0 or 1, so a flag read from a byte of
// 7 is written again as 1.
bool getBool(Z8Stream& s) { return s.readU8() != 0; }

template <class Set>
void writeU32Set(Z8Archive& a, std::uint8_t id, const Set& set) {
  // An empty set leaves no item at all; readU32Set turns the absent item back into an empty set
  // because it clears first.
  if (set.empty()) return;
  // The array call needs contiguous memory, which a set does not have, so the values are copied
  // out in ascending order.
  const std::vector<std::uint32_t> values(set.begin(), set.end());
  a.writeUInt32Array(id, values.data(), static_cast<std::uint32_t>(values.size()));
}

// Emptied first, then filled from the array when it is there.
void readU32Set(Z8Archive& a, std::uint8_t id, std::set<std::uint32_t>& set) {
  set.clear();
  std::vector<std::uint32_t> values;
  if (a.readUInt32Array(id, values)) set.insert(values.begin(), values.end());
}

void writeU32SetStream(Z8Stream& s, const std::set<std::uint32_t>& set) {
  // The count is written even when it is 0, because a stream has no other way to show that the set
  // is empty. The values follow in ascending order.
  s.writeU32(static_cast<std::uint32_t>(set.size()));
  for (std::uint32_t v : set) s.writeU32(v);
}

void readU32SetStream(Z8Stream& s, std::set<std::uint32_t>& set) {
  set.clear();
  // The 4 is the number of bytes one entry takes in the stream. It has to match the readU32 in the
  // loop below.
  const std::uint32_t n = s.readCount(4);
  // Repeated values collapse, so the set can end up smaller than n, but all n entries are still
  // consumed and the next field starts at the right place.
  for (std::uint32_t i = 0; i < n; ++i) set.insert(s.readU32());
}

// The codecs are the object collection of item 1.
template <class Set>
void writeCodecs(Z8Archive& a, const Set& set) {
  writeObjectCollection(a, 1, set, u"Z8ProductInfoCaps::writeCodecs()");
}

template <class Codec, class Set>
void readCodecs(Z8Archive& a, Set& set) {
  // Codecs from before the read are dropped, so the result holds only what the archive supplies.
  set.clear();
  // Elements are read into a vector first because the elements of a set are const and cannot be
  // filled in place.
  std::vector<Codec> elements;
  readObjectCollection(a, 1, elements, u"Z8ProductInfoCaps::readCodecs()");
  for (const Codec& c : elements) set.insert(c);  // a codec already there keeps the first one
}

template <class Set>
void writeCodecStream(Z8Stream& s, const Set& set) {
  s.writeU32(static_cast<std::uint32_t>(set.size()));
  for (const auto& c : set) c.writeStream(s);
}

// elementSize is the number of bytes that one Codec::writeStream produces. A field added to a
// codec's stream form also needs a new size at the call.
template <class Codec, class Set>
void readCodecStream(Z8Stream& s, Set& set, std::uint32_t elementSize) {
  set.clear();
  const std::uint32_t n = s.readCount(elementSize);
  for (std::uint32_t i = 0; i < n; ++i) {
    // A fresh codec for each round keeps values of the previous element out of this one. If its
    // number is already in the set, insert drops it and the first one stays.
    Codec c;
    c.readStream(s);
    set.insert(c);
  }
}

}  // namespace

Record::~Record() = default;

// ---- RemoteAccessableCaps ---------------------------------------------------

RemoteAccessableCaps::~RemoteAccessableCaps() = default;

void RemoteAccessableCaps::writeArchive(Z8Archive& a) const {
  // The position in this array fixes the item id: index 0 is item 1 and index 13 is item 14.
  // Reordering the entries would change the stored form, and readArchive relies on the same order.
  const bool flags[] = {flag1, flag2, flag3, flag4, flag5, flag6, flag7, flag8, flag9, flag10, flag11, flag12, flag13, flag14};
  for (std::uint8_t i = 0; i < 14; ++i) a.writeBool(static_cast<std::uint8_t>(i + 1), flags[i]);
  a.writeUInt8(15, value15);
  a.writeUInt8(16, value16);
}

void RemoteAccessableCaps::readArchive(Z8Archive& a) {
  bool* flags[] = {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6, &flag7, &flag8, &flag9, &flag10, &flag11, &flag12, &flag13};
  for (std::uint8_t i = 0; i < 13; ++i) a.readBool(static_cast<std::uint8_t>(i + 1), *flags[i]);
  // Items 14 to 16 are reset explicitly when absent, so a reused object does not carry over old
  // values. The results for items 1 to 13 are not checked, which is why flag14 is kept out of the
  // loop above.
  if (!a.readBool(14, flag14)) flag14 = false;
  if (!a.readUInt8(15, value15)) value15 = 0;
  if (!a.readUInt8(16, value16)) value16 = 0;
}

void RemoteAccessableCaps::writeStream(Z8Stream& s) const {
  const bool flags[] = {flag1, flag2, flag3, flag4, flag5, flag6, flag7, flag8, flag9, flag10, flag11, flag12, flag13, flag14};
  for (bool f : flags) putBool(s, f);
  s.writeU8(value15);
  s.writeU8(value16);
}

void RemoteAccessableCaps::readStream(Z8Stream& s) {
  // All fourteen flags are listed here, unlike in readArchive, because the stream has no ids and
  // no way to leave one out. The order must be that of writeStream.
  bool* flags[] = {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6, &flag7, &flag8, &flag9, &flag10, &flag11, &flag12, &flag13, &flag14};
  for (bool* f : flags) *f = getBool(s);
  value15 = s.readU8();
  value16 = s.readU8();
}

// ---- CharacterSetCaps -------------------------------------------------------

CharacterSetCaps::~CharacterSetCaps() = default;
void CharacterSetCaps::writeArchive(Z8Archive& a) const { a.writeUInt8(1, characterSet); }
void CharacterSetCaps::readArchive(Z8Archive& a) { a.readUInt8(1, characterSet); }
void CharacterSetCaps::writeStream(Z8Stream& s) const { s.writeU8(characterSet); }
void CharacterSetCaps::readStream(Z8Stream& s) { characterSet = s.readU8(); }

// ---- RemoteAccessCaps -------------------------------------------------------

RemoteAccessCaps::~RemoteAccessCaps() = default;

void RemoteAccessCaps::writeArchive(Z8Archive& a) const {
  // Index i becomes item i + 1, so value1 to value6 take ids 1 to 6 and mask7 follows as item 7
  // with its full 32 bits.
  const std::uint8_t values[] = {value1, value2, value3, value4, value5, value6};
  for (std::uint8_t i = 0; i < 6; ++i) a.writeUInt8(static_cast<std::uint8_t>(i + 1), values[i]);
  a.writeUInt32(7, mask7);
}

void RemoteAccessCaps::readArchive(Z8Archive& a) {
  std::uint8_t* values[] = {&value1, &value2, &value3, &value4, &value5, &value6};
  for (std::uint8_t i = 0; i < 6; ++i) a.readUInt8(static_cast<std::uint8_t>(i + 1), *values[i]);
  a.readUInt32(7, mask7);
}

void RemoteAccessCaps::writeStream(Z8Stream& s) const {
  for (std::uint8_t v : {value1, value2, value3, value4, value5, value6}) s.writeU8(v);
  s.writeU32(mask7);
}

void RemoteAccessCaps::readStream(Z8Stream& s) {
  // Six single bytes come first, then the four bytes of mask7. Reading them in another order would
  // shift every later field.
  for (std::uint8_t* v : {&value1, &value2, &value3, &value4, &value5, &value6}) *v = s.readU8();
  mask7 = s.readU32();
}

// ---- RemotePtzCaps ----------------------------------------------------------

RemotePtzCaps::~RemotePtzCaps() = default;

void RemotePtzCaps::writeArchive(Z8Archive& a) const {
  a.writeBool(1, flag1);
  // An empty list is stored by leaving item 2 out, and readArchive clears list2 when the item is
  // absent, so the two agree.
  if (!list2.empty()) a.writeUInt16Array(2, list2.data(), static_cast<std::uint32_t>(list2.size()));
}

void RemotePtzCaps::readArchive(Z8Archive& a) {
  a.readBool(1, flag1);
  if (!a.readUInt16Array(2, list2)) list2.clear();
}

void RemotePtzCaps::writeStream(Z8Stream& s) const {
  putBool(s, flag1);
  // The stream form always carries the count, even 0, where the archive form drops the item.
  s.writeU32(static_cast<std::uint32_t>(list2.size()));
  s.writeU16Array(list2.data(), static_cast<std::uint32_t>(list2.size()));
}

// A stream that ends inside the list is read as far as it goes; entries
// that were counted but are not there read as 0, as long as the count does
// not claim more entries than the stream could hold at all.
void RemotePtzCaps::readStream(Z8Stream& s) {
  // This read is outside the try block, so a failure here reaches the caller; only failures in the
  // list part are swallowed.
  flag1 = getBool(s);
  try {
    const std::uint32_t count = s.readU32();
    // Each entry takes two bytes, so this is the number of whole entries left after the count.
    // With a count of 5 and 7 bytes left, present is 3 and list2 gets three entries. The limit
    // also keeps a huge count from causing a huge allocation. If reading the count itself raises
    // the caught exception, list2 keeps its old content.
    const std::uint32_t present = s.available() / 2;
    list2.assign(std::min(count, present), 0);
    for (std::uint16_t& v : list2) v = s.readU16();
  } catch (const Z8RangeException&) {
  }
}

// ---- RemoteAudioCaps --------------------------------------------------------

RemoteAudioCaps::~RemoteAudioCaps() = default;

void RemoteAudioCaps::writeArchive(Z8Archive& a) const {
  // Item 1 only tells whether the mode is 4, while item 2 holds the low byte of the mode. Mode 2
  // is stored as false and 2, so a reader that knows just item 1 would take it for mode 0.
  a.writeBool(1, audioMode == 4);
  a.writeUInt8(2, static_cast<std::uint8_t>(audioMode));
}

void RemoteAudioCaps::readArchive(Z8Archive& a) {
  // Item 2 wins when present, since it holds the mode itself. Without it, item 1 gives 4 for true
  // and 0 for false, and with neither of them audioMode keeps its value.
  std::uint8_t mode = 0;
  bool extended = false;
  if (a.readUInt8(2, mode))
    audioMode = mode;
  else if (a.readBool(1, extended))
    audioMode = extended ? 4 : 0;
}

// The stream has just the mode byte, without the flag that the archive form stores beside it.
void RemoteAudioCaps::writeStream(Z8Stream& s) const { s.writeU8(static_cast<std::uint8_t>(audioMode)); }
void RemoteAudioCaps::readStream(Z8Stream& s) { audioMode = s.readU8(); }

// ---- RemoteAdminCaps --------------------------------------------------------

RemoteAdminCaps::~RemoteAdminCaps() = default;

void RemoteAdminCaps::writeArchive(Z8Archive& a) const {
  a.writeBool(1, flag1);
  a.writeUInt8(2, value2);
  a.writeBool(3, flag3);
  a.writeBool(4, flag4);
  a.writeBool(5, flag5);
  a.writeBool(6, flag6);
  a.writeUInt8(7, value7);
  a.writeUInt8(8, value8);
  // No item 9 is written for an empty set. As readArchive leaves set9 alone when the item is
  // absent, reading such an archive into a record that already has entries keeps those entries.
  if (!set9.empty()) {
    const std::vector<std::uint8_t> values(set9.begin(), set9.end());
    a.writeUInt8Array(9, values.data(), static_cast<std::uint32_t>(values.size()));
  }
  a.writeBool(10, flag10);
  a.writeUInt8(11, value11);
  a.writeUInt8(12, value12);
  a.writeUInt8(13, value13);
  a.writeUInt16(14, value14);
}

void RemoteAdminCaps::readArchive(Z8Archive& a) {
  a.readBool(1, flag1);
  a.readUInt8(2, value2);
  a.readBool(3, flag3);
  a.readBool(4, flag4);
  a.readBool(5, flag5);
  a.readBool(6, flag6);
  a.readUInt8(7, value7);
  a.readUInt8(8, value8);
  std::vector<std::uint8_t> values;
  // The set is replaced as a whole when item 9 is there. Unlike readU32Set, nothing is cleared
  // beforehand.
  if (a.readUInt8Array(9, values)) set9 = std::set<std::uint8_t>(values.begin(), values.end());
  a.readBool(10, flag10);
  a.readUInt8(11, value11);
  // This fallback uses flag5, so item 5 has to be read before it. With flag5 true and no item 12,
  // value12 becomes 1; with flag5 false it becomes 0, even though a new record starts with 1.
  if (!a.readUInt8(12, value12)) value12 = flag5 ? 1 : 0;
  if (!a.readUInt8(13, value13)) value13 = 0;
  if (!a.readUInt16(14, value14)) value14 = 0;
}

void RemoteAdminCaps::writeStream(Z8Stream& s) const {
  putBool(s, flag1);
  s.writeU8(value2);
  for (bool f : {flag3, flag4, flag5, flag6}) putBool(s, f);
  s.writeU8(value7);
  s.writeU8(value8);
  // The count takes four bytes although each entry takes only one; readStream passes that entry
  // size of 1 to readCount.
  s.writeU32(static_cast<std::uint32_t>(set9.size()));
  for (std::uint8_t v : set9) s.writeU8(v);
  putBool(s, flag10);
  s.writeU8(value11);
  s.writeU8(value12);
  s.writeU8(value13);
  s.writeU16(value14);
}

void RemoteAdminCaps::readStream(Z8Stream& s) {
  flag1 = getBool(s);
  value2 = s.readU8();
  for (bool* f : {&flag3, &flag4, &flag5, &flag6}) *f = getBool(s);
  value7 = s.readU8();
  value8 = s.readU8();
  const std::uint32_t n = s.readCount(1);
  // A count of 0 leaves set9 as it was, in line with readArchive, where an absent item does the
  // same. Any other count replaces the content.
  if (n != 0) {
    set9.clear();
    for (std::uint32_t i = 0; i < n; ++i) set9.insert(s.readU8());
  }
  flag10 = getBool(s);
  value11 = s.readU8();
  value12 = s.readU8();
  value13 = s.readU8();
  value14 = s.readU16();
}

// ---- RemoteWatchCaps --------------------------------------------------------

RemoteWatchCaps::~RemoteWatchCaps() = default;

void RemoteWatchCaps::writeArchive(Z8Archive& a) const {
  a.writeBool(1, flag1);
  a.writeBool(2, flag2);
  a.writeBool(3, flag3);
  // value4 sits between the flags in both forms, so the flags cannot be handled in a single loop
  // without changing the stored order.
  a.writeUInt8(4, value4);
  a.writeBool(5, flag5);
  a.writeBool(6, flag6);
  a.writeUInt8(7, value7);
  a.writeUInt8(8, value8);
}

void RemoteWatchCaps::readArchive(Z8Archive& a) {
  a.readBool(1, flag1);
  a.readBool(2, flag2);
  a.readBool(3, flag3);
  a.readUInt8(4, value4);
  a.readBool(5, flag5);
  a.readBool(6, flag6);
  a.readUInt8(7, value7);
  a.readUInt8(8, value8);
}

void RemoteWatchCaps::writeStream(Z8Stream& s) const {
  for (bool f : {flag1, flag2, flag3}) putBool(s, f);
  s.writeU8(value4);
  putBool(s, flag5);
  putBool(s, flag6);
  s.writeU8(value7);
  s.writeU8(value8);
}

void RemoteWatchCaps::readStream(Z8Stream& s) {
  // The order is three flags, value4, two flags, then value7 and value8, eight bytes in all,
  // exactly as writeStream puts them.
  for (bool* f : {&flag1, &flag2, &flag3}) *f = getBool(s);
  value4 = s.readU8();
  flag5 = getBool(s);
  flag6 = getBool(s);
  value7 = s.readU8();
  value8 = s.readU8();
}

// ---- RemoteRecordCaps -------------------------------------------------------

RemoteRecordCaps::~RemoteRecordCaps() = default;

void RemoteRecordCaps::writeArchive(Z8Archive& a) const {
  a.writeBool(1, flag1);
  a.writeBool(2, flag2);
  a.writeBool(3, flag3);
}

void RemoteRecordCaps::readArchive(Z8Archive& a) {
  a.readBool(1, flag1);
  a.readBool(2, flag2);
  a.readBool(3, flag3);
}

void RemoteRecordCaps::writeStream(Z8Stream& s) const {
  // One byte per flag, in the order of the archive ids; the flags are not packed into bits.
  for (bool f : {flag1, flag2, flag3}) putBool(s, f);
}

void RemoteRecordCaps::readStream(Z8Stream& s) {
  for (bool* f : {&flag1, &flag2, &flag3}) *f = getBool(s);
}

// ---- RemoteSearchCaps -------------------------------------------------------

RemoteSearchCaps::~RemoteSearchCaps() = default;

void RemoteSearchCaps::writeArchive(Z8Archive& a) const {
  // The three numbers are 32 bits wide in memory but only their low bytes are stored, so values
  // must stay within 0 to 255 to come back unchanged.
  a.writeUInt8(1, static_cast<std::uint8_t>(value1));
  a.writeUInt8(2, static_cast<std::uint8_t>(value2));
  a.writeUInt8(3, static_cast<std::uint8_t>(value3));
  a.writeBool(4, flag4);
  a.writeBool(5, flag5);
  a.writeBool(6, flag6);
  writeU32Set(a, 7, set7);
  a.writeUInt8(8, value8);
}

void RemoteSearchCaps::readArchive(Z8Archive& a) {
  readNarrow(a, 1, value1);
  readNarrow(a, 2, value2);
  readNarrow(a, 3, value3);
  a.readBool(4, flag4);
  a.readBool(5, flag5);
  a.readBool(6, flag6);
  // set7 is emptied even when item 7 is absent, because writeArchive leaves the item out for an
  // empty set.
  readU32Set(a, 7, set7);
  a.readUInt8(8, value8);
}

void RemoteSearchCaps::writeStream(Z8Stream& s) const {
  for (std::uint32_t v : {value1, value2, value3}) s.writeU8(static_cast<std::uint8_t>(v));
  for (bool f : {flag4, flag5, flag6}) putBool(s, f);
  writeU32SetStream(s, set7);
  s.writeU8(value8);
}

void RemoteSearchCaps::readStream(Z8Stream& s) {
  // Assigning the byte clears the upper 24 bits, which gives the same result as readNarrow does
  // for an archive.
  for (std::uint32_t* v : {&value1, &value2, &value3}) *v = s.readU8();
  for (bool* f : {&flag4, &flag5, &flag6}) *f = getBool(s);
  readU32SetStream(s, set7);
  value8 = s.readU8();
}

// ---- RemoteClipCopyCaps -----------------------------------------------------

RemoteClipCopyCaps::~RemoteClipCopyCaps() = default;

void RemoteClipCopyCaps::writeArchive(Z8Archive& a) const {
  a.writeUInt8(1, static_cast<std::uint8_t>(value1));
  const bool flags[] = {flag2, flag3, flag4, flag5, flag6, flag7, flag8, flag9};
  // value1 already has id 1, so the flags start at 2: index 0 is flag2 with item 2, and index 7 is
  // flag9 with item 9. False flags are written too, which matters for flag7, as it starts out true
  // in a new record.
  for (std::uint8_t i = 0; i < 8; ++i) a.writeBool(static_cast<std::uint8_t>(i + 2), flags[i]);
}

void RemoteClipCopyCaps::readArchive(Z8Archive& a) {
  readNarrow(a, 1, value1);
  bool* flags[] = {&flag2, &flag3, &flag4, &flag5, &flag6, &flag7, &flag8, &flag9};
  for (std::uint8_t i = 0; i < 8; ++i) a.readBool(static_cast<std::uint8_t>(i + 2), *flags[i]);
}

void RemoteClipCopyCaps::writeStream(Z8Stream& s) const {
  s.writeU8(static_cast<std::uint8_t>(value1));
  for (bool f : {flag2, flag3, flag4, flag5, flag6, flag7, flag8, flag9}) putBool(s, f);
}

void RemoteClipCopyCaps::readStream(Z8Stream& s) {
  value1 = s.readU8();
  // The same eight flags as in writeStream, in the same order, right after the single byte of
  // value1.
  for (bool* f : {&flag2, &flag3, &flag4, &flag5, &flag6, &flag7, &flag8, &flag9}) *f = getBool(s);
}

// ---- RemoteArchiveCaps ------------------------------------------------------

RemoteArchiveCaps::~RemoteArchiveCaps() = default;
void RemoteArchiveCaps::writeArchive(Z8Archive& a) const { a.writeUInt8(1, static_cast<std::uint8_t>(value1)); }
// When item 1 is absent, value1 keeps what it held; when present, the stored byte replaces all 32
// bits.
void RemoteArchiveCaps::readArchive(Z8Archive& a) { readNarrow(a, 1, value1); }
void RemoteArchiveCaps::writeStream(Z8Stream& s) const { s.writeU8(static_cast<std::uint8_t>(value1)); }
void RemoteArchiveCaps::readStream(Z8Stream& s) { value1 = s.readU8(); }

// ---- EventCaps --------------------------------------------------------------

EventCaps::~EventCaps() = default;

void EventCaps::writeArchive(Z8Archive& a) const {
  writeU32Set(a, 1, set1);
  a.writeUInt8(2, value2);
}

void EventCaps::readArchive(Z8Archive& a) {
  readU32Set(a, 1, set1);
  // Only value2 is optional. The set is read before the try block, so its errors reach the caller,
  // and once read it stays even if value2 fails.
  try {
    a.readUInt8(2, value2);
  } catch (const Z8Exception&) {
    // An older form without this value.
  }
}

void EventCaps::writeStream(Z8Stream& s) const {
  writeU32SetStream(s, set1);
  s.writeU8(value2);
}

void EventCaps::readStream(Z8Stream& s) {
  readU32SetStream(s, set1);
  // A stream may end right after the set; value2 then keeps its earlier value, which is 0 in a new
  // record. Since a missing last byte is tolerated here, value2 has to stay the last field.
  try {
    value2 = s.readU8();
  } catch (const Z8Exception&) {
  }
}

// ---- TextInSearchCaps -------------------------------------------------------

TextInSearchCaps::~TextInSearchCaps() = default;

void TextInSearchCaps::writeArchive(Z8Archive& a) const {
  a.writeUInt8(1, value1);
  a.writeBool(2, flag2);
  a.writeBool(3, flag3);
}

void TextInSearchCaps::readArchive(Z8Archive& a) {
  a.readUInt8(1, value1);
  a.readBool(2, flag2);
  a.readBool(3, flag3);
}

void TextInSearchCaps::writeStream(Z8Stream& s) const {
  // Three bytes in the order of the item ids; readStream depends on that order.
  s.writeU8(value1);
  putBool(s, flag2);
  putBool(s, flag3);
}

void TextInSearchCaps::readStream(Z8Stream& s) {
  value1 = s.readU8();
  flag2 = getBool(s);
  flag3 = getBool(s);
}

// ---- RecordDbCaps -----------------------------------------------------------

RecordDbCaps::~RecordDbCaps() = default;
void RecordDbCaps::writeArchive(Z8Archive& a) const { a.writeUInt8(1, value1); }
// The result is not checked, so no fallback is applied here; a new record starts with 2 rather
// than 0.
void RecordDbCaps::readArchive(Z8Archive& a) { a.readUInt8(1, value1); }
void RecordDbCaps::writeStream(Z8Stream& s) const { s.writeU8(value1); }
void RecordDbCaps::readStream(Z8Stream& s) { value1 = s.readU8(); }

// ---- codecs -----------------------------------------------------------------

VideoCodecInfo::Codec::~Codec() = default;

void VideoCodecInfo::Codec::writeArchive(Z8Archive& a) const {
  a.writeUInt8(1, static_cast<std::uint8_t>(codec));
  // The flag has id 3, and id 2 is not used by either method. The stream form has no ids, so there
  // the flag directly follows the codec byte.
  a.writeBool(3, flag3);
}

void VideoCodecInfo::Codec::readArchive(Z8Archive& a) {
  readNarrow(a, 1, codec);
  a.readBool(3, flag3);
}

void VideoCodecInfo::Codec::writeStream(Z8Stream& s) const {
  s.writeU8(static_cast<std::uint8_t>(codec));
  putBool(s, flag3);
}

void VideoCodecInfo::Codec::readStream(Z8Stream& s) {
  codec = s.readU8();
  flag3 = getBool(s);
}

VideoCodecInfo::~VideoCodecInfo() = default;
void VideoCodecInfo::writeArchive(Z8Archive& a) const { writeCodecs(a, codecs); }
// The set compares codecs by number alone. Of two stored elements with codec 3, one with flag3
// true and a later one with flag3 false, only the first is kept.
void VideoCodecInfo::readArchive(Z8Archive& a) { readCodecs<Codec>(a, codecs); }
void VideoCodecInfo::writeStream(Z8Stream& s) const { writeCodecStream(s, codecs); }
// The 2 stands for the codec byte plus the flag byte written by Codec::writeStream.
void VideoCodecInfo::readStream(Z8Stream& s) { readCodecStream<Codec>(s, codecs, 2); }

AudioCodecInfo::Codec::~Codec() = default;
void AudioCodecInfo::Codec::writeArchive(Z8Archive& a) const { a.writeUInt8(1, static_cast<std::uint8_t>(codec)); }
void AudioCodecInfo::Codec::readArchive(Z8Archive& a) { readNarrow(a, 1, codec); }
void AudioCodecInfo::Codec::writeStream(Z8Stream& s) const { s.writeU8(static_cast<std::uint8_t>(codec)); }
void AudioCodecInfo::Codec::readStream(Z8Stream& s) { codec = s.readU8(); }

AudioCodecInfo::~AudioCodecInfo() = default;
void AudioCodecInfo::writeArchive(Z8Archive& a) const { writeCodecs(a, codecs); }
void AudioCodecInfo::readArchive(Z8Archive& a) { readCodecs<Codec>(a, codecs); }
void AudioCodecInfo::writeStream(Z8Stream& s) const { writeCodecStream(s, codecs); }
// An audio codec is a single byte in the stream, hence 1 here where the video codecs pass 2.
void AudioCodecInfo::readStream(Z8Stream& s) { readCodecStream<Codec>(s, codecs, 1); }

}  // namespace Orno::Z8ProductInfoCaps
