/*
 * Converts frame, text-in, clip, password and storage-info records between their fields and fixed
 * stored layouts. A writer fills a local buffer, mostly through a MemoryStream, and hands it to
 * the PFileHandle; a reader fetches the whole block first and then decodes it. Serialize and
 * deserialize must name the same fields in the same order, as nothing in the stored bytes marks a
 * field. Payloads and texts are not owned: the records only point at the caller's buffers.
 */
#include "orno/records.h"

#include <cstring>

#include "md5.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/stream.h"
#include "text.h"

namespace Orno {

// Ties the declared size to the sum of the fields: 20 bytes besides the key. The buffers below are
// sized by storedSize, so a field added to serialize() must be added here too.
static_assert(FrameHeader::storedSize == fieldWidths(1, 1, RecordKey::storedSize, 4, 1, 4, 1, 4, 1, 3));
// Width and height take two bytes each, which leaves 31 for the title.
static_assert(FrameRecord::pictureFields == 35);
static_assert(TextInHeader::storedSize == fieldWidths(1, 1, 1, RecordKey::storedSize, 4, 4, 4, 4, 1));
static_assert(ClipHeader::storedSize == fieldWidths(RecordKeyRange::storedSize, 4, RecordKey::storedSize,
                                                    ClipHeader::userIdSize, 4, 4, cameraCount * ClipHeader::titleSize,
                                                    sizeof ClipHeader::siteTag, ClipHeader::storedSiteName));
// The flag, the 16 bytes of an MD5 digest and 15 bytes that writeTo() skips make 32.
static_assert(ClipPassword::storedSize == fieldWidths(1, 16, 15));
static_assert(StorageInfo::storedSize == fieldWidths(StorageInfo::magicSize, 4, 2, 2, 1, 4, 4, 4, 23));
static_assert(sizeof StorageInfo::clipMagic == StorageInfo::magicSize);

namespace {

// Copies a text into a fixed field, padded with `pad`; a text longer than
// `limit` throws.
void setField(char* field, std::size_t size, std::size_t limit, const char* text, char pad, const char* where) {
  // Looks one character past the limit, which is enough to notice a text that is too long: with a
  // limit of 31, a text of 40 gives 32 and throws. Null counts as empty.
  const std::size_t n = text ? detail::boundedLength(text, limit + 1) : 0;
  if (n > limit) throw Exception(where, "text longer than its field");
  // Reached only once the length has passed, so a refused text leaves the old content in place.
  // Filling the whole field first also removes what a longer old text would leave behind.
  std::memset(field, pad, size);
  if (n) std::memcpy(field, text, n);
}

}  // namespace

// ---- FrameHeader -----------------------------------------------------------

void FrameHeader::clear() {
  // The cleared header is not valid, if only because payloadSize is 0.
  kind = none;
  camera = none;
  key = RecordKey();
  dataPosition = 0;
  textCamera = none;
  payloadSize = 0;
  flags = 0;
  frameNumber = 0;
  reserved = 0;
}

bool FrameHeader::isValid() const {
  // Kinds 0 to 4 are accepted. For kindText, camera is a text-in channel and textCamera the
  // camera; for the others camera is checked as a camera and textCamera is not looked at.
  if (kind >= 5) return false;
  if (kind == kindText) {
    if (camera >= textInChannelCount || textCamera >= cameraCount) return false;
  } else if (camera >= cameraCount) {
    return false;
  }
  return payloadSize > 0 && key.isValid();
}

bool FrameHeader::serialize(Stream& stream) const {
  // The chain runs from left to right and stops at the first failure, so the order of the calls is
  // the stored layout.
  return putU8(stream, kind) && putU8(stream, camera) && key.serialize(stream) && putU32(stream, dataPosition) &&
         putU8(stream, textCamera) && putU32(stream, payloadSize) && putU8(stream, flags) &&
         putU32(stream, frameNumber) && putU8(stream, reserved) && stream.write(reserved3, 3);
}

bool FrameHeader::deserialize(Stream& stream) {
  return getU8(stream, kind) && getU8(stream, camera) && key.deserialize(stream) && getU32(stream, dataPosition) &&
         getU8(stream, textCamera) && getU32(stream, payloadSize) && getU8(stream, flags) &&
         getU32(stream, frameNumber) && getU8(stream, reserved) && stream.read(reserved3, 3);
}

bool FrameHeader::writeTo(PFileHandle& handle) const {
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serialize(stream);
  return handle.write(bytes, storedSize, true);
}

bool FrameHeader::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  // The fields are touched only after the full header has arrived; a failed read leaves them as
  // they were.
  if (!handle.read(bytes, storedSize)) return false;
  decode(bytes);
  return true;
}

