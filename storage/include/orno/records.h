// Stored records of a storage: frame and text-in records of the banks, the
// clip header and password of storageInfo.dat, and the storage info record
// of bankInfo.info. Fields are packed little-endian in the order listed; each
// record is serialised into a buffer of its stored size and reaches the file
// in as few writes as its layout allows.
#pragma once

#include <cstdint>

#include "orno/record_key.h"

namespace Orno {

class PFileHandle;
class Stream;

// The 32-byte header of a frame record: a frame.idx entry and the start of
// the frame.dat record.
//   0 kind, 1 camera, 2 key (12), 14 data position, 18 text camera,
//   19 payload size, 23 flags, 24 frame number, 28 reserved, 29 reserved (3)
struct FrameHeader {
  static constexpr std::uint32_t storedSize = 32;
  static constexpr std::uint8_t kindVideo = 0;
  static constexpr std::uint8_t kindAudio = 1;
  static constexpr std::uint8_t kindText = 2;  // a text-in overlay line of a camera
  static constexpr std::uint8_t none = 0xFF;
  static constexpr std::uint8_t classMask = 0x03;   // 1 normal, 2 event recording
  static constexpr std::uint8_t flagFingerprint = 0x10;

  // kind, camera and text camera none; key invalid; the rest 0.
  FrameHeader() = default;
  // As constructed, but the three trailing reserved bytes stay.
  void clear();
  // Kind below 5, camera (text-in channel for kind 2) and text camera in
  // range, a payload, a valid key.
  bool isValid() const;
  bool serialize(Stream& stream) const;
  bool deserialize(Stream& stream);
  bool writeTo(PFileHandle& handle) const;  // append hint true
  bool readFrom(PFileHandle& handle);
  // Takes the fields from the 32 stored bytes.
  void decode(const std::uint8_t* bytes);
  // Every field but the three trailing reserved bytes (and not the mark).
  void assign(const FrameHeader& other);
  // Compares every stored field but the three trailing reserved bytes.
  bool equals(const FrameHeader& other) const;

  std::uint8_t kind = none;
  std::uint8_t camera = none;  // camera 0-31; text-in channel 0-3 for kind 2
  RecordKey key;
  std::uint32_t dataPosition = 0;  // offset of the stored record in frame.dat
  std::uint8_t textCamera = none;  // kind 2: the camera the text belongs to
  std::uint32_t payloadSize = 0;
  std::uint8_t flags = 0;
  std::uint32_t frameNumber = 0;
  std::uint8_t reserved = 0;
  std::uint8_t reserved3[3] = {};
  // Not stored: the last load of the record's index entry failed.
  std::uint8_t indexDamaged = 0;
};

// A frame record in memory. Stored in frame.dat as: the header; for kinds
// other than text, width (u16), height (u16) and 31 title bytes; the
// payload; the 32-byte fingerprint when flags has flagFingerprint.
struct FrameRecord : FrameHeader {
  static constexpr std::uint32_t titleSize = 32;     // 31 characters and a NUL
  static constexpr std::uint32_t storedTitle = 31;   // no terminator stored
  static constexpr std::uint32_t pictureFields = 2 + 2 + storedTitle;
  static constexpr std::uint32_t fingerprintSize = 32;

  FrameRecord() = default;
  void clear();
  // 32 + (35 unless text) + payload + (32 with a fingerprint).
  std::uint64_t storedSize() const;
  // The stored bytes in front of the payload: 32, and 35 more unless text.
  std::uint32_t headSize() const { return FrameHeader::storedSize + (kind != kindText ? pictureFields : 0); }
  // Takes width, height and title from the 35 stored picture field bytes.
  void decodePictureFields(const std::uint8_t* bytes);
  // Writes the stored record at the handle's position (append hint true).
  bool writeTo(PFileHandle& handle) const;
  // Reads the header; on success width, height, title, payload and
  // fingerprint are cleared.
  bool readHeader(PFileHandle& handle);
  // Reads a whole stored record. With a buffer the payload (at most
  // `capacity` bytes: a larger one fails and nothing more is read) and the
  // fingerprint are read into it and `payload` points there; without one
  // they are skipped.
  bool readFrom(PFileHandle& handle, std::uint8_t* buffer, std::uint32_t capacity);
  void assign(const FrameRecord& other);
  // Copies a title; one longer than 31 characters throws Orno::Exception.
  void setTitle(const char* text);

  std::uint16_t width = 0;
  std::uint16_t height = 0;
  char title[titleSize] = {};
  const std::uint8_t* payload = nullptr;  // the caller's bytes
  std::uint8_t fingerprint[fingerprintSize] = {};
  // Not stored: the last read of the record's data failed or did not match.
  std::uint8_t dataDamaged = 0;
};

// The 32-byte header of a text-in record (a textIn.idx entry and the start
// of the textIn.dat record); the text follows it, without terminator.
//   0 channel, 1 line position, 2 reserved, 3 key (12), 15 data position,
//   19 text length, 23 camera mask, 27 reserved (4), 31 reserved
struct TextInHeader {
  static constexpr std::uint32_t storedSize = 32;
  static constexpr std::uint8_t lineFirst = 0;
  static constexpr std::uint8_t lineMiddle = 1;
  static constexpr std::uint8_t lineLast = 2;
  static constexpr std::uint8_t lineOnly = 3;

