/*
 * Moves the capability records of networked products to and from two encodings. In an archive each
 * record and field sits under an item id; in a stream there are no ids, only bytes in a fixed
 * order, so every writeStream and its readStream must walk the same fields in the same sequence. A
 * product's family methods call the operations of its records, and the hybrid recorder runs the
 * video server's part first and then appends its own two records. A change to a record therefore
 * touches four methods, and a change of order breaks streams already written.
 */
#include "videoserver.h"

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// ---- remote-access base -----------------------------------------------------

Z8ProductInfo_RemoteAccessable::Z8ProductInfo_RemoteAccessable(std::uint32_t type, std::uint32_t vendor,
                                                               std::uint32_t modelCode, std::uint32_t oem,
                                                               const Z8String& name)
    : Z8ProductInfo(type, vendor, modelCode, oem, name) {}

Z8ProductInfo_RemoteAccessable::~Z8ProductInfo_RemoteAccessable() = default;

// These two records are the whole family data only for products that stop at this level. The video
// server overrides all four family methods and lists both records again itself, so a record added
// here must be added there too.
void Z8ProductInfo_RemoteAccessable::writeFamilyArchive(Z8Archive& a) const {
  a.writeObject(ItemRemoteAccessableCaps, remoteAccessableCaps);
  a.writeObject(ItemCharacterSetCaps, characterSetCaps);
}

void Z8ProductInfo_RemoteAccessable::writeFamilyStream(Z8Stream& s) const {
  remoteAccessableCaps.writeStream(s);
  characterSetCaps.writeStream(s);
}

void Z8ProductInfo_RemoteAccessable::readFamilyArchive(Z8Archive& a) {
  a.readObject(ItemRemoteAccessableCaps, remoteAccessableCaps);
  a.readObject(ItemCharacterSetCaps, characterSetCaps);
}

void Z8ProductInfo_RemoteAccessable::readFamilyStream(Z8Stream& s) {
  remoteAccessableCaps.readStream(s);
  characterSetCaps.readStream(s);
}

// ---- video server records ---------------------------------------------------

Z8ProductInfo_VideoServer::BasicInfo::~BasicInfo() = default;

// Ids 1 to 3 are local to this record: other records use the same small numbers, and the item id
// given to writeObject tells the records apart.
void Z8ProductInfo_VideoServer::BasicInfo::writeArchive(Z8Archive& a) const {
  a.writeBool(1, flag1);
  a.writeBool(2, flag2);
  a.writeUInt8(3, value3);
}

void Z8ProductInfo_VideoServer::BasicInfo::readArchive(Z8Archive& a) {
  a.readBool(1, flag1);
  a.readBool(2, flag2);
  a.readUInt8(3, value3);
}

// Three bytes without any ids or length. With flag1 set, flag2 clear and value3 at 5, the stream
// receives 1, 0, 5.
void Z8ProductInfo_VideoServer::BasicInfo::writeStream(Z8Stream& s) const {
  s.writeU8(flag1 ? 1 : 0);
  s.writeU8(flag2 ? 1 : 0);
  s.writeU8(value3);
}

void Z8ProductInfo_VideoServer::BasicInfo::readStream(Z8Stream& s) {
  // Any nonzero byte reads as true, although the writer produces only 0 and 1.
  flag1 = s.readU8() != 0;
  flag2 = s.readU8() != 0;
  value3 = s.readU8();
}

Z8ProductInfo_VideoServer::DeviceCaps::~DeviceCaps() = default;

void Z8ProductInfo_VideoServer::DeviceCaps::writeArchive(Z8Archive& a) const {
  // The position in this array decides the item id: entry i is stored under i + 1, so alarmInCount
  // at index 3 becomes item 4. Inserting a count anywhere but at the end would renumber the ones
  // behind it and misread existing archives.
  const std::uint8_t counts[] = {cameraCount, audioInCount, audioOutCount, alarmInCount, alarmOutCount, textInCount};
  for (std::uint8_t i = 0; i < 6; ++i) a.writeUInt8(static_cast<std::uint8_t>(i + 1), counts[i]);
}

void Z8ProductInfo_VideoServer::DeviceCaps::readArchive(Z8Archive& a) {
  // Pointers to the fields in the writer's order, so that the loop can store item i + 1 straight
  // into its field. Both arrays must be changed together.
  std::uint8_t* counts[] = {&cameraCount, &audioInCount, &audioOutCount, &alarmInCount, &alarmOutCount, &textInCount};
  for (std::uint8_t i = 0; i < 6; ++i) a.readUInt8(static_cast<std::uint8_t>(i + 1), *counts[i]);
}

