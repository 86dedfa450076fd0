// The record writers: they append records to the bank they are hung on and
// keep its descriptor (keys, used sizes, record type, partition entry) up to
// date. Frames of all cameras go to one time-lapse frame bank, text-in lines
// to a text-in bank, and the clip writer keeps the clip index of a recording.
#pragma once

#include <cstdint>

#include "orno/bank.h"
#include "orno/bank_writer.h"
#include "orno/record_key.h"
#include "orno/records.h"

namespace Orno {

// File modes of the writers' bank files.
inline constexpr std::uint32_t writerFileMode = 0x0A;      // write + write cache
inline constexpr std::uint32_t clipIndexFileMode = 0x0B;   // read + write + write cache

// Base of the frame writers; also the fingerprint chain of its bank.
class FrameWriter : public BankWriter, public IFingerPrint {
 public:
  FrameWriter() = default;

  void stop() override { recordType_ = recordFree; }
  // Hangs on, positions both handles at the bank's ends and restarts the
  // fingerprint chain.
  bool hangOnAt(Partition* partition, Bank* bank) override;
  bool openFiles(Bank* bank) override;
  void closeFiles() override;

  // Another 32-byte index entry and the record fit, both strictly.
  virtual bool hasRoom(const FrameRecord& record) = 0;
  // Appends one frame record; the flag is not used.
  virtual bool write(FrameRecord& record, int flag) = 0;
  // Fills the record's fingerprint field from its payload.
  virtual void fingerprint(FrameRecord& record);

  // The writer takes time-lapse frame banks from now on.
  void startTimeLapse() { recordType_ = recordTimeLapse; }
};

class FrameWriterForTimeLapse : public FrameWriter {
 public:
  bool sync(bool updateInfo) override;
  bool hasRoom(const FrameRecord& record) override;
  bool write(FrameRecord& record, int flag) override;
};

class TextInWriter : public BankWriter {
 public:
  TextInWriter() { recordType_ = recordTextIn; }

  bool hangOnAt(Partition* partition, Bank* bank) override;
  bool openFiles(Bank* bank) override;
  void closeFiles() override;
  bool sync(bool updateInfo) override;
  bool write(TextInRecord& record);
};

// The event log bank has a data file only; nothing appends to it here.
class EventLogWriter : public BankWriter {
 public:
  EventLogWriter() { recordType_ = recordEventLog; }

  bool hangOnAt(Partition* partition, Bank* bank) override;
  bool openFiles(Bank* bank) override;
  void closeFiles() override;
  bool sync(bool updateInfo) override;
};

// A run of frames of one camera in one frame bank (128 bytes stored: key
// range, camera, frame bank's record type, frame bank number, 100 zeros).
struct ClipRecord {
  static constexpr std::uint32_t storedSize = 128;

  ClipRecord() = default;
  void clear() {
    range.clear();
    camera = 0xFF;
  }
  void serialize(std::uint8_t* out) const;
  bool deserialize(const std::uint8_t* in);

  RecordKeyRange range;
  std::uint8_t camera = 0xFF;
  std::uint8_t recordType = 0;
  std::uint16_t bankNumber = 0;
};

// One slot of a clip bank: an area of clip.dat holding the clip records of
// one frame bank. Stored as a 64-byte clip.idx entry: 0 slot number (i16),
// 2 in use, 3 record type, 4 bank number, 6 key range (24), 30 start,
// 34 write position, 38 size, 42 last camera, 43 zeros (21).
struct ClipSlot {
  static constexpr std::uint32_t storedSize = 64;

  void serialize(std::uint8_t* out) const;
  bool deserialize(const std::uint8_t* in);

  std::int16_t number = -1;
  std::uint8_t inUse = 0;
  std::uint8_t recordType = 0;
  std::uint16_t bankNumber = 0;
  RecordKeyRange range;
  std::uint32_t start = 0;
  std::uint32_t writePosition = 0;
  std::uint32_t size = 0;
  std::uint8_t lastCamera = 0;
  bool dirty = false;
};

class ClipWriter : public BankWriter {
 public:
  static constexpr int slotLimit = 60;
  static constexpr int lastSlotEntries = cameraCount + 2;  // types 5, 6 and 7 + camera

  ClipWriter();

  // Hangs on and loads the bank's slots; a bank whose clip index does not
  // describe its clip data is refused.
  bool hangOnAt(Partition* partition, Bank* bank) override;
  // Syncs first while the storage is online.
  void hangOff() override;
  bool openFiles(Bank* bank) override;
  void closeFiles() override;
  bool sync(bool updateInfo) override;
  // The slot the record goes to: an existing one with room, the next free
  // one, or -1 when every slot is taken.
  int findSlot(const ClipRecord& record) const;
  // Appends the record to its slot; a record older than its slot's end is
  // dropped (true). False, writing nothing, when no slot is left.
  bool write(const ClipRecord& record);

  int capacity() const { return capacity_; }
  int slotCount() const { return count_; }
  const ClipSlot& slot(int i) const { return slots_[i]; }

 private:
  static int lastSlotIndex(std::uint8_t recordType);

  int capacity_ = 0;
  int count_ = 0;
  ClipSlot slots_[slotLimit];
  int lastSlot_[lastSlotEntries];
  bool dirty_ = false;
};

}  // namespace Orno