  bool serialize(Stream& stream) const;
  bool deserialize(Stream& stream);
  bool writeTo(PFileHandle& handle) const;  // append hint true
  bool readFrom(PFileHandle& handle);

  std::uint8_t channel = 0xFF;  // text-in channel 0-3
  std::uint8_t linePosition = 0;
  std::uint8_t reserved = 0;
  RecordKey key;
  std::uint32_t dataPosition = 0;  // offset of the stored record in textIn.dat
  std::uint32_t textLength = 0;
  std::uint32_t cameraMask = 0;  // bit c: the line belongs to camera c
  std::uint32_t reserved32 = 0;
  std::uint8_t reserved8 = 0;
};

struct TextInRecord : TextInHeader {
  TextInRecord() = default;
  // As constructed: channel 0xFF, key invalid, lengths and mask 0, no text.
  void clear();
  // Text length + 32.
  std::uint64_t storedSize() const { return std::uint64_t{textLength} + TextInHeader::storedSize; }
  // The header, then the text.
  bool writeTo(PFileHandle& handle) const;
  // The header, then the text into the buffer (at most `capacity` bytes: a
  // longer text fails and is not read); `text` points there.
  bool readFrom(PFileHandle& handle, char* buffer, std::uint32_t capacity);

  const char* text = nullptr;  // the caller's text
};

// The clip header of storageInfo.dat (1114 bytes stored):
//   0 range (24), 24 recorded seconds, 28 creation key (12), 40 user id (16),
//   56 camera mask, 60 reserved (4, skipped), 64 32 titles x 32,
//   1088 "SITENAMEM" and a NUL, 1098 site name (16)
struct ClipHeader {
  static constexpr std::uint32_t storedSize = 1114;
  static constexpr std::uint32_t userIdSize = 16;
  static constexpr std::uint32_t titleSize = 32;
  static constexpr std::uint32_t siteNameSize = 32;
  static constexpr std::uint32_t storedSiteName = 16;
  static constexpr char siteTag[] = "SITENAMEM";  // stored with its NUL: 10 bytes

  // Keys invalid, seconds and mask 0, texts empty.
  ClipHeader() = default;
  // Keys invalid, seconds and mask 0, user id and site name blanks, titles
  // empty.
  void clear();
  // Writes the stored form at the handle's position (append hint false),
  // skipping the 4 reserved bytes with a forward seek.
  bool writeTo(PFileHandle& handle) const;
  // Reads the stored form; throws Orno::Exception when the site tag is not
  // there (not a clip header).
  bool readFrom(PFileHandle& handle);

  // Text setters; a text longer than its field throws Orno::Exception.
  void setUserId(const char* text);
  void setCameraTitle(int camera, const char* text);
  void setSiteName(const char* text);

  RecordKeyRange range;
  std::uint32_t recordedSeconds = 0;
  RecordKey creationKey;
  char userId[userIdSize] = {};
  std::uint32_t cameraMask = 0;
  char titles[cameraCount][titleSize] = {};
  char siteName[siteNameSize] = {};
};

// The clip password of storageInfo.dat (32 bytes: set flag, MD5 digest of
// the password, 15 reserved bytes that the writer skips).
struct ClipPassword {
  static constexpr std::uint32_t storedSize = 32;
  static constexpr std::uint32_t writtenSize = 17;

  bool writeTo(PFileHandle& handle) const;  // append hint false
  bool readFrom(PFileHandle& handle);

  std::uint8_t set = 0;
  std::uint8_t digest[16] = {};
};

// The digest field := MD5 of the text up to its NUL; the flag is not
// touched. A clip without a password carries the digest of "".
void digestText(ClipPassword& password, const char* text);

// The storage info record opening bankInfo.info (64 bytes):
//   0 magic (20), 20 format code, 24 version (u16), 26 reserved (u16),
//   28 kind, 29 info word, 33 cleared word, 37 reserved (u32), 41 zeros (23)
struct StorageInfo {
  static constexpr std::uint32_t storedSize = 64;
  static constexpr std::uint32_t magicSize = 20;
  static constexpr char clipMagic[] = "This is Fjord Magic";  // with its NUL: 20 bytes

  // Every field zero.
  void clear();
  // The cleared word is set to 0, then the 64 bytes go in one write.
  bool writeTo(PFileHandle& handle);
  bool readFrom(PFileHandle& handle);
  bool serialize(Stream& stream) const;
  bool deserialize(Stream& stream);

  std::uint8_t magic[magicSize] = {};
  std::uint32_t formatCode = 0;
  std::uint16_t version = 0;
  std::uint16_t reserved16 = 0;
  std::uint8_t kind = 0;
  std::uint32_t infoWord = 0;
  std::uint32_t clearedWord = 0;
  std::uint32_t reserved32 = 0;
};

}  // namespace Orno
