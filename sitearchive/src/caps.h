// Capability records: what a networked product offers a remote client,
// function by function. Fields whose meaning is not known are named by kind
// and archive item id (flagN, valueN, maskN, setN, listN) and carried
// unchanged. Each record has an archive form (one item per field inside the
// record's own container) and a stream form (the fields in order).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "z8object.h"

// The destructor and the four persistence operations every record
// overrides.
#define Z8_RECORD_OPERATIONS(Class)                         \
  ~Class() override;                                        \
  void writeArchive(Z8Archive& archive) const override;     \
  void readArchive(Z8Archive& archive) override;            \
  void writeStream(Z8Stream& stream) const override;        \
  void readStream(Z8Stream& stream) override

namespace Orno::Z8ProductInfoCaps {

// A record: the four persistence operations; no copy of itself, no text.
class Record : public Z8Object {
 public:
  ~Record() override;
};

class RemoteAccessableCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteAccessableCaps);

  bool flag1 = false, flag2 = false, flag3 = false, flag4 = false, flag5 = false, flag6 = false, flag7 = false;
  bool flag8 = false, flag9 = false, flag10 = false, flag11 = false, flag12 = false, flag13 = false;
  bool flag14 = false;       // absent on read: false
  std::uint8_t value15 = 0;  // absent on read: 0
  std::uint8_t value16 = 0;  // absent on read: 0
};

class CharacterSetCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(CharacterSetCaps);

  std::uint8_t characterSet = 0;
};

class RemoteAccessCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteAccessCaps);

  std::uint8_t value1 = 0, value2 = 0, value3 = 0, value4 = 0, value5 = 0, value6 = 0;
  std::uint32_t mask7 = 0;
};

class RemotePtzCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemotePtzCaps);

  bool flag1 = false;
  std::vector<std::uint16_t> list2;
};

class RemoteAudioCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteAudioCaps);

  std::uint32_t audioMode = 0;  // stored in 8 bits
};

class RemoteAdminCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteAdminCaps);

  bool flag1 = false;
  std::uint8_t value2 = 0;
  bool flag3 = false, flag4 = false, flag5 = false, flag6 = false;
  std::uint8_t value7 = 0, value8 = 0;
  std::set<std::uint8_t> set9;
  bool flag10 = false;
  std::uint8_t value11 = 0;
  std::uint8_t value12 = 1;   // absent on read: 1 when flag5, else 0
  std::uint8_t value13 = 0;   // absent on read: 0
  std::uint16_t value14 = 0;  // absent on read: 0
};

class RemoteWatchCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteWatchCaps);

  bool flag1 = false, flag2 = false, flag3 = false;
  std::uint8_t value4 = 1;
  bool flag5 = false, flag6 = false;
  std::uint8_t value7 = 0, value8 = 0;
};

class RemoteRecordCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteRecordCaps);

  bool flag1 = false, flag2 = false, flag3 = false;
};

class RemoteSearchCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteSearchCaps);

  std::uint32_t value1 = 0, value2 = 0, value3 = 0;  // stored in 8 bits
  bool flag4 = false, flag5 = false, flag6 = false;
  std::set<std::uint32_t> set7;
  std::uint8_t value8 = 0;
};

class RemoteClipCopyCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteClipCopyCaps);

  std::uint32_t value1 = 0;  // stored in 8 bits
  bool flag2 = false, flag3 = false, flag4 = false, flag5 = false, flag6 = false;
  bool flag7 = true;
  bool flag8 = false, flag9 = false;
};

class RemoteArchiveCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RemoteArchiveCaps);

  std::uint32_t value1 = 0;  // stored in 8 bits
};

class EventCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(EventCaps);

  std::set<std::uint32_t> set1;
  std::uint8_t value2 = 0;  // optional in both forms
};

class TextInSearchCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(TextInSearchCaps);

  std::uint8_t value1 = 0;
  bool flag2 = false, flag3 = false;
};

class RecordDbCaps : public Record {
 public:
  Z8_RECORD_OPERATIONS(RecordDbCaps);

  std::uint8_t value1 = 2;
};

// The most elements the codec collection form can hold: 254 groups of 255
// (ids are single bytes).
constexpr std::uint32_t kMaxCodecs = 254u * 255u;

class VideoCodecInfo : public Record {
 public:
  class Codec : public Record {
   public:
    Codec() = default;
    Codec(std::uint32_t codec, bool flag3) : codec(codec), flag3(flag3) {}
    Z8_RECORD_OPERATIONS(Codec);

    std::uint32_t codec = 0;  // stored in 8 bits
    bool flag3 = false;
  };
  struct ByCodec {
    bool operator()(const Codec& a, const Codec& b) const {
      return static_cast<std::int32_t>(a.codec) < static_cast<std::int32_t>(b.codec);
    }
  };

  Z8_RECORD_OPERATIONS(VideoCodecInfo);

  std::set<Codec, ByCodec> codecs;
};

class AudioCodecInfo : public Record {
 public:
  class Codec : public Record {
   public:
    Codec() = default;
    explicit Codec(std::uint32_t codec) : codec(codec) {}
    Z8_RECORD_OPERATIONS(Codec);

    std::uint32_t codec = 0;  // stored in 8 bits
  };
  struct ByCodec {
    bool operator()(const Codec& a, const Codec& b) const {
      return static_cast<std::int32_t>(a.codec) < static_cast<std::int32_t>(b.codec);
    }
  };

  Z8_RECORD_OPERATIONS(AudioCodecInfo);

  std::set<Codec, ByCodec> codecs;
};

}  // namespace Orno::Z8ProductInfoCaps
