// Banks and partitions: the descriptors a storage keeps of its banks (one
// record type's index, data and info files each), the 64-byte bank record
// they are stored as, the bank lists, and the partition that groups the
// banks one recording fills.
#pragma once

#include <cstdint>

#include "orno/intrusive_list.h"
#include "orno/record_key.h"

namespace Orno {

class BankWriter;
class PFileHandle;
class Storage;
class Stream;

// Record types of banks.
inline constexpr std::uint8_t recordFree = 0;
inline constexpr std::uint8_t recordStorageInfo = 1;  // the storage's own bank
inline constexpr std::uint8_t recordEventLog = 2;
inline constexpr std::uint8_t recordClip = 3;
inline constexpr std::uint8_t recordTextIn = 4;
inline constexpr std::uint8_t recordTimeLapse = 5;    // frames of all cameras
inline constexpr std::uint8_t recordFrameKind2 = 6;   // a second kind of frame bank
inline constexpr std::uint8_t recordCameraFrames = 7; // + camera number
inline constexpr std::uint8_t recordRecTime = 39;     // the record-time index
inline constexpr std::uint8_t lastRecordType = recordRecTime;

inline constexpr bool isFrameType(std::uint8_t type) { return type >= 5 && type < 7 + cameraCount; }
inline constexpr bool isCameraFrameType(std::uint8_t type) { return type >= 7 && type < 7 + cameraCount; }

// Error bits of a bank's flags.
inline constexpr std::uint8_t bankIndexError = 0x02;
inline constexpr std::uint8_t bankDataError = 0x04;
inline constexpr std::uint8_t bankErrorBits = bankIndexError | bankDataError;

// The bank record (64 bytes): 0 record type, 1 flags, 2 first key, 14 last
// key, 26 index used, 30 data used, 34 partition key, 46 camera mask,
// 50 start position, 54 spare byte, 55 segment count, 56 zeros (8). Owner,
// number, writer and links are not stored.
struct Bank {
  static constexpr std::uint32_t storedSize = 64;

  // Keys invalid, then clear.
  Bank();
  void init(Storage* owner_, std::uint16_t number_);
  // Owner null, number, flags 0, no writer, reset, links null; keys stay.
  void clear();
  // Record type, positions, counts, camera mask, segment count and spare
  // byte 0; owner, number, flags, writer, links and keys stay.
  void reset();

  bool serialize(Stream& stream) const;
  // The stored fields; owner, number, writer and links stay.
  bool deserialize(Stream& stream);
  // The 64 bytes in one write at the handle's position (append hint false).
  bool writeRecord(PFileHandle& handle) const;
  bool readRecord(PFileHandle& handle);
  // ORs error bits into the flags.
  void markError(std::uint8_t bits);

  // The owner storage opens this bank's files (the record type is the
  // caller's).
  bool openInfoFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode);
  bool openIndexFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode);
  bool openDataFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode);

  // Cuts a frame bank at the key: its live part starts at the first frame
  // at or after the key, or it is reset when there is none.
  void trimBefore(const RecordKey& key);
  // Cuts the bank at the key: its live part ends before the first record at
  // or after the key, or it is reset when there is none. Event-log, clip and
  // text-in banks cannot be cut inside (Orno::Exception).
  void trimAfter(const RecordKey& key);

  Storage* owner = nullptr;
  std::uint16_t number = 0;
  std::uint8_t recordType = recordFree;
  std::uint8_t flags = 0;
  std::uint8_t segmentCount = 0;
  std::uint8_t spareByte = 0;
  RecordKey firstKey;
  RecordKey lastKey;
  std::uint32_t startPosition = 0;  // first live entry of the index file
  std::uint32_t indexUsed = 0;      // bytes of the index file in use
  std::uint32_t dataUsed = 0;       // bytes of the data file in use
  RecordKey partitionKey;
  std::uint32_t cameraMask = 0;
  BankWriter* writer = nullptr;
  Bank* prev = nullptr;
  Bank* next = nullptr;
};

// A bank is in at most one bank list: the pool's free list, a storage's free
// or damaged list, or a partition's list of its record type.
using BankList = LinkedList<Bank, &Bank::prev, &Bank::next>;

// The banks one recording fills, per record type 2 to 39 in order of their
// first keys.
struct Partition {
  static constexpr int listCount = lastRecordType - 1;  // types 2 .. 39

  // Storage null, key invalid, lists empty (the listed banks are not
  // touched), links null.
  Partition() = default;
  void clear();
  void setStorage(Storage* storage_) { storage = storage_; }
  void setKey(const RecordKey& key_) { key = key_; }
  // The list of a record type 2 to 39; another type throws Orno::Exception.
  BankList& bankList(std::uint8_t recordType);
  const BankList& bankList(std::uint8_t recordType) const;
  // The bank takes the partition key and is placed after the last bank whose
  // first key is not later than its own.
  void addBank(Bank* bank);
  // Unlinks the bank when its type's list holds it; else nothing.
  void removeBank(Bank* bank);
  // The head with the earliest first key (lower record type on a tie).
  Bank* firstBank() const;
  // The tail with the latest last key (lower record type on a tie).
  Bank* lastBank() const;
  // Begin: the earliest first key of firstBank and every clip bank; end: the
  // last key of lastBank. Both invalid without banks.
  RecordKeyRange& keyRange(RecordKeyRange& range) const;
  RecordKeyRange keyRange() const {
    RecordKeyRange range;
    return keyRange(range);
  }
  bool isEmpty() const;
  // Announces the partition to its storage (which tells its storage set).
  void registerWithStorage();
  // Trims (storage_trim.cpp): every bank freed; the banks before (after) the
  // key freed and the one of each record type that straddles it cut. With
  // `sync` the changed bank records are stored.
  void removeAll(bool sync);
  void trimBefore(const RecordKey& key, bool sync);
  void trimAfter(const RecordKey& key, bool sync);

  Storage* storage = nullptr;
  RecordKey key;
  BankList bankLists[listCount];
  Partition* prev = nullptr;  // the storage's partition list
  Partition* next = nullptr;
  Partition* poolNext = nullptr;  // the pool's or a storage set's list
  Partition* poolPrev = nullptr;
};

// The pool's free list and a storage set's partition list (through
// poolNext and poolPrev); a partition is in at most one of them.
using PartitionList = LinkedList<Partition, &Partition::poolPrev, &Partition::poolNext>;

// Bank layout presets (sizes in bytes); info area + index + data = bank.
struct BankGeometry {
  BankGeometry(std::uint32_t bank, std::uint32_t second, std::uint32_t index, std::uint32_t data,
               std::uint32_t sixth)
      : bankSize(bank), secondSize(second), indexSize(index), dataSize(data), sixthSize(sixth) {}

  std::uint32_t bankSize;
  std::uint32_t secondSize;
  std::uint32_t infoAreaSize = 1048576;
  std::uint32_t indexSize;
  std::uint32_t dataSize;
  std::uint32_t sixthSize;
};

extern const BankGeometry g_bankGeometry64MB;
extern const BankGeometry g_bankGeometry256MB;

}  // namespace Orno
