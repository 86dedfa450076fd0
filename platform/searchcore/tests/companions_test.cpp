// The core's small companions: the JPEG encoder against an independent
// decoder, the password cipher, the edition code, threads and conditions,
// the bank database and transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "searchcore/CORNO_Crypt.h"
#include "searchcore/CORNO_Image.h"
#include "searchcore/CORNO_JPEG.h"
#include "searchcore/IBankDB.h"
#include "searchcore/IOEMVersion.h"
#include "searchcore/IRegistry.h"
#include "searchcore/IThread.h"
#include "searchcore/SyncFunctions.h"
#include "searchcore/Transaction.h"
#include "test_home.h"
#include "win32/files.h"

namespace companions_test {

namespace {

// Decodes a JPEG file with djpeg into packed RGB; empty when djpeg failed.
std::vector<unsigned char> djpegDecode(const std::string& file, int& width, int& height) {
  std::vector<unsigned char> out;
  const std::string command = "djpeg -pnm '" + file + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  int maxval = 0;
  // djpeg writes a P5 header for a greyscale file, so the match fails and the result stays empty.
  // With a maxval of 255 each sample takes one byte, which the size below relies on.
  if (std::fscanf(pipe, "P6 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255) {
    // The last %d stops before the single whitespace byte that ends the header. Left unread, it
    // would become the first sample and shift all the others by one.
    std::fgetc(pipe);
    out.resize(static_cast<std::size_t>(width) * height * 3);
    // A short read gives an empty result, so a truncated picture can't pass as a whole one.
    if (std::fread(out.data(), 1, out.size(), pipe) != out.size()) out.clear();
  }
  pclose(pipe);
  return out;
}

}  // namespace

TEST(SearchCoreJpeg, OutputDecodesToTheInputWithinJpegTolerance) {
  vistrel::test::TempHome home;
  // Odd size on purpose: partial blocks at the right and bottom edges.
  const int w = 203, h = 97;
  // Rows are packed without padding: 203 pixels take 609 bytes, not 612 as 4-byte row alignment
  // would give.
  std::vector<BYTE> bgr(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = &bgr[(static_cast<std::size_t>(y) * w + x) * 3];
      // Dividing by w - 1 makes the ramp span the full range: x = 0 gives 0, x = 101 gives 127 and
      // x = 202 gives 255.
      p[0] = static_cast<BYTE>(x * 255 / (w - 1));  // blue grows to the right
      p[1] = static_cast<BYTE>(y * 255 / (h - 1));  // green grows downwards
      p[2] = 200;                                   // red constant
    }
  CORNO_JPEG jpeg;
  // Goes in as the byte count of the picture, 203 * 97 * 3 = 59073, and comes back as the length
  // of the JPEG.
  int size = static_cast<int>(bgr.size());
  ASSERT_NE(jpeg.Compress(bgr.data(), w, h, nullptr, &size, 90), 0);
  ASSERT_EQ(size, jpeg.GetSize());
  ASSERT_GT(size, 0);
  const std::string file = home.path() + "/still.jpg";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before djpeg opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.GetData()), size);

  int dw = 0, dh = 0;
  const std::vector<unsigned char> rgb = djpegDecode(file, dw, dh);
  // These must stop the test on a mismatch, because the loop below indexes bgr by the decoded
  // size. When djpeg fails, dw is still 0 and the test ends here.
  ASSERT_EQ(dw, w);
  ASSERT_EQ(dh, h);
  ASSERT_EQ(rgb.size(), bgr.size());
  double sum = 0;
  int worst = 0;
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c) {
      // djpeg gives R, G, B; the input is B, G, R.
      const int d = std::abs(static_cast<int>(rgb[i + c]) - static_cast<int>(bgr[i + 2 - c]));
      sum += d;
      worst = std::max(worst, d);
    }
  // The mean catches an error spread over the picture, such as swapped channels; the worst sample
  // catches a single broken block that the mean would hide.
  EXPECT_LT(sum / static_cast<double>(rgb.size()), 2.0);
  EXPECT_LT(worst, 24);
}

