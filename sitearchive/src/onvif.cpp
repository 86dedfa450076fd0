/*
 * Saves and loads the ONVIF camera product with its six capability records, in two forms. In an
 * archive a value is found by its number, and numbering starts again at 1 in each record; in a
 * stream values simply follow one another, so writer and reader must name the same fields in the
 * same order. The product handles the camera part first, then passes the archive or stream to its
 * records in turn, and they do the same with their sub-records. Both product readers finish with a
 * correction of the watch streams.
 */
#include "onvif.h"

#include <initializer_list>

#include "z8archive.h"
#include "z8collection.h"
#include "z8stream.h"

namespace Orno {
namespace {

using Onvif = Z8ProductInfo_ONVIF_NVT;
using AnalyticsRecord = Onvif::OnvifAnalyticsCaps;
using DeviceRecord = Onvif::OnvifDeviceCaps;
using EventRecord = Onvif::OnvifEventCaps;
using ImagingRecord = Onvif::OnvifImagingCaps;
using IoRecord = DeviceRecord::OnvifIoCaps;
using MediaRecord = Onvif::OnvifMediaCaps;
using NetworkRecord = DeviceRecord::OnvifNetworkCaps;
using PtzRecord = Onvif::OnvifPtzCaps;
using SecurityRecord = DeviceRecord::OnvifSecurityCaps;
using StreamingRecord = MediaRecord::OnvifRealTimeStreamingCaps;
using SystemRecord = DeviceRecord::OnvifSystemCaps;
using Version = SystemRecord::OnvifVersion;

// A flag takes one whole byte in a stream. On reading, any value other than 0 counts as true.
void putBool(Z8Stream& s, bool b) { s.writeU8(b ? 1 : 0); }
bool getBool(Z8Stream& s) { return s.readU8() != 0; }

// Numbers the flags one after another from firstId, so a flag's place in the list is part of the
// stored format. Putting a new flag in the middle would move the numbers of those behind it.
void writeBools(Z8Archive& a, std::uint8_t firstId, std::initializer_list<bool> flags) {
  std::uint8_t id = firstId;
  for (bool f : flags) a.writeBool(id++, f);
}

// Takes pointers because the elements of an initializer list are constant copies; the values read
// have to reach the record's own fields. The list must match the one given to writeBools.
void readBools(Z8Archive& a, std::uint8_t firstId, std::initializer_list<bool*> flags) {
  std::uint8_t id = firstId;
  for (bool* f : flags) a.readBool(id++, *f);
}

// The stream form has no numbers, so there is no firstId and the order alone identifies a flag.
void writeBools(Z8Stream& s, std::initializer_list<bool> flags) {
  for (bool f : flags) putBool(s, f);
}

void readBools(Z8Stream& s, std::initializer_list<bool*> flags) {
  for (bool* f : flags) *f = getBool(s);
}

}  // namespace

// ---- analytics --------------------------------------------------------------

void AnalyticsRecord::writeArchive(Z8Archive& a) const {
  a.writeObject(1, text1);
  // The flags take items 2 and 3, right after the string's item 1.
  writeBools(a, 2, {flag2, flag3});
}

void AnalyticsRecord::readArchive(Z8Archive& a) {
  a.readObject(1, text1);
  readBools(a, 2, {&flag2, &flag3});
}

void AnalyticsRecord::writeStream(Z8Stream& s) const {
  text1.writeStream(s);
  writeBools(s, {flag2, flag3});
}

// The string has to be read first even if only the flags are wanted, since its length decides
// where they begin.
void AnalyticsRecord::readStream(Z8Stream& s) {
  text1.readStream(s);
  readBools(s, {&flag2, &flag3});
}

// ---- device and its sub-records -----------------------------------------------

void NetworkRecord::writeArchive(Z8Archive& a) const {
  // Five flags, items 1 to 5.
  writeBools(a, 1, {flag1, flag2, flag3, flag4, flag5});
}

void NetworkRecord::readArchive(Z8Archive& a) {
  readBools(a, 1, {&flag1, &flag2, &flag3, &flag4, &flag5});
}

void NetworkRecord::writeStream(Z8Stream& s) const {
  writeBools(s, {flag1, flag2, flag3, flag4, flag5});
}

void NetworkRecord::readStream(Z8Stream& s) {
  readBools(s, {&flag1, &flag2, &flag3, &flag4, &flag5});
}

// A version and the input/output record share one two-number form.
namespace {

// Both users of this form depend on items 1 and 2, so a change here alters the stored version and
// the stored input/output record alike.
void writePair(Z8Archive& a, std::int32_t first, std::int32_t second) {
  a.writeInt32(1, first);
  a.writeInt32(2, second);
}

void readPair(Z8Archive& a, std::int32_t& first, std::int32_t& second) {
  a.readInt32(1, first);
  a.readInt32(2, second);
}

// Signed numbers travel as their unsigned bit pattern: -1 is written as 0xFFFFFFFF, and readPair
// turns it back into -1.
void writePair(Z8Stream& s, std::int32_t first, std::int32_t second) {
  s.writeU32(static_cast<std::uint32_t>(first));
  s.writeU32(static_cast<std::uint32_t>(second));
}

void readPair(Z8Stream& s, std::int32_t& first, std::int32_t& second) {
  first = static_cast<std::int32_t>(s.readU32());
  second = static_cast<std::int32_t>(s.readU32());
}

}  // namespace

void Version::writeArchive(Z8Archive& a) const { writePair(a, major, minor); }
void Version::readArchive(Z8Archive& a) { readPair(a, major, minor); }
void Version::writeStream(Z8Stream& s) const { writePair(s, major, minor); }
void Version::readStream(Z8Stream& s) { readPair(s, major, minor); }

void IoRecord::writeArchive(Z8Archive& a) const { writePair(a, value1, value2); }
void IoRecord::readArchive(Z8Archive& a) { readPair(a, value1, value2); }
void IoRecord::writeStream(Z8Stream& s) const { writePair(s, value1, value2); }
void IoRecord::readStream(Z8Stream& s) { readPair(s, value1, value2); }

// The six flags use items 1 to 6, which makes 7 the first free number for the versions. A seventh
// flag in the list would collide with it.
void SystemRecord::writeArchive(Z8Archive& a) const {
  writeBools(a, 1, {flag1, flag2, flag3, flag4, flag5, flag6});
  writeObjectCollection(a, 7, versions, u"OnvifSystemCaps::writeArchive()");
}

// The set is emptied first; the collection must be there (error 5).
// Equal versions collapse into one.
void SystemRecord::readArchive(Z8Archive& a) {
  readBools(a, 1, {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6});
  versions.clear();
  // Elements of a set are constant and cannot be read in place, so the versions go through a
  // vector first. If this read throws, `versions` is already empty.
  std::vector<OnvifVersion> read;
  readObjectCollection(a, 7, read, u"OnvifSystemCaps::readArchive()");
  versions.insert(read.begin(), read.end());
}

void SystemRecord::writeStream(Z8Stream& s) const {
  writeBools(s, {flag1, flag2, flag3, flag4, flag5, flag6});
  // The count goes ahead of the versions because nothing else tells the reader where they end.
  s.writeU32(static_cast<std::uint32_t>(versions.size()));
  for (const OnvifVersion& v : versions) v.writeStream(s);
}

void SystemRecord::readStream(Z8Stream& s) {
  readBools(s, {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6});
  // 8 equals the bytes one version takes, two 32-bit numbers. The count is read before the set is
  // cleared, so a failure at this point leaves the held versions alone, though the flags have
  // already been replaced.
  const std::uint32_t n = s.readCount(8);
  versions.clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    OnvifVersion v;
    v.readStream(s);
    // Equal versions are kept once, so the set can end up smaller than n. All n are still read,
    // which leaves the stream at the start of the next record.
    versions.insert(v);
  }
}