// The caller must supply storedSize bytes. The const_cast only serves the MemoryStream
// constructor, as deserialize() does not write to the stream.
void FrameHeader::decode(const std::uint8_t* bytes) {
  MemoryStream stream(const_cast<std::uint8_t*>(bytes), storedSize);
  deserialize(stream);
}

void FrameHeader::assign(const FrameHeader& other) {
  // reserved3 is not copied, nor does equals() compare it, though it is read and written with the
  // header.
  kind = other.kind;
  camera = other.camera;
  key = other.key;
  dataPosition = other.dataPosition;
  textCamera = other.textCamera;
  payloadSize = other.payloadSize;
  flags = other.flags;
  frameNumber = other.frameNumber;
  reserved = other.reserved;
}

bool FrameHeader::equals(const FrameHeader& other) const {
  return kind == other.kind && camera == other.camera && key.equals(other.key) &&
         dataPosition == other.dataPosition && textCamera == other.textCamera && payloadSize == other.payloadSize &&
         flags == other.flags && frameNumber == other.frameNumber && reserved == other.reserved;
}

// ---- FrameRecord -----------------------------------------------------------

void FrameRecord::clear() {
  FrameHeader::clear();
  width = 0;
  height = 0;
  std::memset(title, 0, sizeof title);
  payload = nullptr;
  std::memset(fingerprint, 0, sizeof fingerprint);
}

// Must agree with what writeTo() puts out, since the measuring pass of RecordingWriter counts with
// it. A picture with a payload of 1000 bytes and no fingerprint takes the header plus 1035; a text
// frame of that size takes the header plus 1000. The 64-bit sum cannot wrap for a payload near 4
// GiB.
std::uint64_t FrameRecord::storedSize() const {
  return FrameHeader::storedSize + (kind != kindText ? pictureFields : 0) + std::uint64_t{payloadSize} +
         ((flags & flagFingerprint) ? fingerprintSize : 0);
}

bool FrameRecord::writeTo(PFileHandle& handle) const {
  // Thrown before the first write, so no header without its payload gets into the file.
  if (payloadSize && !payload) throw Exception("FrameRecord::writeTo", "payload missing");
  // Header and picture fields go together; then the payload; then the
  // fingerprint.
  std::uint8_t head[FrameHeader::storedSize + pictureFields];
  MemoryStream stream(head, sizeof head);
  serialize(stream);
  if (kind != kindText) {
    putU16(stream, width);
    putU16(stream, height);
    stream.write(title, storedTitle);
  }
  // The buffer has room for the picture fields, but position() covers only what was put in, so a
  // text frame writes its header alone.
  if (!handle.write(head, stream.position(), true)) return false;
  if (payloadSize && !handle.write(payload, payloadSize, true)) return false;
  if ((flags & flagFingerprint) && !handle.write(fingerprint, fingerprintSize, true)) return false;
  return true;
}

bool FrameRecord::readHeader(PFileHandle& handle) {
  if (!FrameHeader::readFrom(handle)) return false;
  // Drops the picture fields, payload pointer and fingerprint of an earlier record, which would
  // otherwise seem to belong to the new header. The handle is left just behind the header.
  width = 0;
  height = 0;
  std::memset(title, 0, sizeof title);
  payload = nullptr;
  std::memset(fingerprint, 0, sizeof fingerprint);
  return true;
}

// With a buffer, reads the whole record and points payload into it. With a null buffer, reads
// header and picture fields, skips the rest and leaves payload null, so the handle stands at the
// end of the record.
bool FrameRecord::readFrom(PFileHandle& handle, std::uint8_t* buffer, std::uint32_t capacity) {
  if (!readHeader(handle)) return false;
  // The header is already decoded at this point, so after a false caused by a small buffer
  // payloadSize tells the capacity needed.
  if (buffer && capacity < payloadSize) return false;
  payload = buffer;
  if (kind != kindText) {
    std::uint8_t fields[pictureFields];
    if (!handle.read(fields, pictureFields)) return false;
    decodePictureFields(fields);
  }
  const bool withFingerprint = (flags & flagFingerprint) != 0;
  if (buffer) {
    if (payloadSize && !handle.read(buffer, payloadSize)) return false;
    if (withFingerprint && !handle.read(fingerprint, fingerprintSize)) return false;
    return true;
  }
  // Added in 64 bits because seek() takes 32: a payloadSize of 0xFFFFFFFF plus a fingerprint would
  // wrap to a small skip. Such a record fails with errorRange instead.
  const std::uint64_t skip = std::uint64_t{payloadSize} + (withFingerprint ? fingerprintSize : 0);
  if (skip > 0xFFFFFFFFu) {
    handle.setLastError(PFileHandle::errorRange);
    return false;
  }
  return skip == 0 || handle.seek(PFileHandle::forward, static_cast<std::uint32_t>(skip));
}