TEST(SearchCoreJpeg, RefusesBadInputAndHoldsNothing) {
  CORNO_JPEG jpeg;
  BYTE pixel[3] = {1, 2, 3};
  // Starts nonzero so that the check for 0 proves the refused call wrote it.
  int size = 77;
  EXPECT_EQ(jpeg.Compress(nullptr, 1, 1, nullptr, &size, 90), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(jpeg.Compress(pixel, 0, 1, nullptr, &size, 90), 0);
  EXPECT_EQ(jpeg.Compress(pixel, 1, -1, nullptr, &size, 90), 0);
  EXPECT_EQ(jpeg.Compress(pixel, 1, 1, nullptr, nullptr, 90), 0);
  EXPECT_EQ(jpeg.GetData(), nullptr);
  EXPECT_EQ(jpeg.GetSize(), 0);
  ASSERT_NE(jpeg.Compress(pixel, 1, 1, nullptr, &size, 500), 0);  // quality brought into range
  EXPECT_GT(size, 0);
}

TEST(SearchCoreImage, SetDataCopiesThePicture) {
  CORNO_Image image(0, 0, 3);
  EXPECT_EQ(image.pixels(), nullptr);
  std::vector<BYTE> bgr = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(image.SetData(bgr.data(), 2, 1));
  // Changes the source after the call; the first pixel must still read 1 below.
  bgr[0] = 99;
  EXPECT_EQ(image.m_nWidth, 2);
  EXPECT_EQ(image.m_nHeight, 1);
  EXPECT_EQ(image.pixels()[0], 1);
  // A refused call must leave the earlier picture in place, hence the width of 2 checked
  // afterwards.
  EXPECT_FALSE(image.SetData(nullptr, 2, 1));
  EXPECT_FALSE(image.SetData(bgr.data(), 0, 1));
  EXPECT_EQ(image.m_nWidth, 2);
}

// Stored site passwords must keep deciphering: the fixtures pin the cipher.
TEST(SearchCoreCrypt, KnownCipherTextsDecipherAndTheCipherInverts) {
  vistrel::test::TempHome home;
  struct Case {
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      {"1234", "(CU^"},
      {"pass word!", "gr6>OAGq&v"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The cipher works in place and keeps the length, so 16 bytes hold the longest case, 10
    // characters and the terminator.
    char text[16] = {};
    std::strcpy(text, c.cipher);
    CORNO_Crypt::DecryptInvertable(text);
    EXPECT_STREQ(text, c.plain);
    CORNO_Crypt::EncryptInvertable(text);
    EXPECT_STREQ(text, c.cipher);
  }
  // Bytes outside the printable range stay; nothing becomes a zero byte.
  char mixed[] = "\x01\x7f~ \xc3\xa9";
  char copy[sizeof mixed];
  std::memcpy(copy, mixed, sizeof mixed);
  CORNO_Crypt::EncryptInvertable(mixed);
  // An equal length shows that no character was turned into a zero byte, which would cut the
  // string short.
  EXPECT_EQ(std::strlen(mixed), std::strlen(copy));
  EXPECT_EQ(mixed[0], '\x01');
  EXPECT_EQ(mixed[1], '\x7f');
  CORNO_Crypt::DecryptInvertable(mixed);
  EXPECT_STREQ(mixed, copy);
  CORNO_Crypt::DecryptInvertable(nullptr);
}

TEST(SearchCoreCrypt, KeyComesFromTheCoreSetting) {
  vistrel::test::TempHome home;
  char withDefault[] = "secret";
  CORNO_Crypt::EncryptInvertable(withDefault);
  {
    // The inner scope ends the registry object before the next encryption. That call must pick up
    // the new setting within the same process, so a key kept from the first call would fail the
    // test.
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, IOEMVersion::kKey, true));
    ASSERT_TRUE(reg.Set("CryptKey", "another key"));
  }
  char withSetting[] = "secret";
  CORNO_Crypt::EncryptInvertable(withSetting);
  EXPECT_STRNE(withSetting, withDefault);
  CORNO_Crypt::DecryptInvertable(withSetting);
  EXPECT_STREQ(withSetting, "secret");
}

