// Bank writers hanging on and off banks, and the record fingerprint chain.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

#include "md5.h"
#include "orno/bank_pool.h"
#include "orno/bank_writer.h"
#include "orno/exception.h"
#include "orno/globals.h"
#include "orno/storage.h"
#include "storage_fixture.h"
#include "test_storage.h"

namespace bank_writer_test {

using namespace storage_test;
using Orno::Bank;
using Orno::IFingerPrint;

namespace {

// A writer whose files open or not as the test says.
class ScriptedWriter : public Orno::BankWriter {
 public:
  bool openFiles(Bank*) override {
    ++opens;
    // Lets a test make the opening fail by an exception as well as by a false result; a hang-on
    // has to clean up after both.
    if (throwOnOpen) throw std::runtime_error("file layer");
    return opensSucceed;
  }
  // The count is how the tests see that hang-off and a failed hang-on reach the files.
  void closeFiles() override { ++closes; }
  bool sync(bool) override { return true; }

  bool opensSucceed = true;
  bool throwOnOpen = false;
  int opens = 0;
  int closes = 0;
};

class StorageBankWriter : public PoolTest {
 protected:
  void SetUp() override {
    PoolTest::SetUp();
    // The global pool has to exist before the storage is set up and must outlive it.
    Orno::g_bankPool = new Orno::BankPool;
    storage = std::make_unique<TestStorage>();
    storage->formatInMemory(4);
    ASSERT_TRUE(storage->buildPartitions());
    // Takes one bank out of the free list, so each test starts with a bank that is in no list and
    // has no record type.
    ASSERT_TRUE(storage->allocBanks(&taken, 1, 0, 0));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the storage goes while the bank pool still exists, and the base
    // class comes last.
    storage.reset();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    PoolTest::TearDown();
  }