void FrameRecord::decodePictureFields(const std::uint8_t* bytes) {
  MemoryStream stream(const_cast<std::uint8_t*>(bytes), pictureFields);
  getU16(stream, width);
  getU16(stream, height);
  stream.read(title, storedTitle);
  // A stored title may fill all its bytes without a terminator, so one is set behind them.
  title[storedTitle] = '\0';
}

void FrameRecord::assign(const FrameRecord& other) {
  FrameHeader::assign(other);
  width = other.width;
  height = other.height;
  std::memcpy(title, other.title, storedTitle);
  title[storedTitle] = '\0';
  // Only the pointer is copied. Both records then share one payload buffer, which has to outlive
  // them.
  payload = other.payload;
  std::memcpy(fingerprint, other.fingerprint, sizeof fingerprint);
}

void FrameRecord::setTitle(const char* text) {
  // The limit is the stored length, not the field size, so the padding always leaves a terminator
  // in the field.
  setField(title, titleSize, storedTitle, text, '\0', "FrameRecord::setTitle");
}

// ---- TextInHeader / TextInRecord -------------------------------------------

bool TextInHeader::serialize(Stream& stream) const {
  // The stored layout of a text-in header; deserialize() below has to follow any change made here.
  return putU8(stream, channel) && putU8(stream, linePosition) && putU8(stream, reserved) &&
         key.serialize(stream) && putU32(stream, dataPosition) && putU32(stream, textLength) &&
         putU32(stream, cameraMask) && putU32(stream, reserved32) && putU8(stream, reserved8);
}

bool TextInHeader::deserialize(Stream& stream) {
  return getU8(stream, channel) && getU8(stream, linePosition) && getU8(stream, reserved) &&
         key.deserialize(stream) && getU32(stream, dataPosition) && getU32(stream, textLength) &&
         getU32(stream, cameraMask) && getU32(stream, reserved32) && getU8(stream, reserved8);
}

bool TextInHeader::writeTo(PFileHandle& handle) const {
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serialize(stream);
  return handle.write(bytes, storedSize, true);
}

bool TextInHeader::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  deserialize(stream);
  return true;
}

void TextInRecord::clear() { *this = TextInRecord(); }

bool TextInRecord::writeTo(PFileHandle& handle) const {
  // Checked before the header goes out, so that a missing text does not leave a header that
  // promises one. A length of 0 needs no text and writes the header alone.
  if (textLength && !text) throw Exception("TextInRecord::writeTo", "text missing");
  if (!TextInHeader::writeTo(handle)) return false;
  return textLength == 0 || handle.write(text, textLength, true);
}

// The caller's buffer receives the characters without a terminator; textLength gives their count.
// An empty text may come with a null buffer.
bool TextInRecord::readFrom(PFileHandle& handle, char* buffer, std::uint32_t capacity) {
  if (!TextInHeader::readFrom(handle)) return false;
  // Stays null until the characters have arrived, so a failed read leaves no pointer to
  // half-filled memory. The header fields are set by then, and textLength shows the capacity
  // needed.
  text = nullptr;
  if (textLength > capacity || (textLength && !buffer)) return false;
  if (textLength && !handle.read(buffer, textLength)) return false;
  text = buffer;
  return true;
}

// ---- ClipHeader ------------------------------------------------------------

void ClipHeader::clear() {
  range.clear();
  recordedSeconds = 0;
  creationKey.invalidate();
  // userId and siteName are filled with blanks and have no terminator here, while each title is
  // emptied by a terminator in its first byte.
  std::memset(userId, ' ', sizeof userId);
  cameraMask = 0;
  for (auto& t : titles) t[0] = '\0';
  std::memset(siteName, ' ', sizeof siteName);
}

bool ClipHeader::writeTo(PFileHandle& handle) const {
  // Writes 60 bytes, steps over 4 and writes the rest, so those 4 bytes keep what the file already
  // holds. This is why the tail is storedSize less 64.
  std::uint8_t head[60];
  MemoryStream headStream(head, sizeof head);
  range.begin.serialize(headStream);
  range.end.serialize(headStream);
  putU32(headStream, recordedSeconds);
  creationKey.serialize(headStream);
  headStream.write(userId, userIdSize);
  putU32(headStream, cameraMask);
  if (!handle.write(head, sizeof head, false)) return false;
  if (!handle.seek(PFileHandle::forward, 4)) return false;
  std::uint8_t tail[storedSize - 64];
  MemoryStream tailStream(tail, sizeof tail);
  tailStream.write(titles, sizeof titles);
  tailStream.write(siteTag, sizeof siteTag);
  tailStream.write(siteName, storedSiteName);
  return handle.write(tail, sizeof tail, false);
}