void SecurityRecord::writeArchive(Z8Archive& a) const {
  // Seven flags, items 1 to 7 in the archive and seven bytes in the stream.
  writeBools(a, 1, {flag1, flag2, flag3, flag4, flag5, flag6, flag7});
}

void SecurityRecord::readArchive(Z8Archive& a) {
  readBools(a, 1, {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6, &flag7});
}

void SecurityRecord::writeStream(Z8Stream& s) const {
  writeBools(s, {flag1, flag2, flag3, flag4, flag5, flag6, flag7});
}

void SecurityRecord::readStream(Z8Stream& s) {
  readBools(s, {&flag1, &flag2, &flag3, &flag4, &flag5, &flag6, &flag7});
}

// Both forms: the string and the four sub-records, then the three numbers.
void DeviceRecord::writeArchive(Z8Archive& a) const {
  a.writeObject(1, text1);
  a.writeObject(2, network);
  a.writeObject(3, system);
  a.writeObject(4, io);
  a.writeObject(5, security);
  a.writeUInt8(6, value6);
  a.writeUInt8(7, value7);
  a.writeUInt8(8, value8);
}

void DeviceRecord::readArchive(Z8Archive& a) {
  a.readObject(1, text1);
  a.readObject(2, network);
  a.readObject(3, system);
  a.readObject(4, io);
  a.readObject(5, security);
  a.readUInt8(6, value6);
  a.readUInt8(7, value7);
  a.readUInt8(8, value8);
}

