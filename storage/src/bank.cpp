/*
 * Turns bank records into their stored bytes and back, and keeps the banks of a partition sorted
 * per record type. A bank opens its files through the storage that owns it, so init() has to run
 * before any open call. Partition::addBank() orders each list by firstKey, and the first bank,
 * last bank and key range are then worked out from the list ends. A bank's record type selects its
 * list, so it must not change while the bank is listed.
 */
#include "orno/bank.h"

#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/storage.h"
#include "orno/stream.h"

namespace Orno {

// Besides the three keys the fields take 1+1+4+4+1+1+4+4+8 = 28 bytes. A field added to
// serialize() has to be added here, to deserialize() and to storedSize together.
static_assert(Bank::storedSize == fieldWidths(1, 1, RecordKey::storedSize, RecordKey::storedSize, 4, 4,
                                              RecordKey::storedSize, 4, 4, 1, 1, 8));

namespace {
constexpr std::uint32_t MB = 1048576;
}  // namespace

const BankGeometry g_bankGeometry64MB(64 * MB, 1 * MB, 2 * MB, 61 * MB, 2 * MB);
const BankGeometry g_bankGeometry256MB(256 * MB, 4 * MB, 4 * MB, 251 * MB, 8 * MB);

// ---- Bank ------------------------------------------------------------------

Bank::Bank() {
  // Neither clear() nor reset() touches the keys, so their fineTime gets its starting value here.
  firstKey.fineTime = 0;
  lastKey.fineTime = 0;
  partitionKey.fineTime = 0;
  clear();
}

void Bank::init(Storage* owner_, std::uint16_t number_) {
  owner = owner_;
  number = number_;
}

// Overwrites the list links without unlinking, so the bank must be out of every list before this
// runs.
void Bank::clear() {
  owner = nullptr;
  number = 0;
  flags = 0;
  writer = nullptr;
  reset();
  prev = nullptr;
  next = nullptr;
}

// Keeps owner, number, flags, keys and links: the error bits have to survive, because
// Storage::freeBank() picks the damaged or the free list by them.
void Bank::reset() {
  recordType = recordFree;
  startPosition = 0;
  indexUsed = 0;
  dataUsed = 0;
  cameraMask = 0;
  segmentCount = 0;
  spareByte = 0;
}

bool Bank::serialize(Stream& stream) const {
  return putU8(stream, recordType) && putU8(stream, flags) && firstKey.serialize(stream) &&
         lastKey.serialize(stream) && putU32(stream, indexUsed) && putU32(stream, dataUsed) &&
         partitionKey.serialize(stream) && putU32(stream, cameraMask) && putU32(stream, startPosition) &&
         putU8(stream, spareByte) && putU8(stream, segmentCount) && stream.writeZeros(8);
}

// Takes the values unchecked, in the order serialize() wrote them. Owner and number are not
// stored; they come from init().
bool Bank::deserialize(Stream& stream) {
  return getU8(stream, recordType) && getU8(stream, flags) && firstKey.deserialize(stream) &&
         lastKey.deserialize(stream) && getU32(stream, indexUsed) && getU32(stream, dataUsed) &&
         partitionKey.deserialize(stream) && getU32(stream, cameraMask) && getU32(stream, startPosition) &&
         getU8(stream, spareByte) && getU8(stream, segmentCount) && stream.skip(8);
}

bool Bank::writeRecord(PFileHandle& handle) const {
  std::uint8_t bytes[storedSize];
  MemoryStream stream(bytes, storedSize);
  // The zeros at the end of serialize() fill the last 8 bytes, so no uninitialised stack byte
  // reaches the file.
  serialize(stream);
  return handle.write(bytes, storedSize, false);
}

bool Bank::readRecord(PFileHandle& handle) {
  std::uint8_t bytes[storedSize];
  // A failed read leaves the bank's fields as they were.
  if (!handle.read(bytes, storedSize)) return false;
  MemoryStream stream(bytes, storedSize);
  deserialize(stream);
  return true;
}

// Bits add up, so 1 followed by 2 gives 3. Only memory changes; storing the record is left to the
// caller.
void Bank::markError(std::uint8_t bits) {
  if ((flags & bits) == bits) return;
  flags |= bits;
}

// The type comes from the caller, not from recordType, so files can be opened for a bank that is
// still marked free.
bool Bank::openInfoFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode) {
  if (!owner) throw Exception("Bank::openInfoFile", "bank without storage", nullptr, nullptr, number);
  return owner->openInfoFile(type, handle, number, mode);
}

