// IInxData and IInxEntry: the search core library's two frame records.
//
// A frame of a recording is known in two forms, kept as two named types:
// - `IInxData`, the in-memory frame record the core hands to its callers
//   (the pending frame and audio block of a clip copy, the current index
//   record of a video export). It carries named fields and a payload handle
//   that the bank store reader resolves; it never holds a pointer.
// - `IInxEntry`, the 16-byte index entry as it lies in a bank's index file
//   (NNNNN.iix, after the 84-byte index head) and, as a copy, at the head of
//   its frame in the data file (NNNNN.idt).
//
// Index entry, 16 bytes, little-endian:
//   0x00 u32  time of the frame, seconds since 1970
//   0x04 u32  byte offset of the frame in the bank's data file
//   0x08 u32  flags: bits 0-19 payload size in bytes; bits 21, 22, 23, 24
//             and 29 event marks; bit 31 set for cameras 16-31
//   0x0C u8   size code (low 7 bits): the resolution table's code 0-17, or
//             99 when the picture head alone gives the size
//   0x0D u8   camera: high nibble = camera number 0-15 (+16 by flags bit 31)
//   0x0E u8   kind byte: low nibble = frame kind (kFrameKind*), then the
//             marks 0x10 text-in ("T"), 0x20 title from the core, 0x40
//             sensor alarm ("S"), 0x80 motion ("M")
//   0x0F u8   milliseconds of the frame divided by 4 (0-249)
// The bytes 0x08-0x0E are exactly the in-memory record's bytes 8-14, so an
// entry and a record convert into each other without loss except the data
// offset (entry) and the payload handle (record).
//
// The frame in the data file, at the entry's offset: the 16-byte copy of the
// entry, then `PayloadSize()` payload bytes:
// - key and dependent pictures (kinds 1, 7, 14 / 8, 15): a 4-byte picture
//   head {u16 width, u16 height}, then one H.264 access unit in Annex B form
//   (start codes; a key picture carries its sequence and picture parameter
//   sets). Width and height are even, at most 1920 x 1200, and agree with
//   the size code when the code is 0-17.
// - audio blocks (kind 11): G.726 codes at 32 kbit/s (4 bits a code, packed
//   least significant bit first), 8000 samples/s; an even number of bytes.
// - text-in transactions (kind 13): the 40-byte transaction header (ten u32
//   words; word 6 = number of events), then per event a 12-byte event head
//   {u32 text length, u32 event time, u32 event milliseconds} and its text
//   (not NUL-terminated); the events end exactly at the payload end.
// Event marks are no frames of their own: they are the mark bits of the
// pictures recorded while the event lasted.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Frame kinds (low nibble of the kind byte).
constexpr std::uint8_t kFrameKindKey = 1;        // key picture
constexpr std::uint8_t kFrameKindKeyAlt = 7;     // key picture (second form)
constexpr std::uint8_t kFrameKindKeyField = 14;  // key picture (field form)
constexpr std::uint8_t kFrameKindDependent = 8;
constexpr std::uint8_t kFrameKindDependentField = 15;
constexpr std::uint8_t kFrameKindAudio = 11;
constexpr std::uint8_t kFrameKindText = 13;

// Marks in the kind byte's high nibble.
constexpr std::uint8_t kFrameMarkTextIn = 0x10;
constexpr std::uint8_t kFrameMarkTitle = 0x20;
constexpr std::uint8_t kFrameMarkSensor = 0x40;
constexpr std::uint8_t kFrameMarkMotion = 0x80;

// Flags word fields.
constexpr std::uint32_t kFramePayloadSizeMask = 0x000FFFFFu;  // bits 0-19
constexpr std::uint32_t kFrameMaxPayloadSize = kFramePayloadSizeMask;
constexpr std::uint32_t kFrameFlagCameraHigh = 0x80000000u;    // camera + 16
constexpr std::uint32_t kFrameEventMarkMask = (1u << 21) | (1u << 22) | (1u << 23) | (1u << 24) | (1u << 29);

// Size code of a picture whose head alone gives the size.
constexpr std::uint8_t kSizeCodeFromHead = 99;

// Kind tests shared by both forms.
constexpr bool IsKeyPictureKind(std::uint8_t kind) {
  return kind == kFrameKindKey || kind == kFrameKindKeyAlt || kind == kFrameKindKeyField;
}
constexpr bool IsPictureKind(std::uint8_t kind) {
  return IsKeyPictureKind(kind) || kind == kFrameKindDependent || kind == kFrameKindDependentField;
}
constexpr bool IsKnownFrameKind(std::uint8_t kind) {
  return IsPictureKind(kind) || kind == kFrameKindAudio || kind == kFrameKindText;
}