// A fresh machine holds the plain edition's code, which the "ORNO" editions
// accept (codes 1000-1999); the setting overrides code and flag.
TEST(SearchCoreOemVersion, DefaultsAndSetting) {
  vistrel::test::TempHome home;
  IOEMVersion unloaded;
  EXPECT_EQ(unloaded.m_nOEMCode, 1000);
  EXPECT_EQ(unloaded.m_bOEMFlag, 0);
  IOEMVersion fresh;
  fresh.LoadVersion();
  EXPECT_EQ(fresh.m_nOEMCode / 1000, 1);
  EXPECT_EQ(fresh.m_bOEMFlag, 0);
  {
    IRegistry reg(0, true);
    ASSERT_TRUE(reg.Open(HKEY_LOCAL_MACHINE, IOEMVersion::kKey, true));
    ASSERT_TRUE(reg.Set("OEMCode", DWORD(2001)));
    ASSERT_TRUE(reg.Set("OEMFlag", DWORD(0x101)));
  }
  IOEMVersion set;
  EXPECT_TRUE(set.LoadVersion());
  EXPECT_EQ(set.m_nOEMCode, 2001);
  // The stored 0x101 must come back as 1, so the flag is not the raw setting value.
  EXPECT_EQ(set.m_bOEMFlag, 1);
}

namespace {

// A worker in the audio output's pattern: waits on a condition for resumes
// until quit.
class Worker : public IThread {
 public:
  Worker() {
    searchcore::MutexInit(&mutex);
    searchcore::CondInit(&cond);
  }
  ~Worker() override {
    // The thread uses the mutex and the condition, so it has to be stopped and joined before they
    // are destroyed. Doing it here also keeps the overrides of this class in force while the
    // thread ends.
    Quit();
    ThreadJoin(nullptr);
    searchcore::CondDestroy(&cond);
    searchcore::MutexDestroy(&mutex);
  }
  void* GetThreadArg() override { return &arg; }
  int ThreadProc(void* a) override {
    EXPECT_EQ(a, &arg);
    while (IsRunning()) {
      // The count is tested under the mutex that Signal takes, so a signal sent before the wait is
      // not lost: pending is already above 0 and the wait is skipped. The loop also absorbs
      // spurious wake-ups.
      searchcore::MutexLock(&mutex);
      while (pending == 0 && IsRunning()) searchcore::CondWait(&cond, &mutex);
      // Takes the whole backlog at once. Several signals may lead to one wake-up, yet 100 calls
      // still add up to 100.
      handled += pending;
      pending = 0;
      searchcore::MutexUnlock(&mutex);
    }
    return 7;
  }
  // A worker asleep in the wait can't notice by itself that it should stop, so this wakes it. It
  // also raises pending, so handled may pass 100 once the worker is told to quit.
  void ReadyToQuit() override { Signal(); }
  void Signal() {
    searchcore::MutexLock(&mutex);
    ++pending;
    searchcore::MutexUnlock(&mutex);
    searchcore::CondSignal(&cond);
  }

  int arg = 0;
  CMutex mutex;
  searchcore::Condition cond;
  int pending = 0;
  // Atomic because the test polls it without the mutex; pending is only touched under the mutex.
  std::atomic<int> handled{0};
};

}  // namespace