void Z8ProductInfo_VideoServer::DeviceCaps::writeStream(Z8Stream& s) const {
  // Same order as the archive ids, but here it is the position alone that identifies a count.
  for (std::uint8_t c : {cameraCount, audioInCount, audioOutCount, alarmInCount, alarmOutCount, textInCount})
    s.writeU8(c);
}

void Z8ProductInfo_VideoServer::DeviceCaps::readStream(Z8Stream& s) {
  for (std::uint8_t* c : {&cameraCount, &audioInCount, &audioOutCount, &alarmInCount, &alarmOutCount, &textInCount})
    *c = s.readU8();
}

// ---- video server -----------------------------------------------------------

Z8ProductInfo_VideoServer::Z8ProductInfo_VideoServer(std::uint32_t vendor, std::uint32_t modelCode,
                                                     std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_RemoteAccessable(TypeVideoServer, vendor, modelCode, oem, name) {}

Z8ProductInfo_VideoServer::~Z8ProductInfo_VideoServer() = default;

// Writes the base class's two records directly instead of calling its method, then the sixteen of
// the video server, in rising item id.
void Z8ProductInfo_VideoServer::writeFamilyArchive(Z8Archive& a) const {
  a.writeObject(ItemRemoteAccessableCaps, remoteAccessableCaps);
  a.writeObject(ItemCharacterSetCaps, characterSetCaps);
  a.writeObject(ItemBasicInfo, basicInfo);
  a.writeObject(ItemDeviceCaps, deviceCaps);
  a.writeObject(ItemRemoteAccessCaps, remoteAccessCaps);
  a.writeObject(ItemRemotePtzCaps, remotePtzCaps);
  a.writeObject(ItemRemoteAudioCaps, remoteAudioCaps);
  a.writeObject(ItemRemoteWatchCaps, remoteWatchCaps);
  a.writeObject(ItemRemoteRecordCaps, remoteRecordCaps);
  a.writeObject(ItemRemoteSearchCaps, remoteSearchCaps);
  a.writeObject(ItemRemoteClipCopyCaps, remoteClipCopyCaps);
  a.writeObject(ItemRemoteArchiveCaps, remoteArchiveCaps);
  a.writeObject(ItemEventCaps, eventCaps);
  a.writeObject(ItemVideoCodecs, videoCodecs);
  a.writeObject(ItemAudioCodecs, audioCodecs);
  a.writeObject(ItemRemoteAdminCaps, remoteAdminCaps);
  a.writeObject(ItemTextInSearchCaps, textInSearchCaps);
  a.writeObject(ItemRecordDbCaps, recordDbCaps);
}

void Z8ProductInfo_VideoServer::writeFamilyStream(Z8Stream& s) const {
  // The stream order follows the item ids, not the order in which the header declares the members:
  // videoCodecs is declared right after basicInfo but comes fourteenth here. The array in
  // readFamilyStream has to stay identical, since a single swapped pair would make every later
  // record read from the wrong bytes.
  const Z8Object* records[] = {&remoteAccessableCaps, &characterSetCaps, &basicInfo,          &deviceCaps,
                               &remoteAccessCaps,     &remotePtzCaps,    &remoteAudioCaps,    &remoteWatchCaps,
                               &remoteRecordCaps,     &remoteSearchCaps, &remoteClipCopyCaps, &remoteArchiveCaps,
                               &eventCaps,            &videoCodecs,      &audioCodecs,        &remoteAdminCaps,
                               &textInSearchCaps,     &recordDbCaps};
  for (const Z8Object* r : records) r->writeStream(s);
}

// Each record is looked up by its id, and the results of readObject are ignored, so a record that
// is not found does not end the read here.
void Z8ProductInfo_VideoServer::readFamilyArchive(Z8Archive& a) {
  a.readObject(ItemRemoteAccessableCaps, remoteAccessableCaps);
  a.readObject(ItemCharacterSetCaps, characterSetCaps);
  a.readObject(ItemBasicInfo, basicInfo);
  a.readObject(ItemDeviceCaps, deviceCaps);
  a.readObject(ItemRemoteAccessCaps, remoteAccessCaps);
  a.readObject(ItemRemotePtzCaps, remotePtzCaps);
  a.readObject(ItemRemoteAudioCaps, remoteAudioCaps);
  a.readObject(ItemRemoteWatchCaps, remoteWatchCaps);
  a.readObject(ItemRemoteRecordCaps, remoteRecordCaps);
  a.readObject(ItemRemoteSearchCaps, remoteSearchCaps);
  a.readObject(ItemRemoteClipCopyCaps, remoteClipCopyCaps);
  a.readObject(ItemRemoteArchiveCaps, remoteArchiveCaps);
  a.readObject(ItemEventCaps, eventCaps);
  a.readObject(ItemVideoCodecs, videoCodecs);
  a.readObject(ItemAudioCodecs, audioCodecs);
  a.readObject(ItemRemoteAdminCaps, remoteAdminCaps);
  a.readObject(ItemTextInSearchCaps, textInSearchCaps);
  a.readObject(ItemRecordDbCaps, recordDbCaps);
}

void Z8ProductInfo_VideoServer::readFamilyStream(Z8Stream& s) {
  // There is no marker between records: each one must consume exactly the bytes its writer
  // produced for the next to start at the right place.
  Z8Object* records[] = {&remoteAccessableCaps, &characterSetCaps, &basicInfo,          &deviceCaps,
                         &remoteAccessCaps,     &remotePtzCaps,    &remoteAudioCaps,    &remoteWatchCaps,
                         &remoteRecordCaps,     &remoteSearchCaps, &remoteClipCopyCaps, &remoteArchiveCaps,
                         &eventCaps,            &videoCodecs,      &audioCodecs,        &remoteAdminCaps,
                         &textInSearchCaps,     &recordDbCaps};
  for (Z8Object* r : records) r->readStream(s);
}

Z8ProductInfo_DVR::~Z8ProductInfo_DVR() = default;

// ---- hybrid recorder records ------------------------------------------------

Z8ProductInfo_HybridDVR::HybridDeviceCaps::~HybridDeviceCaps() = default;

// Items and stream bytes in id order 1 to 11.
void Z8ProductInfo_HybridDVR::HybridDeviceCaps::writeArchive(Z8Archive& a) const {
  // Entry i becomes item i + 1, so networkCameraCount at index 2 is item 3. The header declares
  // the fields in another order; the ids come from this list alone.
  const std::uint8_t values[] = {localCameraCount, alarmInCount, networkCameraCount, value4, alarmOutCount,
                                 audioInCount,     audioOutCount, value8,            value9, value10};
  for (std::uint8_t i = 0; i < 10; ++i) a.writeUInt8(static_cast<std::uint8_t>(i + 1), values[i]);
  a.writeBool(11, flag11);
}

void Z8ProductInfo_HybridDVR::HybridDeviceCaps::readArchive(Z8Archive& a) {
  // Must mirror the writer's list entry by entry; the types are all the same, so the compiler
  // would not notice two swapped counts.
  std::uint8_t* values[] = {&localCameraCount, &alarmInCount,  &networkCameraCount, &value4, &alarmOutCount,
                            &audioInCount,     &audioOutCount, &value8,             &value9, &value10};
  for (std::uint8_t i = 0; i < 10; ++i) a.readUInt8(static_cast<std::uint8_t>(i + 1), *values[i]);
  a.readBool(11, flag11);
}

void Z8ProductInfo_HybridDVR::HybridDeviceCaps::writeStream(Z8Stream& s) const {
  for (std::uint8_t v : {localCameraCount, alarmInCount, networkCameraCount, value4, alarmOutCount, audioInCount,
                         audioOutCount, value8, value9, value10})
    s.writeU8(v);
  // The flag closes the record as its eleventh byte, after the ten counts and values.
  s.writeU8(flag11 ? 1 : 0);
}

void Z8ProductInfo_HybridDVR::HybridDeviceCaps::readStream(Z8Stream& s) {
  for (std::uint8_t* v : {&localCameraCount, &alarmInCount, &networkCameraCount, &value4, &alarmOutCount,
                          &audioInCount, &audioOutCount, &value8, &value9, &value10})
    *v = s.readU8();
  flag11 = s.readU8() != 0;
}

Z8ProductInfo_HybridDVR::HybridRelayCaps::~HybridRelayCaps() = default;

void Z8ProductInfo_HybridDVR::HybridRelayCaps::writeArchive(Z8Archive& a) const {
  // An empty list leaves item 1 out altogether; the reader turns the missing item back into an
  // empty list.
  if (!relays.empty()) a.writeUInt8Array(1, relays.data(), static_cast<std::uint32_t>(relays.size()));
}

// Item 1 is the relay array, or in an older form a bit mask of relays 0
// and 1.
void Z8ProductInfo_HybridDVR::HybridRelayCaps::readArchive(Z8Archive& a) {
  // Remembers how deep the archive's path is before the first attempt. A failed array read can
  // leave paths entered, and the second attempt must start from the same place.
  const std::size_t depth = a.depth();
  try {
    // False means there is no array to read, so the relays are emptied rather than left with
    // values from before the read. This case returns at once and does not try the mask.
    if (!a.readUInt8Array(1, relays)) relays.clear();
    return;
  } catch (const Z8Exception&) {
    while (a.depth() > depth) a.pathOut();
  }
  // Reached only after the array read threw. Mask 3 gives relays 0 and 1, mask 2 gives relay 1
  // alone, and higher bits are ignored. An exception from this second read is not caught here and
  // goes to the caller, with relays already empty.
  std::uint8_t mask = 0;
  relays.clear();
  if (!a.readUInt8(1, mask)) return;
  if (mask & 1) relays.push_back(0);
  if (mask & 2) relays.push_back(1);
}

void Z8ProductInfo_HybridDVR::HybridRelayCaps::writeStream(Z8Stream& s) const {
  // The count takes one byte, which is what limits the list to 255 relays. An empty list is still
  // written, as a single 0, because the stream has no other way to show it.
  s.writeU8(static_cast<std::uint8_t>(relays.size()));
  s.write(relays.data(), static_cast<std::uint32_t>(relays.size()));
}

void Z8ProductInfo_HybridDVR::HybridRelayCaps::readStream(Z8Stream& s) {
  const std::uint8_t n = s.readU8();
  // Returns before the buffer is used, so no zero-length read is made.
  if (n == 0) {
    relays.clear();
    return;
  }
  // The vector needs its full size before the read, which writes straight into its memory and
  // cannot grow it.
  relays.assign(n, 0);
  s.read(relays.data(), n);
}

// ---- hybrid recorder --------------------------------------------------------

Z8ProductInfo_HybridDVR::Z8ProductInfo_HybridDVR(std::uint32_t modelCode, std::uint32_t oem, const Z8String& name)
    : Z8ProductInfo_DVR(1, modelCode, oem, name) {
  // Set in the constructor, so it holds for network recorders too; a later read of basicInfo can
  // replace it.
  basicInfo.flag2 = true;
}

Z8ProductInfo_HybridDVR::~Z8ProductInfo_HybridDVR() = default;

void Z8ProductInfo_HybridDVR::writeFamilyArchive(Z8Archive& a) const {
  // The video server's eighteen records go first. The archive would find them by id in any order,
  // but the stream methods depend on this sequence, and all four methods keep to it.
  Z8ProductInfo_VideoServer::writeFamilyArchive(a);
  a.writeObject(ItemHybridDeviceCaps, hybridDeviceCaps);
  a.writeObject(ItemHybridRelayCaps, hybridRelayCaps);
}

void Z8ProductInfo_HybridDVR::writeFamilyStream(Z8Stream& s) const {
  Z8ProductInfo_VideoServer::writeFamilyStream(s);
  hybridDeviceCaps.writeStream(s);
  hybridRelayCaps.writeStream(s);
}

void Z8ProductInfo_HybridDVR::readFamilyArchive(Z8Archive& a) {
  Z8ProductInfo_VideoServer::readFamilyArchive(a);
  a.readObject(ItemHybridDeviceCaps, hybridDeviceCaps);
  // When the whole relay record is missing, HybridRelayCaps::readArchive cannot be relied on to
  // empty the list, so it is done here. Relays set before the read would otherwise survive.
  if (!a.readObject(ItemHybridRelayCaps, hybridRelayCaps)) hybridRelayCaps.relays.clear();
}

void Z8ProductInfo_HybridDVR::readFamilyStream(Z8Stream& s) {
  Z8ProductInfo_VideoServer::readFamilyStream(s);
  // Has to come after the video server's part and before the relays, whose length varies with
  // their count byte.
  hybridDeviceCaps.readStream(s);
  hybridRelayCaps.readStream(s);
}

Z8ProductInfo_NVR::~Z8ProductInfo_NVR() = default;

}  // namespace Orno