// The fields both forms share (bytes 8-15 of either).
struct IInxFrameFields {
  std::uint32_t flags = 0;
  std::uint8_t sizeCode = 0;
  std::uint8_t cameraByte = 0;
  std::uint8_t kindByte = 0;
  std::uint8_t ticks = 0;  // milliseconds / 4, 0-249

  std::uint32_t PayloadSize() const { return flags & kFramePayloadSizeMask; }
  std::uint8_t Kind() const { return kindByte & 0x0F; }
  std::uint8_t Marks() const { return kindByte & 0xF0; }
  std::uint8_t SizeCode() const { return sizeCode & 0x7F; }
  // Camera 0-31: high nibble of the camera byte, +16 by flags bit 31.
  std::int8_t GetCamID() const {
    return static_cast<std::int8_t>((cameraByte >> 4) + ((flags & kFrameFlagCameraHigh) ? 16 : 0));
  }
  // Camera 0-31 into the camera byte and flags bit 31.
  void SetCamera(int camera) {
    cameraByte = static_cast<std::uint8_t>((cameraByte & 0x0F) | ((camera & 0x0F) << 4));
    flags = (camera & 0x10) ? (flags | kFrameFlagCameraHigh) : (flags & ~kFrameFlagCameraHigh);
  }
  // Payload size into bits 0-19 (callers keep it at most kFrameMaxPayloadSize).
  void SetPayloadSize(std::uint32_t size) {
    flags = (flags & ~kFramePayloadSizeMask) | (size & kFramePayloadSizeMask);
  }
  bool operator==(const IInxFrameFields&) const = default;
};

// The in-memory frame record.
struct IInxData : IInxFrameFields {
  std::int32_t time = 0;        // seconds since 1970
  std::int32_t secondWord = 0;  // kept 0
  // Which bank and where: resolved by the bank store reader only. Bits 0-31
  // the frame's offset in its bank's data file, bits 32-63 the bank's
  // position in the store.
  std::uint64_t payload = 0;

  void Clear() { *this = IInxData{}; }
  std::uint32_t Bank() const { return static_cast<std::uint32_t>(payload >> 32); }
  std::uint32_t DataOffset() const { return static_cast<std::uint32_t>(payload); }
  static std::uint64_t MakeHandle(std::uint32_t bank, std::uint32_t offset) {
    return (static_cast<std::uint64_t>(bank) << 32) | offset;
  }
};

// The 16-byte index entry.
struct IInxEntry : IInxFrameFields {
  static constexpr std::size_t kSize = 16;
  using Bytes = std::array<std::uint8_t, kSize>;

  std::int32_t time = 0;
  std::uint32_t dataOffset = 0;

  void Clear() { *this = IInxEntry{}; }
  // Field by field, little-endian.
  static IInxEntry Decode(const std::uint8_t* b) {
    IInxEntry e;
    e.time = static_cast<std::int32_t>(Le32(b));
    e.dataOffset = Le32(b + 4);
    e.flags = Le32(b + 8);
    e.sizeCode = b[12];
    e.cameraByte = b[13];
    e.kindByte = b[14];
    e.ticks = b[15];
    return e;
  }
  void Encode(std::uint8_t* b) const {
    PutLe32(b, static_cast<std::uint32_t>(time));
    PutLe32(b + 4, dataOffset);
    PutLe32(b + 8, flags);
    b[12] = sizeCode;
    b[13] = cameraByte;
    b[14] = kindByte;
    b[15] = ticks;
  }
  Bytes Encoded() const {
    Bytes b{};
    Encode(b.data());
    return b;
  }

  // The record of this entry in bank `bank`, and back.
  IInxData ToRecord(std::uint32_t bank) const {
    IInxData r;
    static_cast<IInxFrameFields&>(r) = *this;
    r.time = time;
    r.payload = IInxData::MakeHandle(bank, dataOffset);
    return r;
  }
  static IInxEntry FromRecord(const IInxData& record) {
    IInxEntry e;
    static_cast<IInxFrameFields&>(e) = record;
    e.time = record.time;
    e.dataOffset = record.DataOffset();
    return e;
  }
  bool operator==(const IInxEntry&) const = default;

 private:
  static std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  static void PutLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
  }
};
static_assert(IInxEntry::kSize == 16, "an index entry is 16 bytes on disk");