// The order is that of the archive's item numbers 1 to 8, but here it is the only thing that tells
// the parts apart.
void DeviceRecord::writeStream(Z8Stream& s) const {
  text1.writeStream(s);
  network.writeStream(s);
  system.writeStream(s);
  io.writeStream(s);
  security.writeStream(s);
  s.writeU8(value6);
  s.writeU8(value7);
  s.writeU8(value8);
}

void DeviceRecord::readStream(Z8Stream& s) {
  text1.readStream(s);
  network.readStream(s);
  // The one sub-record of variable length: io and security begin where its last version ends, so a
  // wrong version count would shift everything after it.
  system.readStream(s);
  io.readStream(s);
  security.readStream(s);
  value6 = s.readU8();
  value7 = s.readU8();
  value8 = s.readU8();
}

// ---- events -----------------------------------------------------------------

void EventRecord::writeArchive(Z8Archive& a) const {
  a.writeObject(1, text1);
  writeBools(a, 2, {flag2, flag3, flag4});
  // Item 5 follows the string at 1 and the flags at 2 to 4.
  writeObjectCollection(a, 5, list5, u"OnvifEventCaps::writeArchive()");
}

// An absent list keeps the strings held; a stored count of 0 empties them.
void EventRecord::readArchive(Z8Archive& a) {
  a.readObject(1, text1);
  readBools(a, 2, {&flag2, &flag3, &flag4});
  // The presence test is what makes the list optional here, unlike the versions of SystemRecord,
  // whose reader asks for the collection without testing.
  if (a.hasItem(5, nullptr, nullptr)) readObjectCollection(a, 5, list5, u"OnvifEventCaps::readArchive()");
}

void EventRecord::writeStream(Z8Stream& s) const {
  text1.writeStream(s);
  writeBools(s, {flag2, flag3, flag4});
  // Written for an empty list too, as the reader expects a count in any case.
  s.writeU32(static_cast<std::uint32_t>(list5.size()));
  for (const Z8String& t : list5) t.writeStream(s);
}

// A count of 0 (or one that is negative as a signed number) keeps the
// strings held.
void EventRecord::readStream(Z8Stream& s) {
  text1.readStream(s);
  readBools(s, {&flag2, &flag3, &flag4});
  const std::uint32_t n = s.readU32();
  // Returns with the stream just behind the count, where the next record starts. The strings held
  // survive, so reading an empty list into a used object differs from the archive form, which
  // empties them.
  if (static_cast<std::int32_t>(n) <= 0) return;
  // Every string takes at least its two-byte length.
  if (std::uint64_t{n} * 2 > s.available())
    throw Z8RangeException(u"OnvifEventCaps::readStream()", 0, static_cast<std::int32_t>(s.available() / 2) - 1,
                           static_cast<std::int32_t>(n));
  // Reached only after the count has been checked against the bytes left, so a huge count is
  // refused before memory is taken for it. With 10 bytes left, n = 6 would need at least 12 and
  // throws with the bounds 0 and 4; n = 5 passes. Strings already held are reused and overwritten.
  list5.resize(n);
  for (Z8String& t : list5) t.readStream(s);
}

// ---- imaging, media, pan/tilt/zoom --------------------------------------------

void ImagingRecord::writeArchive(Z8Archive& a) const { a.writeObject(1, text1); }
void ImagingRecord::readArchive(Z8Archive& a) { a.readObject(1, text1); }
void ImagingRecord::writeStream(Z8Stream& s) const { text1.writeStream(s); }
void ImagingRecord::readStream(Z8Stream& s) { text1.readStream(s); }

void StreamingRecord::writeArchive(Z8Archive& a) const {
  // Numbered from 1 again, as this record is stored as an object of its own inside MediaRecord.
  writeBools(a, 1, {flag1, flag2, flag3});
}

void StreamingRecord::readArchive(Z8Archive& a) {
  readBools(a, 1, {&flag1, &flag2, &flag3});
}

void StreamingRecord::writeStream(Z8Stream& s) const {
  writeBools(s, {flag1, flag2, flag3});
}

void StreamingRecord::readStream(Z8Stream& s) {
  readBools(s, {&flag1, &flag2, &flag3});
}