TEST(SearchCoreThread, RunSignalQuitJoin) {
  Worker worker;
  EXPECT_FALSE(worker.ThreadJoin(nullptr));  // never started
  ASSERT_TRUE(worker.Run());
  EXPECT_TRUE(worker.IsRunning());
  EXPECT_FALSE(worker.Run());  // runs already
  for (int i = 0; i < 100; ++i) worker.Signal();
  // The deadline turns a lost signal into a failed check instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (worker.handled.load() < 100 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Compared before Quit, whose wake-up may add to the count.
  EXPECT_EQ(worker.handled.load(), 100);
  worker.Quit();
  int result = 0;
  EXPECT_TRUE(worker.ThreadJoin(&result));
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_NE(searchcore::CondWait(nullptr, &worker.mutex), 0);
  EXPECT_NE(searchcore::MutexLock(nullptr), 0);
}

TEST(SearchCoreBankDb, OpensOnlyADriveWithARecorderStore) {
  vistrel::test::TempHome home;
  IBankDB db(1, false);
  EXPECT_EQ(db.OpenWrite("C"), 0);
  EXPECT_EQ(db.GetTBankMgr(), nullptr);
  // An empty directory of this name is enough for the same call to succeed.
  ASSERT_TRUE(CreateDirectory("C:\\KTBANK", nullptr));
  EXPECT_NE(db.OpenWrite("C"), 0);
  ASSERT_NE(db.GetTBankMgr(), nullptr);
  EXPECT_EQ(db.GetAudioBankMgr(), nullptr);
  // The drive may be given with or without its colon, but a longer path is refused.
  EXPECT_NE(db.OpenWrite("C:"), 0);
  EXPECT_EQ(db.OpenWrite(nullptr), 0);
  EXPECT_EQ(db.OpenWrite("C:\\x"), 0);
  db.Close();
  EXPECT_EQ(db.GetTBankMgr(), nullptr);
}

namespace {

// A text-in block's events: header + text per event.
std::vector<char> events(const std::vector<std::string>& texts, DWORD lastLength = 0) {
  std::vector<char> out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EventDataHeader h;
    // A nonzero lastLength makes only the last header lie; its text is stored unchanged. With
    // "LONG" and 4000 the header claims 4000 bytes where 4 follow.
    h.length = (i + 1 == texts.size() && lastLength) ? lastLength : static_cast<DWORD>(texts[i].size());
    h.time = 1000 + static_cast<LONG>(i);
    h.ms = 250;
    BYTE raw[EventDataHeader::kBytes];
    h.Write(raw);
    out.insert(out.end(), raw, raw + sizeof raw);
    out.insert(out.end(), texts[i].begin(), texts[i].end());
  }
  return out;
}

}  // namespace