  std::unique_ptr<TestStorage> storage;
  Bank* taken = nullptr;
};

TEST_F(StorageBankWriter, HangOnAtKeepsBankAndPartitionUntilHangOff) {
  ScriptedWriter writer;
  Orno::Partition partition;
  EXPECT_EQ(writer.usedSize(), 0u);
  ASSERT_TRUE(writer.hangOnAt(&partition, taken));
  EXPECT_TRUE(writer.isHungOn());
  EXPECT_EQ(writer.bank(), taken);
  EXPECT_EQ(writer.partition(), &partition);
  EXPECT_EQ(taken->writer, &writer);
  EXPECT_EQ(writer.storageSize(1), 65536u);
  EXPECT_EQ(writer.storageSize(2), 262144u);
  // Despite its name, usedSize gives what is left of the bank: both file sizes, less the bytes
  // used once the bank has a type. Here that is 327680; with 32 index and 100 data bytes used, it
  // falls to 327548 below.
  EXPECT_EQ(writer.usedSize(), 0u + 65536u + 262144u);  // type 0: the whole bank

  // A written bank stays with its writer's partition after hang-off.
  taken->recordType = Orno::recordTimeLapse;
  taken->indexUsed = 32;
  taken->dataUsed = 100;
  EXPECT_EQ(writer.usedSize(), 65536u + 262144u - 132u);
  writer.hangOff();
  EXPECT_FALSE(writer.isHungOn());
  EXPECT_EQ(writer.bank(), nullptr);
  EXPECT_EQ(writer.partition(), nullptr);
  EXPECT_EQ(taken->writer, nullptr);
  EXPECT_EQ(taken->recordType, Orno::recordTimeLapse);
  // The record type set above is what makes the bank count as written, so hangOff leaves it out of
  // the free list.
  EXPECT_FALSE(storage->freeBanks.contains(taken));
  EXPECT_EQ(writer.closes, 1);
  writer.hangOff();  // repeated: nothing
  EXPECT_EQ(writer.closes, 1);
  EXPECT_EQ(writer.usedSize(), 0u);
}

TEST_F(StorageBankWriter, UnwrittenBankGoesBackToItsStorage) {
  // Read after SetUp took its bank, so getting that bank back must raise the count by exactly one.
  const std::uint32_t freeBefore = storage->freeBanks.count;
  {
    // The inner scope ends the writer before the checks, so they also show that its destructor
    // does not hand the bank back a second time.
    ScriptedWriter writer;
    Orno::Partition partition;
    ASSERT_TRUE(writer.hangOnAt(&partition, taken));
    // A leftover mask would show that the bank was returned without being cleared.
    taken->cameraMask = 0x5;  // touched, but no record type
    writer.hangOff();
  }
  EXPECT_TRUE(storage->freeBanks.contains(taken));
  EXPECT_EQ(storage->freeBanks.count, freeBefore + 1);
  EXPECT_EQ(taken->cameraMask, 0u);
  EXPECT_EQ(taken->writer, nullptr);
}

TEST_F(StorageBankWriter, FailedHangOnGivesTheBankBackToTheRightList) {
  struct Case {
    std::uint8_t flags;
    bool toDamaged;
  };
  for (const Case& c : {Case{0, false}, Case{Orno::bankDataError, true}}) {
    SCOPED_TRACE(static_cast<int>(c.flags));
    Bank* bank = nullptr;
    // A newly allocated bank is in neither list, so the list it is found in afterwards is the one
    // the failed hang-on chose.
    ASSERT_TRUE(storage->allocBanks(&bank, 1, 0, 0));
    bank->flags = c.flags;
    // A value other than zero, so that the check below can tell whether the bank was reset.
    bank->startPosition = 7;
    ScriptedWriter writer;
    writer.opensSucceed = false;
    Orno::Partition partition;
    EXPECT_FALSE(writer.hangOnAt(&partition, bank));
    EXPECT_EQ(writer.closes, 1);  // files that did open are closed
    EXPECT_FALSE(writer.isHungOn());
    EXPECT_EQ(writer.partition(), nullptr);
    EXPECT_EQ(bank->writer, nullptr);
    EXPECT_EQ(bank->startPosition, 0u);
    // The error flag on the bank decides the list, not the failed opening itself: flags 0 lead to
    // the free list, a data error to the damaged one, and never to both.
    EXPECT_EQ(storage->damagedBanks.contains(bank), c.toDamaged);
    EXPECT_EQ(storage->freeBanks.contains(bank), !c.toDamaged);
  }
}

TEST_F(StorageBankWriter, FailedHangOnKeepsAWrittenBankAndPassesExceptionsOn) {
  // With a record type the bank counts as written, so a failed hang-on must not free it or wipe
  // its type.
  taken->recordType = Orno::recordTextIn;
  ScriptedWriter writer;
  writer.opensSucceed = false;
  EXPECT_FALSE(writer.hangOn(taken));
  EXPECT_FALSE(storage->freeBanks.contains(taken));
  EXPECT_EQ(taken->recordType, Orno::recordTextIn);

  writer.throwOnOpen = true;
  EXPECT_THROW(writer.hangOn(taken), std::runtime_error);
  // One close for the refused opening and one for the exception: the files are closed before the
  // exception goes on to the caller.
  EXPECT_EQ(writer.closes, 2);
  EXPECT_FALSE(writer.isHungOn());
}

TEST_F(StorageBankWriter, FailedHangOnOfABankStillInAListDoesNotLinkItTwice) {
  // This bank was never allocated and is still the head of the free list. Linking it again would
  // raise the count.
  Bank* listed = storage->freeBanks.head;
  ASSERT_NE(listed, nullptr);
  const std::uint32_t count = storage->freeBanks.count;
  ScriptedWriter writer;
  writer.opensSucceed = false;
  EXPECT_FALSE(writer.hangOn(listed));
  EXPECT_EQ(storage->freeBanks.count, count);
}

// The field the fingerprint must produce, computed independently: the
// sampled payload bytes followed by the chain, hashed.
std::vector<std::uint8_t> expectedField(const std::vector<std::uint8_t>& payload, const std::uint8_t* chain) {
  std::vector<std::uint8_t> hashed;
  if (payload.size() <= 984) {
    hashed = payload;
  } else {
    // With k = size / 984 the size is below 984 * (k + 1), so a step of k + 1 never takes more
    // than 984 bytes. For 1969 bytes the step is 3 and 657 bytes are taken.
    const std::size_t step = payload.size() / 984 + 1;
    for (std::size_t i = 0; i < payload.size(); i += step) hashed.push_back(payload[i]);
  }
  EXPECT_LE(hashed.size(), 984u);
  hashed.insert(hashed.end(), chain, chain + 16);
  std::vector<std::uint8_t> field(chain, chain + 16);
  std::uint8_t digest[16];
  Orno::computeMd5(hashed.data(), static_cast<std::uint32_t>(hashed.size()), digest);
  field.insert(field.end(), digest, digest + 16);
  return field;
}

TEST(StorageFingerprint, SamplesThePayloadAndChainsTheDigests) {
  // 984 is taken whole, 985 gives step 2 (493 bytes), 984*k + r gives step
  // k + 1; the largest stays within 984 sampled bytes.
  IFingerPrint fp;
  std::uint8_t chain[16];
  // The test keeps its own copy of the chain. One fp runs through all the sizes without a restart,
  // so each field depends on the one before it.
  std::memcpy(chain, Orno::g_fingerprintChainStart, 16);
  for (std::uint32_t size : {0u, 1u, 983u, 984u, 985u, 1968u, 1969u, 984u * 7 + 5, 262144u, 984u * 984 + 983}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> payload = pattern(size, size);
    std::uint8_t field[32];
    fp.next(payload.data(), size, field);
    const std::vector<std::uint8_t> want = expectedField(payload, chain);
    EXPECT_EQ(std::vector<std::uint8_t>(field, field + 32), want);
    EXPECT_EQ(std::memcmp(fp.chain(), field + 16, 16), 0);  // the digest is the next chain value
    EXPECT_EQ(std::memcmp(fp.digest(), field + 16, 16), 0);
    std::memcpy(chain, field + 16, 16);
  }
}

TEST(StorageFingerprint, EmptyPayloadHashesTheChainAloneAndRestartStartsOver) {
  IFingerPrint fp;
  std::uint8_t first[32];
  // With size 0 the payload pointer may be null; the digest is then that of the 16 chain bytes.
  fp.next(nullptr, 0, first);
  EXPECT_EQ(std::memcmp(first, Orno::g_fingerprintChainStart, 16), 0);
  std::uint8_t digest[16];
  Orno::computeMd5(Orno::g_fingerprintChainStart, 16, digest);
  EXPECT_EQ(std::memcmp(first + 16, digest, 16), 0);

  // A payload byte outside the sample changes nothing; one inside does.
  std::vector<std::uint8_t> payload = pattern(2000, 3);  // step 3
  std::uint8_t a[32], b[32], c[32];
  // Each run starts from the same chain value. Without the restart the second field would begin
  // with the digest of the first and differ whatever the payload.
  fp.restart();
  fp.next(payload.data(), 2000, a);
  payload[1] ^= 0xFF;
  fp.restart();
  fp.next(payload.data(), 2000, b);
  // Byte 1 stays changed, so c differs from b in byte 3 alone, which is the second byte sampled.
  payload[3] ^= 0xFF;
  fp.restart();
  fp.next(payload.data(), 2000, c);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
  // Only the digest halves are compared, because the chain halves are equal after a restart.
  EXPECT_NE(std::memcmp(b + 16, c + 16, 16), 0);
  EXPECT_EQ(std::memcmp(c, Orno::g_fingerprintChainStart, 16), 0);
}

// Sampled feeding is the digest of the sampled bytes laid side by side,
// whatever the step, the count and the bytes already held in the block.
TEST(StorageFingerprint, SampledDigestEqualsTheDigestOfTheGatheredBytes) {
  const std::vector<std::uint8_t> data = pattern(70000, 11);
  // The bytes fed beforehand leave the 64-byte MD5 block empty, barely begun, one short of full,
  // or exactly full.
  for (std::size_t lead : {0u, 1u, 17u, 63u, 64u}) {
    for (std::size_t step : {1u, 2u, 3u, 67u, 268u}) {
      for (int count : {0, 1, 63, 64, 65, 127, 128, 200, 984}) {
        // Skips combinations whose last index lies outside the data: 983 * 268 = 263444 is too
        // far, 983 * 67 = 65861 still fits. Count 0 is handled apart because count - 1 would turn
        // into a huge unsigned number and skip the case.
        if ((count ? (count - 1) * step : 0) >= data.size()) continue;
        SCOPED_TRACE("lead " + std::to_string(lead) + " step " + std::to_string(step) + " count " +
                     std::to_string(count));
        std::vector<std::uint8_t> gathered(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(lead));
        for (int i = 0; i < count; ++i) gathered.push_back(data[i * step]);
        std::uint8_t want[16], got[16];
        Orno::computeMd5(gathered.data(), static_cast<std::uint32_t>(gathered.size()), want);
        CMD5 md5;
        md5.Init();
        md5.Update(data.data(), static_cast<int>(lead));
        // Sampling starts again at data[0], whatever lead was fed before it, which matches how
        // gathered is built.
        md5.UpdateSampled(data.data(), step, count);
        md5.Final(got);
        EXPECT_EQ(std::memcmp(got, want, 16), 0);
      }
    }
  }
}

}  // namespace

}  // namespace bank_writer_test