void MediaRecord::writeArchive(Z8Archive& a) const {
  a.writeObject(1, text1);
  // Nested as one item, so flags added to the streaming record do not disturb the numbers used
  // here.
  a.writeObject(2, streaming);
}

void MediaRecord::readArchive(Z8Archive& a) {
  a.readObject(1, text1);
  a.readObject(2, streaming);
}

void MediaRecord::writeStream(Z8Stream& s) const {
  text1.writeStream(s);
  streaming.writeStream(s);
}

// The three streaming flags directly follow the string, without any mark between them.
void MediaRecord::readStream(Z8Stream& s) {
  text1.readStream(s);
  streaming.readStream(s);
}

void PtzRecord::writeArchive(Z8Archive& a) const { a.writeObject(1, text1); }
void PtzRecord::readArchive(Z8Archive& a) { a.readObject(1, text1); }
void PtzRecord::writeStream(Z8Stream& s) const { text1.writeStream(s); }
void PtzRecord::readStream(Z8Stream& s) { text1.readStream(s); }

// ---- the product ------------------------------------------------------------

Z8ProductInfo_ONVIF_NVT::Z8ProductInfo_ONVIF_NVT(const Z8String& name)
    : Z8ProductInfo_IpCamera(kVendor, kModelCode, kOem, name) {}

// The first argument is ignored: the product is built with kOem whatever number is passed.
Z8ProductInfo_ONVIF_NVT::Z8ProductInfo_ONVIF_NVT(std::uint32_t, const Z8String& name)
    : Z8ProductInfo_ONVIF_NVT(name) {}

Z8ProductInfo_ONVIF_NVT::~Z8ProductInfo_ONVIF_NVT() = default;

// Copies the whole product, records included. The caller owns the new object and has to delete it.
Z8ProductInfo_ONVIF_NVT* Z8ProductInfo_ONVIF_NVT::clone() const { return new Z8ProductInfo_ONVIF_NVT(*this); }

// The camera part and the six records share one archive level, so the Item numbers must differ
// from those the camera class uses.
void Z8ProductInfo_ONVIF_NVT::writeFamilyArchive(Z8Archive& a) const {
  Z8ProductInfo_IpCamera::writeFamilyArchive(a);
  a.writeObject(ItemAnalyticsCaps, onvifAnalyticsCaps);
  a.writeObject(ItemDeviceCaps, onvifDeviceCaps);
  a.writeObject(ItemEventCaps, onvifEventCaps);
  a.writeObject(ItemImagingCaps, onvifImagingCaps);
  a.writeObject(ItemMediaCaps, onvifMediaCaps);
  a.writeObject(ItemPtzCaps, onvifPtzCaps);
}

// The camera part must stay in front and the records in this order, because readFamilyStream takes
// them back by position. A record added in between would make streams written earlier unreadable.
void Z8ProductInfo_ONVIF_NVT::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_IpCamera::writeFamilyStream(s);
  onvifAnalyticsCaps.writeStream(s);
  onvifDeviceCaps.writeStream(s);
  onvifEventCaps.writeStream(s);
  onvifImagingCaps.writeStream(s);
  onvifMediaCaps.writeStream(s);
  onvifPtzCaps.writeStream(s);
}

void Z8ProductInfo_ONVIF_NVT::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_IpCamera::readFamilyArchive(a);
  a.readObject(ItemAnalyticsCaps, onvifAnalyticsCaps);
  a.readObject(ItemDeviceCaps, onvifDeviceCaps);
  a.readObject(ItemEventCaps, onvifEventCaps);
  a.readObject(ItemImagingCaps, onvifImagingCaps);
  a.readObject(ItemMediaCaps, onvifMediaCaps);
  a.readObject(ItemPtzCaps, onvifPtzCaps);
  // Comes last, when the camera part and all six records have been read. The stream reader ends
  // the same way, so a product gets the correction whichever form it was loaded from.
  correctWatchStreams(*this);
}

// The records are not separated by any mark, so each has to consume exactly what its writer
// produced; otherwise the next one starts in the wrong place.
void Z8ProductInfo_ONVIF_NVT::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_IpCamera::readFamilyStream(s);
  onvifAnalyticsCaps.readStream(s);
  onvifDeviceCaps.readStream(s);
  onvifEventCaps.readStream(s);
  onvifImagingCaps.readStream(s);
  onvifMediaCaps.readStream(s);
  onvifPtzCaps.readStream(s);
  correctWatchStreams(*this);
}

}  // namespace Orno