TEST(SearchCoreTransaction, EventsAreReadableWithinTheirBlock) {
  // The empty middle event is a header alone, so the third header follows it directly.
  std::vector<char> data = events({"COFFEE 2.50", "", "TOTAL 2.50"});
  Transaction t;
  t.setTransaction(1, 1000, 0x10007, 0, 0, 3, data.data(), data.size());
  ASSERT_EQ(t.m_nEventCount, 3);
  EXPECT_EQ(std::string(t.eventData(0), t.eventDataHeader(0)->length), "COFFEE 2.50");
  EXPECT_EQ(t.eventDataHeader(1)->length, 0u);
  EXPECT_EQ(std::string(t.eventData(2), t.eventDataHeader(2)->length), "TOTAL 2.50");
  EXPECT_EQ(t.eventDataHeader(3), nullptr);
  EXPECT_EQ(t.eventData(-1), nullptr);
  // The key passed in was 0x10007; 7 is its low 16 bits.
  EXPECT_EQ(t.key(), 7);
  // The time of the last event: the helper numbers them from 1000, so the third has 1002.
  EXPECT_EQ(t.m_secondStamp.seconds, 1002);

  // The transaction keeps its own copy: the block may be reused at once.
  std::fill(data.begin(), data.end(), 'X');
  EXPECT_EQ(std::string(t.eventData(0), t.eventDataHeader(0)->length), "COFFEE 2.50");

  // A copy made the program's way (header words and events()) reads the same
  // events, also into itself.
  Transaction copy;
  const TransactionHeader& h = t.header();
  copy.setHeader(&h);
  // No block size is given here, so the event count alone bounds what is read.
  copy.setTransaction(h.present, h.time, h.key, h.word4, h.word5, h.eventCount, t.events());
  ASSERT_EQ(copy.m_nEventCount, 3);
  EXPECT_EQ(std::string(copy.eventData(2), copy.eventDataHeader(2)->length), "TOTAL 2.50");
  // The source is the object's own storage, so the events must survive being replaced by
  // themselves.
  copy.setTransaction(1, copy.time(), 0, 0, 0, 3, copy.events());
  EXPECT_EQ(std::string(copy.eventData(2), 10), "TOTAL 2.50");

  // Lengths that run past the block, and more events announced than stored:
  // word 6 then tells the events that are there, so copies stay inside them.
  std::vector<char> bad = events({"OK", "LONG"}, 4000);
  t.setTransaction(1, 1000, 0, 0, 0, 2, bad.data(), bad.size());
  // The second event claims more than the block holds, so only "OK" counts.
  EXPECT_EQ(t.m_nEventCount, 1);
  EXPECT_EQ(t.header().eventCount, 1);
  Transaction fromCut;
  fromCut.setTransaction(1, 1000, 0, 0, 0, t.header().eventCount, t.events());
  EXPECT_EQ(fromCut.m_nEventCount, 1);
  data = events({"COFFEE 2.50", "", "TOTAL 2.50"});
  // Nine events are announced but the block ends after three.
  t.setTransaction(1, 1000, 0, 0, 0, 9, data.data(), data.size());
  EXPECT_EQ(t.m_nEventCount, 3);
  t.setTransaction(1, 1000, 0, 0, 0, 1, data.data(), 5);  // not even one header
  EXPECT_EQ(t.m_nEventCount, 0);
  t.clear();
  EXPECT_EQ(t.m_nEventCount, 0);
  EXPECT_EQ(t.events(), nullptr);
}

TEST(SearchCoreTransaction, DisplayReadyFromItsTimeForAWhile) {
  Transaction t;
  EXPECT_EQ(t.isDisplayReady(1000), 0);  // empty
  t.setTransaction(1, 1000, 0, 0, 0, 0, nullptr);
  // The range includes its start and excludes its end: ready at 1000, no longer at 1000 +
  // kTransactionShowSeconds. No events are needed for it.
  struct Case {
    LONG frame;
    int ready;
  } cases[] = {{999, 0}, {1000, 1}, {1000 + kTransactionShowSeconds - 1, 1}, {1000 + kTransactionShowSeconds, 0}};
  for (const Case& c : cases) EXPECT_EQ(t.isDisplayReady(c.frame) != 0, c.ready != 0) << c.frame;
  t.setTransaction(0, 1000, 0, 0, 0, 0, nullptr);  // not present
  EXPECT_EQ(t.isDisplayReady(1000), 0);
}

TEST(SearchCoreTransaction, HeaderRoundTripsFieldByField) {
  TransactionHeader h;
  h.present = 1;
  // Four different bytes reveal the order: the lowest, 0x44, is stored first at offset 4 and 0x11
  // last at offset 7.
  h.time = 0x11223344;
  h.key = -2;
  h.eventCount = 5;
  h.reserved[3] = 0xA1B2C3D4u;
  BYTE raw[TransactionHeader::kBytes];
  h.Write(raw);
  EXPECT_EQ(raw[4], 0x44);
  EXPECT_EQ(raw[7], 0x11);
  // Six 4-byte words come before the reserved ones, so reserved[3] starts at 24 + 3 * 4 = 36.
  EXPECT_EQ(raw[36], 0xD4);
  const TransactionHeader back = TransactionHeader::Read(raw);
  EXPECT_EQ(back.time, h.time);
  EXPECT_EQ(back.key, -2);
  EXPECT_EQ(back.eventCount, 5);
  EXPECT_EQ(back.reserved[3], 0xA1B2C3D4u);
}

}  // namespace companions_test