bool ClipHeader::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  // The tag lies behind the 64 bytes of head and gap and the 1024 bytes of titles. It is checked
  // before any field is decoded, so a throw leaves this header unchanged.
  if (std::memcmp(bytes + 1088, siteTag, sizeof siteTag) != 0)
    throw Exception("ClipHeader::readFrom", "no site name tag");
  MemoryStream stream(bytes, storedSize);
  range.begin.deserialize(stream);
  range.end.deserialize(stream);
  getU32(stream, recordedSeconds);
  creationKey.deserialize(stream);
  stream.read(userId, userIdSize);
  getU32(stream, cameraMask);
  stream.skip(4);
  stream.read(titles, sizeof titles);
  // Stored titles may come without a terminator; the last byte is given up to make sure of one.
  for (auto& t : titles) t[titleSize - 1] = '\0';
  stream.skip(sizeof siteTag);
  std::memset(siteName, ' ', sizeof siteName);
  stream.read(siteName, storedSiteName);
  return true;
}

void ClipHeader::setUserId(const char* text) {
  // The limit equals the field size, so an id of full length has no terminator and must be read by
  // its size.
  setField(userId, userIdSize, userIdSize, text, '\0', "ClipHeader::setUserId");
}

void ClipHeader::setCameraTitle(int camera, const char* text) {
  if (camera < 0 || camera >= cameraCount)
    throw Exception("ClipHeader::setCameraTitle", "camera", nullptr, nullptr, camera);
  // One byte less than the field is allowed, which keeps room for the terminator.
  setField(titles[camera], titleSize, titleSize - 1, text, '\0', "ClipHeader::setCameraTitle");
}

void ClipHeader::setSiteName(const char* text) {
  // Padded with blanks instead of zeros, as in clear(). A text longer than the stored part is
  // refused, not cut.
  setField(siteName, siteNameSize, storedSiteName, text, ' ', "ClipHeader::setSiteName");
}

// ---- ClipPassword ----------------------------------------------------------

bool ClipPassword::writeTo(PFileHandle& handle) const {
  std::uint8_t bytes[writtenSize];
  bytes[0] = set;
  std::memcpy(bytes + 1, digest, sizeof digest);
  // Only the flag and the digest are written; the handle is then moved to the end of the record,
  // and the bytes between keep their content in the file.
  return handle.write(bytes, writtenSize, false) && handle.seek(PFileHandle::forward, storedSize - writtenSize);
}

bool ClipPassword::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  set = bytes[0];
  // The bytes behind the digest are read only to move the handle past the record.
  std::memcpy(digest, bytes + 1, sizeof digest);
  return true;
}

// Fills in the digest and leaves password.set to the caller. A null text gives the digest of no
// input.
void digestText(ClipPassword& password, const char* text) {
  CMD5 md5;
  md5.Init();
  if (text) md5.Update(text, static_cast<int>(std::strlen(text)));
  md5.Final(password.digest);
}

// ---- StorageInfo -----------------------------------------------------------

void StorageInfo::clear() { *this = StorageInfo(); }

bool StorageInfo::serialize(Stream& stream) const {
  // The 23 trailing bytes are written as zeros and skipped on reading, so nothing stored there
  // survives a rewrite.
  return stream.write(magic, magicSize) && putU32(stream, formatCode) && putU16(stream, version) &&
         putU16(stream, reserved16) && putU8(stream, kind) && putU32(stream, infoWord) &&
         putU32(stream, clearedWord) && putU32(stream, reserved32) && stream.writeZeros(23);
}

bool StorageInfo::deserialize(Stream& stream) {
  return stream.read(magic, magicSize) && getU32(stream, formatCode) && getU16(stream, version) &&
         getU16(stream, reserved16) && getU8(stream, kind) && getU32(stream, infoWord) &&
         getU32(stream, clearedWord) && getU32(stream, reserved32) && stream.skip(23);
}

bool StorageInfo::writeTo(PFileHandle& handle) {
  // Changes the object as well as the stored record, so a value read earlier is gone after
  // writing.
  clearedWord = 0;
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  serialize(stream);
  return handle.write(bytes, storedSize, false);
}

bool StorageInfo::readFrom(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  // Whatever magic was stored ends up in the field; comparing it is left to the caller.
  deserialize(stream);
  return true;
}

}  // namespace Orno