bool Bank::openIndexFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode) {
  if (!owner) throw Exception("Bank::openIndexFile", "bank without storage", nullptr, nullptr, number);
  return owner->openIndexFile(type, handle, number, mode);
}

bool Bank::openDataFile(std::uint8_t type, PFileHandle& handle, std::uint32_t mode) {
  if (!owner) throw Exception("Bank::openDataFile", "bank without storage", nullptr, nullptr, number);
  return owner->openDataFile(type, handle, number, mode);
}

// ---- Partition -------------------------------------------------------------

void Partition::clear() {
  storage = nullptr;
  key = RecordKey();
  for (auto& list : bankLists) list.clear();
  prev = next = nullptr;
  poolNext = poolPrev = nullptr;
}

BankList& Partition::bankList(std::uint8_t recordType) {
  if (recordType < 2 || recordType > lastRecordType)
    throw Exception("Partition::bankList", "record type", nullptr, nullptr, recordType);
  // Types below 2 have no list, so type 2 sits at index 0.
  return bankLists[recordType - 2];
}

const BankList& Partition::bankList(std::uint8_t recordType) const {
  return const_cast<Partition*>(this)->bankList(recordType);
}

// Needs recordType and firstKey set beforehand. The search runs back from the tail and passes only
// later banks, so equal keys keep arrival order: adding 20 to 10, 20, 30 puts it between 20 and
// 30.
void Partition::addBank(Bank* bank) {
  BankList& list = bankList(bank->recordType);
  bank->partitionKey = key;
  Bank* after = list.tail;
  while (after && bank->firstKey.less(after->firstKey)) after = after->prev;
  list.insertAfter(after, bank);
}

void Partition::removeBank(Bank* bank) {
  if (bank->recordType < 2 || bank->recordType > lastRecordType) return;
  BankList& list = bankList(bank->recordType);
  // A bank that is not in the list is ignored, so removing it twice does no harm.
  if (list.contains(bank)) list.unlink(bank);
}

Bank* Partition::firstBank() const {
  Bank* best = nullptr;
  // Each list is sorted by firstKey, so comparing the heads is enough.
  for (const auto& list : bankLists)
    if (list.head && (!best || list.head->firstKey.less(best->firstKey))) best = list.head;
  return best;
}

Bank* Partition::lastBank() const {
  Bank* best = nullptr;
  for (const auto& list : bankLists)
    if (list.tail && (!best || best->lastKey.less(list.tail->lastKey))) best = list.tail;
  return best;
}

RecordKeyRange& Partition::keyRange(RecordKeyRange& range) const {
  range.clear();
  Bank* first = firstBank();
  if (!first) return range;
  range.begin = first->firstKey;
  // A list is not sorted again when a firstKey changes, so all clip banks are compared, not just
  // the head.
  for (const Bank* clip = bankList(recordClip).head; clip; clip = clip->next)
    if (clip->firstKey.less(range.begin)) range.begin = clip->firstKey;
  range.end = lastBank()->lastKey;
  return range;
}

bool Partition::isEmpty() const {
  for (const auto& list : bankLists)
    if (list.count) return false;
  return true;
}

void Partition::registerWithStorage() {
  if (storage) storage->addPartition(this);
}

}  // namespace Orno
