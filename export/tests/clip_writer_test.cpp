// The clip writer: the conversion of the core's items into clip records, the
// two passes into a real clip file read back by the read-only clip open,
// text-in events, the free-space rule, the pre-allocation's failures and the
// aborts that must leave no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "export/SaveReelbox.h"
#include "desk_program.h"
#include "export_support.h"
#include "kill_runs.h"
#include "WholeFile.h"
#include "md5.h"
#include "searchcore/store/h264_encoder.h"
#include "orno/bank_pool.h"
#include "orno/clip_open.h"
#include "orno/file_pool.h"
#include "orno/globals.h"
#include "orno/date_time.h"
#include "screen_shot.h"
#include "searchcore/IRegistry.h"
#include "test_home.h"
#include "win32/machine.h"
#include "win32/user.h"

namespace clip_writer_test {

namespace w32 = vistrel::win32;
using exporttest::host;
using exporttest::readHost;
using exporttest::setBurnerPath;

namespace {

// Base time of the test clips: items are placed at whole seconds after it, and prepare() ends the
// range 600 seconds later.
constexpr std::int32_t kNoon = 1714557600;  // 2024-05-01 10:00 UTC

// One item as the core holds it: the record and its payload.
struct Item {
  // payload.data points into this object's own bytes. A moved Item stays valid because the
  // vector's heap buffer moves with it, but a copied one would still point at the source's buffer.
  IInxData frame;
  std::vector<BYTE> bytes;
  ISearchCore::ClipPayload payload;

  // Sizes are read from the member bytes, since data has already been moved from. The record and
  // the payload must agree on the size. The default size code 99 goes with 640 x 480 for pictures
  // that carry no size of their own.
  Item(int kind, int camera, std::vector<BYTE> data, std::int32_t time = kNoon, int sizeCode = 99)
      : bytes(std::move(data)) {
    frame.time = time;
    frame.kindByte = static_cast<std::uint8_t>(kind);
    frame.sizeCode = static_cast<std::uint8_t>(sizeCode);
    frame.SetCamera(camera);
    frame.SetPayloadSize(static_cast<std::uint32_t>(bytes.size()));
    payload.data = bytes.data();
    payload.size = static_cast<DWORD>(bytes.size());
    std::snprintf(payload.cameraTitle, sizeof payload.cameraTitle, "Cam %d", camera);
  }
};

// Stores the low byte first, so 0x1D15 becomes 15 1D. Neither helper grows the vector, so the
// caller must have sized it past at + 1, or at + 3 for put32.
void put16(std::vector<BYTE>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
void put32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A tagged block: the 16-byte head, `extension` bytes, then `body` bytes.
std::vector<BYTE> tagged(std::uint16_t extension, std::size_t body, BYTE fill = 0x11) {
  // The extension length stands in the head at offset 4, so the body begins at 16 + extension. The
  // fill byte covers the extension too until a caller overwrites it.
  std::vector<BYTE> b(16 + extension + body, fill);
  put16(b, 0, 0x1D15);
  put16(b, 2, 0xFFFF);
  put16(b, 4, extension);
  put16(b, 6, 0);
  std::memcpy(b.data() + 8, "PEMB", 4);
  put16(b, 12, 0);
  put16(b, 14, 0);
  return b;
}
std::vector<BYTE> picture(std::uint32_t w, std::uint32_t h, std::size_t body = 900) {
  // The 8-byte extension holds width and height, and the picture data starts at offset 24. With
  // the default body the block is 16 + 8 + 900 = 924 bytes, the size the conversion test expects.
  auto b = tagged(8, body, 0x5A);
  put32(b, 16, w);
  put32(b, 20, h);
  return b;
}
std::vector<BYTE> audio() {
  auto b = tagged(0, 8000);
  // The samples count up, wrapping at 256, so a changed byte order shows up. A constant fill would
  // look the same after the writer has reversed each word.
  for (std::size_t i = 0; i < 8000; ++i) b[16 + i] = static_cast<BYTE>(i);
  return b;
}

// Fixture for a writer working on real files of the test's own drives. The writer is a member, so
// its constructor runs before SetUp has created the pools. TearDown has to take things down in the
// opposite order to their use.
class ClipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Orno::g_filePool = new Orno::FilePool;
    Orno::g_bankPool = new Orno::BankPool;
    w32::clearMessageBoxes();
  }
  void TearDown() override {
    // The writer goes first, so its destructor still finds both pools. Leaving it to the fixture's
    // own destruction would run it after the globals have been deleted and set to null.
    writer.reset();
    delete Orno::g_bankPool;
    Orno::g_bankPool = nullptr;
    delete Orno::g_filePool;
    Orno::g_filePool = nullptr;
    w32::setMessageBoxScript(nullptr);
    ::unsetenv("VISTREL_DRIVE_D");
    // Comes after the drive variable is removed, in the same order as the tests that change a
    // drive: first the environment, then the reset.
    w32::resetMachine();
  }

  // A player program of `size` bytes beside the test.
  std::string makePlayer(std::size_t size) {
    const std::string path = "C:\\player.bin";
    player.resize(size);
    // Since 7 is odd, the pattern 3, 10, 17, ... runs through all 256 byte values before it
    // repeats. The bytes stay in player so that a test can compare them with the head of the
    // finished clip.
    for (std::size_t i = 0; i < size; ++i) player[i] = static_cast<BYTE>(i * 7 + 3);
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    ::WriteFile(f, player.data(), static_cast<DWORD>(size), &done, nullptr);
    ::CloseHandle(f);
    return path;
  }

  // A writer set for a clip of cameras 0 and 2 into `file`.
  void prepare(const char* file) {
    // Can be called again on the same writer to aim it at another file. The player size set here
    // must match the length of the file that makePlayer writes, 3000 bytes.
    writer->m_strFileName = file;
    writer->m_strPlayerPath = makePlayer(3000).c_str();
    writer->m_nPlayerSize = 3000;
    writer->m_tBegin = kNoon;
    writer->m_tEnd = kNoon + 600;
    writer->SetPassword(true, "secret");
    writer->SetCameraTitle(0, "Front door");
    writer->SetCameraTitle(2, "Till");
  }

  // Both passes over `items` (the same calls each time, as the driver
  // makes them); the pre-allocation is awaited.
  bool runPasses(std::vector<Item>& items, Transaction* text = nullptr) {
    // Drives a whole copy: a measuring pass that yields the size, the filling of the file in the
    // background, then a writing pass over the same input. The file is laid out from the first
    // pass, so both passes must see identical items in identical order. The first step that
    // reports failure ends the run with false, without an Abort, so cleaning up is left to the
    // caller.
    if (!writer->Begin()) return false;
    for (Item& i : items)
      if (!writer->WriteFrame(i.frame, i.payload, false)) return false;
    // The 2 is a camera index. It comes back from the clip as the mask 1 << 2 = 4, whichever
    // cameras the pictures belong to.
    if (text) writer->WriteTransaction(*text, 2);
    measured = writer->FinishMeasuring();
    writer->StartPreallocate();
    // Waits at most 20 seconds for the preallocation. The header must not be written before the
    // file has its full size.
    if (!writer->WaitForPreallocation(20000)) return false;
    if (!writer->WriteClipHeader()) return false;
    for (Item& i : items)
      if (!writer->WriteFrame(i.frame, i.payload, false)) return false;
    if (text) writer->WriteTransaction(*text, 2);
    writer->WriteEventData();
    // The player program goes in last although it sits at the head of the file. A copy cut off
    // earlier therefore has no program at its start, and the reader reports it as unfinished.
    writer->CopyPlayerProgram();
    writer->Finish();
    return true;
  }

  std::unique_ptr<CSaveReelbox> writer = std::make_unique<CSaveReelbox>();
  std::vector<BYTE> player;
  // The size FinishMeasuring returned. The finished file must be this value rounded up to a
  // multiple of 65536.
  std::uint64_t measured = 0;
};

// Builds the packed form setTransaction takes: for each event a header, then its text without a
// terminator, back to back. The header's length is thus the one thing that separates a text from
// the next header. All events share ms and differ only in their own time.
Transaction transactionOf(const std::vector<std::pair<std::string, std::int32_t>>& events, std::int32_t time,
                          LONG ms) {
  std::vector<char> bytes;
  for (const auto& [text, at] : events) {
    BYTE head[EventDataHeader::kBytes];
    EventDataHeader h;
    h.length = static_cast<DWORD>(text.size());
    h.time = at;
    h.ms = static_cast<DWORD>(ms);
    h.Write(head);
    bytes.insert(bytes.end(), head, head + sizeof head);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  Transaction t;
  t.setTransaction(1, time, ms, 0, 0, static_cast<int>(events.size()), bytes.data(), bytes.size());
  return t;
}

}  // namespace

// The set does not coincide with the pictures stored as key pictures: kind 8 is in it, yet
// ConvertFrame stores it as a dependent picture, and 13 is a text frame.
TEST(ClipWriterKinds, KeyFrameKindsAreOneSevenEightAndThirteen) {
  for (int kind = -3; kind <= 20; ++kind)
    EXPECT_EQ(IsKeyFrameKind(kind), kind == 1 || kind == 7 || kind == 8 || kind == 13) << kind;
}

// The kind numbers in a clip record differ from the core's: 0 is a key picture, 1 a dependent one,
// 2 an audio or text block. Pictures carry their camera in camera and 0xFF in textCamera, while
// blocks have camera 0 and name theirs in textCamera.
TEST_F(ClipWriterTest, FramesConvertByKind) {
  struct Case {
    const char* name;
    Item item;
    bool usable;
    int kind, camera, blockCamera;
    std::uint32_t size;
    int width, height;
  };
  // Sizes worked out: a 23-byte text frame loses its 3 leading bytes and gains a 40-byte head, 23
  // - 3 + 40 = 60. Tagged audio needs all 8000 sample bytes after its 16-byte head, 8016 in total,
  // so 7999 are refused. Untagged audio is cut to 3006 bytes, or refused if shorter. A kind 14
  // picture takes its dimensions from the size code even when its data begins with a tagged head.
  Case cases[] = {
      {"tagged key picture, size from its head", Item(1, 3, picture(1280, 720)), true, 0, 3, 0xFF, 924, 1280, 720},
      {"tagged dependent picture", Item(8, 3, picture(1280, 720)), true, 1, 3, 0xFF, 924, 1280, 720},
      {"untagged picture of code 99", Item(7, 4, std::vector<BYTE>(500, 1)), true, 0, 4, 0xFF, 500, 640, 480},
      {"field picture never tagged", Item(14, 5, picture(1280, 720), kNoon, 99), true, 0, 5, 0xFF, 924, 640, 480},
      {"table size", Item(15, 5, std::vector<BYTE>(50, 1), kNoon, 15), true, 1, 5, 0xFF, 50, 352, 288},
      {"untagged audio is 3006 bytes", Item(11, 2, std::vector<BYTE>(4000, 9)), true, 2, 0, 2, 3006, 0, 0},
      {"audio shorter than 3006 bytes", Item(11, 2, std::vector<BYTE>(100, 9)), false, 0, 0, 0, 0, 0, 0},
      {"tagged audio keeps its size", Item(11, 2, audio()), true, 2, 0, 2, 8016, 0, 0},
      {"tagged audio without its samples", Item(11, 2, tagged(0, 7999)), false, 0, 0, 0, 0, 0, 0},
      {"text frame", Item(13, 6, std::vector<BYTE>(23, 'x')), true, 2, 0, 6, 60, 0, 0},
      {"text frame too short", Item(13, 6, std::vector<BYTE>(2, 'x')), false, 0, 0, 0, 0, 0, 0},
      {"text frame too long", Item(13, 6, std::vector<BYTE>(8019, 'x')), false, 0, 0, 0, 0, 0, 0},
      {"kind 0", Item(0, 1, std::vector<BYTE>(50, 1)), false, 0, 0, 0, 0, 0, 0},
      {"kind 12", Item(12, 1, std::vector<BYTE>(50, 1)), false, 0, 0, 0, 0, 0, 0},
  };
  for (Case& c : cases) {
    Orno::FrameRecord r;
    r.clear();
    ASSERT_EQ(writer->ConvertFrame(c.item.frame, c.item.payload, r), c.usable) << c.name;
    // For a refused item nothing but the return value is checked. The zeros in those rows are
    // placeholders and make no promise about what the record then holds.
    if (!c.usable) continue;
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.camera, c.camera) << c.name;
    EXPECT_EQ(r.textCamera, c.blockCamera) << c.name;
    EXPECT_EQ(r.payloadSize, c.size) << c.name;
    EXPECT_EQ(r.width, c.width) << c.name;
    EXPECT_EQ(r.height, c.height) << c.name;
    // 0x11 marks an ordinary record; an event would give 0x12.
    EXPECT_EQ(r.flags, 0x11) << c.name;
    EXPECT_TRUE(r.key.isValid()) << c.name;
    EXPECT_STREQ(r.title, (std::string("Cam ") + std::to_string(c.item.frame.GetCamID())).c_str()) << c.name;
  }
}

// Within each 4-byte word the samples are stored back to front: 0, 1, 2, 3 at offset 16 become 3,
// 2, 1, 0. The 16-byte head keeps its order.
TEST_F(ClipWriterTest, AudioSamplesAreReversedPerWordAndTextBlocksCarryTheirHeader) {
  Item sound(11, 2, audio());
  Orno::FrameRecord r;
  r.clear();
  ASSERT_TRUE(writer->ConvertFrame(sound.frame, sound.payload, r));
  EXPECT_EQ(std::memcmp(r.payload, sound.bytes.data(), 16), 0);
  for (std::size_t w = 0; w < 2000; ++w)
    for (int b = 0; b < 4; ++b) ASSERT_EQ(r.payload[16 + 4 * w + b], sound.bytes[16 + 4 * w + 3 - b]) << w;
  // The reversal must happen in a buffer of the writer's own. The same item is converted once in
  // each pass, and reversing it in place would restore the original order the second time.
  EXPECT_EQ(sound.bytes[16], 0) << "the core's buffer is not touched";

  // The first three bytes are a prefix and move into the block's extension, rotated: a, b, c are
  // found as b, c, a at offsets 24 to 26. The text proper begins at the fourth byte.
  std::vector<BYTE> text = {'a', 'b', 'c', 'H', 'i', '!'};
  Item line(13, 1, text);
  r.clear();
  ASSERT_TRUE(writer->ConvertFrame(line.frame, line.payload, r));
  // 16 bytes of head, 24 of extension and the 3 characters of "Hi!" make 43, so the text starts at
  // offset 40.
  ASSERT_EQ(r.payloadSize, 43u);
  const BYTE head[] = {0x15, 0x1D, 0xFF, 0xFF, 24, 0, 0, 1, 'P', 'E', 'M', 'B'};
  EXPECT_EQ(std::memcmp(r.payload, head, sizeof head), 0);
  EXPECT_EQ(r.payload[24], 'b');
  EXPECT_EQ(r.payload[25], 'c');
  EXPECT_EQ(r.payload[26], 'a');
  EXPECT_EQ(std::memcmp(r.payload + 40, "Hi!", 3), 0);
}

// ConvertFrame also works outside a pass, and its count of key pictures lasts from one call to the
// next. The order of the conversions in this test therefore matters: the dependent picture has to
// come before the first key picture.
TEST_F(ClipWriterTest, KeyPictureIndexesCountPerCameraAndEventsMarkTheFlags) {
  Item dep(8, 1, std::vector<BYTE>(10, 1));
  Item key(1, 1, std::vector<BYTE>(10, 1));
  Item block(11, 1, std::vector<BYTE>(3006, 1));
  Orno::FrameRecord r;
  r.clear();
  ASSERT_TRUE(writer->ConvertFrame(dep.frame, dep.payload, r));
  EXPECT_EQ(r.frameNumber, 0xFFFFFFFFu) << "before any key picture";
  r.clear();
  ASSERT_TRUE(writer->ConvertFrame(block.frame, block.payload, r));
  // An audio block has index 0 even while no key picture has been seen, where a picture gets
  // 0xFFFFFFFF.
  EXPECT_EQ(r.frameNumber, 0u);
  for (std::uint32_t n = 0; n < 3; ++n) {
    r.clear();
    ASSERT_TRUE(writer->ConvertFrame(key.frame, key.payload, r));
    EXPECT_EQ(r.frameNumber, n);
  }
  // Each pair is sufficient by itself: bit 29 of the flags, bit 24 together with 23 or 22, or one
  // of the two top bits of the kind byte. Those two bits must not disturb the kind, so the item
  // still converts as kind 8.
  const std::pair<std::uint32_t, std::uint8_t> marks[] = {
      {1u << 29, 0}, {(1u << 24) | (1u << 23), 0}, {(1u << 24) | (1u << 22), 0}, {0, 0x40}, {0, 0x80}};
  for (const auto& [flags, kindBits] : marks) {
    // A fresh item for each mark, because the bits are OR-ed in and would otherwise pile up,
    // letting an earlier mark hide a later one that has no effect.
    Item e(8, 1, std::vector<BYTE>(10, 1));
    e.frame.flags |= flags;
    e.frame.kindByte |= kindBits;
    r.clear();
    ASSERT_TRUE(writer->ConvertFrame(e.frame, e.payload, r));
    EXPECT_EQ(r.flags, 0x12) << flags << " " << int(kindBits);
  }
  Item plain(8, 1, std::vector<BYTE>(10, 1));
  plain.frame.flags |= 1u << 24;
  r.clear();
  ASSERT_TRUE(writer->ConvertFrame(plain.frame, plain.payload, r));
  EXPECT_EQ(r.flags, 0x11) << "bit 24 alone is no event";
}

// Before Begin both write calls must refuse and leave the counters and the text-in mask untouched,
// so a late item cannot leak into the next copy's figures.
TEST_F(ClipWriterTest, NothingIsWrittenOutsideAPass) {
  Item key(1, 1, std::vector<BYTE>(10, 1));
  EXPECT_FALSE(writer->WriteFrame(key.frame, key.payload, false));
  Transaction t = transactionOf({{"A", kNoon}}, kNoon, 0);
  EXPECT_FALSE(writer->WriteTransaction(t, 1));
  EXPECT_EQ(writer->m_nVideoFrames, 0u);
  EXPECT_EQ(writer->m_dwTextInCameraMask, 0u);
}

// With the password off the given text is ignored: "secret" then yields the digest of no text at
// all, and set is 0.
TEST_F(ClipWriterTest, PasswordDigestIsTheMd5OfTheTextOrOfNothing) {
  struct Case {
    bool on;
    const char* text;
    const char* md5;
  } cases[] = {
      {true, "secret", "5eb65d433a752f20d1da4eb86c784c8a"},
      {false, "secret", "d47674ac2c7e54972b55dccb0338e717"},
      {true, "", "d47674ac2c7e54972b55dccb0338e717"},
  };
  for (const Case& c : cases) {
    writer->SetPassword(c.on, c.text);
    char hex[33] = {};
    // Each call writes two digits and a terminator that the next call overwrites, so 16 bytes need
    // 32 + 1 characters.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", writer->m_storage.password.digest[i]);
    EXPECT_STREQ(hex, c.md5) << c.text << c.on;
    EXPECT_EQ(writer->m_storage.password.set, c.on ? 1 : 0);
  }
}

TEST_F(ClipWriterTest, UsableSpaceKeepsTheSystemDriveReserve) {
  const std::string folder = host("C:\\");
  // 3 GiB is 3221225472 bytes. Less the reserve of 2252341248 and one more byte, 968884223 remain.
  const std::int32_t reserveLeft = static_cast<std::int32_t>((3ull << 30) - 0x86400000ull - 1);
  // On C: 2 GiB lies below the reserve, so nothing is usable. With burning on, the reserve is not
  // taken: 3 << 29 = 1610612736 bytes count in full, although that is less than the reserve.
  // Results too large for a signed 32-bit value stop at 0x7FFFFFFF, as with 10 GiB on either
  // drive.
  struct Case {
    const char* file;
    unsigned long long free;
    bool burn;
    std::int32_t usable;
  } cases[] = {
      {"C:\\c.exe", 2ull << 30, false, 0},
      {"C:\\c.exe", 3ull << 30, false, reserveLeft},
      {"c:\\c.exe", 3ull << 30, false, reserveLeft},
      {"C:\\c.exe", 3ull << 29, true, static_cast<std::int32_t>(3ull << 29)},
      {"C:\\c.exe", 10ull << 30, false, 0x7FFFFFFF},
      {"E:\\c.exe", 10ull << 30, false, 0x7FFFFFFF},
  };
  for (const Case& c : cases) {
    // The drive letter is upper-cased for the variable's name, so the "c:" row sets the same
    // variable as "C:". That row checks that the writer recognises the system drive in either
    // case.
    const std::string var = std::string("VISTREL_DRIVE_") + static_cast<char>(std::toupper(c.file[0]));
    ::setenv(var.c_str(), (folder + ", fixed, free=" + std::to_string(c.free)).c_str(), 1);
    w32::resetMachine();
    writer->m_strFileName = c.file;
    writer->m_bBurn = c.burn;
    EXPECT_EQ(writer->GetUsableSpace(), c.usable) << c.file << " " << c.free << " " << c.burn;
    ::unsetenv(var.c_str());
  }
  w32::resetMachine();
}

TEST_F(ClipWriterTest, BothPassesMakeAClipThatReadsBackAsWritten) {
  std::vector<Item> items;
  for (int s = 0; s < 20; ++s) {
    // Twenty seconds of two cameras, with key pictures at seconds 0, 5, 10 and 15. The body length
    // grows with s, so a picture stored under another one's size would be noticed.
    items.emplace_back(s % 5 == 0 ? 1 : 8, 0, picture(704, 480, 700 + s), kNoon + s);
    items.emplace_back(s % 5 == 0 ? 1 : 8, 2, picture(352, 240, 300 + s), kNoon + s);
    if (s % 2 == 0) items.emplace_back(11, 0, audio(), kNoon + s);
  }
  // WriteFrame has to return true for a kind it skips, since runPasses would otherwise stop. The
  // picture count of 40 below shows that the item left no record.
  items.emplace_back(4, 0, std::vector<BYTE>(10, 1), kNoon + 3);  // skipped kind
  CSaveReelboxDlg dialog;
  // The selected cameras decide how often sound is stored: each audio block is written once for
  // every one of them, so the writer needs this dialog during both passes.
  dialog.m_nSelectedCount = 2;
  dialog.m_nSelectedCameras[0] = 0;
  dialog.m_nSelectedCameras[1] = 2;
  dialog.m_bCameraSelected[0] = dialog.m_bCameraSelected[2] = true;
  dialog.m_bRunning = true;
  writer->SetDialog(&dialog, nullptr);
  prepare("C:\\clip.exe");
  Transaction text = transactionOf({{"ITEM 1", kNoon + 4}, {"TOTAL", kNoon + 4}}, kNoon + 4, 250);
  ASSERT_TRUE(runPasses(items, &text));
  // The dialog is local to the test, while the writer lives until TearDown. The link must be cut
  // before the dialog goes out of scope.
  writer->SetDialog(nullptr, nullptr);

  const auto bytes = readHost(host("C:\\clip.exe"));
  ASSERT_EQ(bytes.size() % 65536, 0u);
  EXPECT_EQ(bytes.size(), Orno::ClipCopyFileSizes::roundUp(measured, 65536));
  EXPECT_TRUE(std::equal(player.begin(), player.end(), bytes.begin())) << "the player program leads the file";

  Orno::ClipFileReader reader;
  ASSERT_EQ(reader.open("C:\\clip.exe"), Orno::ClipFileReader::Status::ok);
  // The part for the player is a whole 1048576 bytes, although the program itself has only 3000.
  EXPECT_EQ(reader.sizes.size(Orno::ClipCopyFileSizes::executable), 1048576u);
  EXPECT_EQ(reader.info.version, 110);
  // Bits 0 and 2, for cameras 0 and 2.
  EXPECT_EQ(reader.header.cameraMask, 0x5u);
  EXPECT_STREQ(reader.header.titles[2], "Till");
  EXPECT_EQ(std::memcmp(reader.header.userId, "No_Login\0\0\0\0\0\0\0\0", 16), 0);
  EXPECT_EQ(reader.password.set, 1);
  EXPECT_EQ(std::memcmp(reader.password.digest, writer->m_storage.password.digest, 16), 0);

  std::vector<Orno::FrameRecord> frames;
  std::vector<std::vector<std::uint8_t>> payloads;
  ASSERT_TRUE(reader.readFrames(frames, payloads));
  // Pictures as given; each audio block once per selected camera seen.
  std::size_t pictures = 0, blocks = 0;
  // 20 seconds of two pictures make 40. Sound comes at the ten even seconds and is stored for both
  // cameras, which makes 20 blocks.
  for (const auto& f : frames) (f.kind == 2 ? blocks : pictures)++;
  EXPECT_EQ(pictures, 40u);
  EXPECT_EQ(blocks, 20u);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].kind, 0);
  EXPECT_EQ(frames[0].width, 704);
  EXPECT_EQ(std::memcmp(payloads[0].data(), items[0].bytes.data(), items[0].bytes.size()), 0);
  // The first second gives picture 0, picture 2, then the sound twice. Records 2 and 3 are the
  // same audio block, once for camera 0 and once for camera 2.
  EXPECT_EQ(frames[2].kind, 2);
  EXPECT_EQ(frames[2].textCamera, 0);
  EXPECT_EQ(frames[3].textCamera, 2);

  std::vector<Orno::TextInRecord> lines;
  std::vector<std::string> texts;
  ASSERT_TRUE(reader.readTextIns(lines, texts));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].linePosition, 0);
  EXPECT_EQ(lines[1].linePosition, 2);
  // Both events were given the same second and the same 250 ms. The writer moves the second line
  // on by one millisecond, which keeps the two keys distinct and in order.
  EXPECT_EQ(lines[1].key.fineTime, lines[0].key.fineTime + 1) << "one millisecond apart";
  EXPECT_EQ(texts[0], "ITEM 1") << "every character of the line, no terminator stored";
  EXPECT_EQ(texts[1], "TOTAL");
  EXPECT_EQ(lines[0].cameraMask, 0x4u);
}

// Runs in the measuring pass alone, so only the byte counts are examined and no file is made.
TEST_F(ClipWriterTest, EventTextsAreBoundedAndTerminated) {
  prepare("C:\\t.exe");
  ASSERT_TRUE(writer->Begin());
  Transaction t = transactionOf({{std::string(1500, 'q'), kNoon}, {"", kNoon}, {"AB", kNoon}}, kNoon, 5);
  ASSERT_TRUE(writer->WriteTransaction(t, 1));
  // Read after WriteTransaction and before WriteEventData, so that the difference is what
  // WriteEventData adds.
  const std::uint64_t before = writer->m_writer.sizes.word(Orno::ClipCopyFileSizes::textInDataBytes);
  writer->WriteEventData();
  const std::uint64_t after = writer->m_writer.sizes.word(Orno::ClipCopyFileSizes::textInDataBytes);
  // The 1500 characters are cut to 1023, and each line costs 32 bytes on top of its text, even an
  // empty one: 1055 + 32 + 34 = 1121.
  EXPECT_EQ(after - before, (1023u + 32) + (0 + 32) + (2 + 32));
  // WriteEventData clears the mask, so the cameras of one transaction do not carry over into the
  // next.
  EXPECT_EQ(writer->m_dwTextInCameraMask, 0u);
  writer->Abort();
}

// One writer goes through a finished copy and three aborted ones in turn, so this also checks that
// each ending leaves it fit for another Begin.
TEST_F(ClipWriterTest, AbortsLeaveNoFileAndFinishKeepsIt) {
  std::vector<Item> items;
  for (int s = 0; s < 5; ++s) items.emplace_back(1, 0, picture(704, 480), kNoon + s);
  prepare("C:\\kept.exe");
  ASSERT_TRUE(runPasses(items));
  EXPECT_TRUE(exporttest::existsWin("C:\\kept.exe"));

  // Measuring: nothing to delete (an existing file of that name stays).
  prepare("C:\\kept.exe");
  ASSERT_TRUE(writer->Begin());
  writer->Abort();
  EXPECT_TRUE(exporttest::existsWin("C:\\kept.exe"));

  // Writing: the partial clip goes.
  prepare("C:\\partial.exe");
  ASSERT_TRUE(writer->Begin());
  for (Item& i : items) ASSERT_TRUE(writer->WriteFrame(i.frame, i.payload, true));
  writer->FinishMeasuring();
  writer->StartPreallocate();
  ASSERT_TRUE(writer->WaitForPreallocation(20000));
  ASSERT_TRUE(writer->WriteClipHeader());
  // Until Finish the data lies under wholefile::TempName of the clip's path. That is why the
  // checks after the abort look for both names.
  EXPECT_FALSE(exporttest::existsWin("C:\\partial.exe")) << "the clip takes its name only when whole";
  writer->Abort();
  EXPECT_FALSE(exporttest::existsWin("C:\\partial.exe"));
  EXPECT_FALSE(exporttest::existsWin(wholefile::TempName("C:\\partial.exe")));
  EXPECT_FALSE(writer->m_storageSet.isOpen());

  // A failed set-up (the file vanished before the header): undone, no file.
  prepare("C:\\gone.exe");
  ASSERT_TRUE(writer->Begin());
  writer->FinishMeasuring();
  writer->StartPreallocate();
  ASSERT_TRUE(writer->WaitForPreallocation(20000));
  ::DeleteFileA(wholefile::TempName("C:\\gone.exe").c_str());
  // With its temporary file gone the header cannot be written. Abort must still cope with the
  // half-made set-up and leave the storage set closed and the storage detached.
  EXPECT_FALSE(writer->WriteClipHeader());
  writer->Abort();
  EXPECT_FALSE(exporttest::existsWin("C:\\gone.exe"));
  EXPECT_FALSE(writer->m_storageSet.isOpen());
  EXPECT_FALSE(writer->m_storage.attached);
}

TEST_F(ClipWriterTest, PreallocationFailuresAreShownAndEndTheCopy) {
  // A drive without its folder is not ready: Retry/Cancel, then 10004.
  ::setenv("VISTREL_DRIVE_D", (host("C:\\") + "/no-such-folder, removable").c_str(), 1);
  w32::resetMachine();
  // Collects the boxes in the order shown, since the test checks the sequence as well as the
  // texts.
  std::vector<w32::MessageBoxRecord> seen;
  w32::setMessageBoxScript([&](const w32::MessageBoxRecord& r) {
    seen.push_back(r);
    // The low four bits of the type select the buttons. Retry/Cancel gets Cancel, because
    // answering Retry for a drive that stays missing would bring the question up again; other
    // boxes get OK.
    return (r.type & 0xF) == MB_RETRYCANCEL ? IDCANCEL : IDOK;
  });
  CSaveReelboxDlg dialog;
  dialog.m_bRunning = true;
  writer->SetDialog(&dialog, nullptr);
  prepare("D:\\clip.exe");
  writer->m_bBurn = true;  // the removable drive's free space does not matter here
  // Takes ready-made part sizes in place of a measuring pass, so StartPreallocate can run without
  // Begin or any items.
  writer->m_clipSizes.assign(*Orno::clipCopySizePreset());
  writer->StartPreallocate();
  ASSERT_TRUE(writer->WaitForPreallocation(20000));
  ASSERT_EQ(seen.size(), 2u);
  CString notReady, cancelled;
  notReady.LoadString(10011);
  cancelled.LoadString(10004);
  // The order is the refusal by the drive first, then the notice that the copy was cancelled.
  EXPECT_EQ(seen[0].text, std::string(notReady));
  EXPECT_EQ(seen[1].text, std::string(cancelled));

  // The medium goes away while the file is being filled: the failed write
  // is shown, and the cancel that follows leaves no file.
  std::system(("mkdir -p '" + host("C:\\") + "/card'").c_str());
  ::setenv("VISTREL_DRIVE_D", (host("C:\\") + "/card, fixed, goneat=300000").c_str(), 1);
  w32::resetMachine();
  seen.clear();
  dialog.m_bRunning = true;  // the cancelled copy set the dialog idle
  writer->StartPreallocate();
  ASSERT_TRUE(writer->WaitForPreallocation(20000));
  ASSERT_EQ(seen.size(), 1u);
  CString failed;
  failed.LoadString(10009);
  EXPECT_EQ(seen[0].text, std::string(failed));
  EXPECT_FALSE(exporttest::existsWin("D:\\clip.exe")) << "a clip takes its name only when whole";
  // A failed fill leaves the temporary file where it is, and the Abort that follows is what
  // removes it. The clip's own name never appears.
  EXPECT_TRUE(exporttest::existsWin(wholefile::TempName("D:\\clip.exe")));
  writer->Abort();
  EXPECT_FALSE(exporttest::existsWin(wholefile::TempName("D:\\clip.exe")));
  writer->SetDialog(nullptr, nullptr);
}

// ---- the player program ---------------------------------------------------------

namespace {

std::string md5Hex(const void* data, std::size_t n) {
  unsigned char d[16];
  MD5Digest(data, static_cast<unsigned int>(n), d);
  char out[33];
  for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", d[i]);
  return out;
}

// The exit code is -1 if the program could not be started or did not exit by itself, which matches
// none of the codes 0, 2 and 3 the tests expect.
struct ProgramRun {
  int code;
  std::string out;
};
// Runs a program with `input` on its standard input.
ProgramRun runWith(const std::string& command, const std::string& input) {
  // Input comes from a file, so the program sees end of input after the given text instead of
  // waiting for more. Standard error is dropped, and out holds standard output alone.
  const std::string in = host("C:\\") + "/stdin.txt";
  std::FILE* f = std::fopen(in.c_str(), "wb");
  std::fwrite(input.data(), 1, input.size(), f);
  std::fclose(f);
  std::FILE* p = ::popen((command + " < '" + in + "' 2>/dev/null").c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? ::pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string playerPath() { return std::string(VISTREL_BIN_DIR) + "/Reelbox.exe"; }

std::string readText(const std::string& hostPath) {
  const auto bytes = readHost(hostPath);
  return std::string(bytes.begin(), bytes.end());
}

// True when `text`, drawn white on black in the default dialog font as the
// player labels its tiles, appears whole somewhere in the screenshot.
bool shotShowsLabel(const vistrel::test::Shot& shot, const std::string& text) {
  // Draws the text into a memory bitmap of exactly its own size, then looks for that block of
  // pixels at each position of the screenshot. It needs an exact match, so font, colours and
  // background must be those of the player's labels.
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  // A negative height makes the bitmap top-down, so row j of the label compares with row j of the
  // screenshot. At 32 bits a pixel the rows have no padding and can be copied in one piece.
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  ::SetBkMode(dc, OPAQUE);
  ::SetBkColor(dc, RGB(0, 0, 0));
  ::SetTextColor(dc, RGB(255, 255, 255));
  ::TextOutA(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  std::vector<std::uint32_t> label(static_cast<std::size_t>(size.cx) * size.cy);
  std::memcpy(label.data(), bits, label.size() * 4);
  ::SelectObject(dc, old);
  ::SelectObject(dc, font);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  // Checked after the GDI objects are released, so that this return leaks nothing. A label without
  // any pixels would otherwise match at the first position.
  if (size.cx <= 0 || size.cy <= 0) return false;
  for (int y = 0; y + size.cy <= shot.height; ++y)
    for (int x = 0; x + size.cx <= shot.width; ++x) {
      // The inner loops stop at the first differing pixel, which keeps the search over all
      // positions cheap.
      bool same = true;
      for (int j = 0; j < size.cy && same; ++j)
        for (int i = 0; i < size.cx && same; ++i)
          same = shot.at(x + i, y + j) == (label[static_cast<std::size_t>(j) * size.cx + i] & 0xFFFFFF);
      if (same) return true;
    }
  return false;
}

// A 64 x 48 picture of one colour as a tagged block, encoded as key or
// dependent picture.
class Encoder {
 public:
  Encoder() { encoder_ = searchcore::store::H264Encoder::Create(64, 48, 25, 3, &error_); }
  // Pictures must be asked for in clip order from a single Encoder, because a dependent picture
  // decodes only after those before it. The encoder decides which pictures are key, and the caller
  // must take the item's kind from that.
  std::vector<BYTE> next(BYTE y, bool& key) {
    // 64 x 48 luma bytes plus half as many for chroma, 3072 + 1536 = 4608. Chroma stays at the
    // neutral 128, so the pictures are plain greys.
    std::vector<std::uint8_t> i420(64 * 48 * 3 / 2, 128);
    std::fill(i420.begin(), i420.begin() + 64 * 48, y);
    std::vector<std::uint8_t> unit;
    encoder_->Encode(i420.data(), &unit, &key);
    auto b = tagged(8, unit.size());
    put32(b, 16, 64);
    // Offsets 16 and 20 are the extension with width and height; the encoded unit follows at 24.
    put32(b, 20, 48);
    std::copy(unit.begin(), unit.end(), b.begin() + 24);
    return b;
  }
  bool ok() const { return encoder_ != nullptr; }

 private:
  std::unique_ptr<searchcore::store::H264Encoder> encoder_;
  std::string error_;
};

}  // namespace

class ClipPlayerTest : public ClipWriterTest {
 protected:
  // A clip of six pictures of camera 1, six audio blocks and a text-in
  // transaction, the player program at its head.
  void makeClip(const char* file, bool password) {
    std::string playerWin;
    // The player's path is a host path, and the writer needs a Windows one. A failed ASSERT in
    // here leaves only makeClip, and the calling test goes on.
    ASSERT_TRUE(w32::toWindowsPath(playerPath(), playerWin));
    Encoder encoder;
    ASSERT_TRUE(encoder.ok());
    for (int s = 0; s < 6; ++s) {
      bool key = false;
      // Luma runs 40, 70, 100, 130, 160, 190, so neighbouring pictures differ clearly and the last
      // can be recognised by its brightness.
      auto bytes = encoder.next(static_cast<BYTE>(40 + 30 * s), key);
      items.emplace_back(key ? 1 : 8, 1, bytes, kNoon + s);
      items.emplace_back(11, 1, audio(), kNoon + s);  // three seconds of sound
    }
    dialog.m_nSelectedCount = 1;
    dialog.m_nSelectedCameras[0] = 1;
    dialog.m_bCameraSelected[1] = true;
    dialog.m_bRunning = true;
    writer->SetDialog(&dialog, nullptr);
    // prepare() names the 3000-byte dummy as the player, so the real program's path and size have
    // to be set after it. Its titles for cameras 0 and 2 stay set, although the clip plays camera
    // 1 alone.
    prepare(file);
    writer->m_strPlayerPath = playerWin.c_str();
    writer->m_nPlayerSize = static_cast<std::uint32_t>(readHost(playerPath()).size());
    writer->SetPassword(password, "Zebra 15 letters");
    writer->SetCameraTitle(1, "Back yard");
    Transaction text = transactionOf({{"PAID 4.20", kNoon + 2}}, kNoon + 2, 0);
    ASSERT_TRUE(runPasses(items, &text));
    writer->SetDialog(nullptr, nullptr);
  }

  std::vector<Item> items;
  CSaveReelboxDlg dialog;
};

TEST_F(ClipPlayerTest, TheClipListsItsOwnRecordsAsTheyWereGiven) {
  makeClip("C:\\own.exe", false);
  const auto bytes = readHost(host("C:\\own.exe"));
  const auto player = readHost(playerPath());
  ASSERT_TRUE(std::equal(player.begin(), player.end(), bytes.begin())) << "the clip starts with the player's bytes";
  // Run as the clip itself.
  const ProgramRun run = runWith("'" + host("C:\\own.exe") + "' --list", "");
  ASSERT_EQ(run.code, 0) << run.out;
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t nl = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, nl - at));
    at = nl + 1;
  }
  // Six pictures, six audio blocks and one text-in line make 13. The records are expected in the
  // order of items, with the text-in last.
  ASSERT_EQ(lines.size(), items.size() + 1);
  std::string previousPlanes;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    const bool sound = it.frame.Kind() == 11;
    std::string expect = sound ? "audio" : (it.frame.Kind() == 1 ? "key" : "dependent");
    // rfind with position 0 tests whether the line starts with the given text.
    EXPECT_EQ(lines[i].rfind(expect + " key=0.", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(" camera=1 "), std::string::npos) << lines[i];
    // The clip stores the samples reversed in each word, so this digest of the original bytes
    // matches only if the player turns them back.
    if (sound) {
      // The samples come back in the order the core gave them.
      EXPECT_NE(lines[i].find("pcm=" + md5Hex(it.bytes.data() + 16, 8000)), std::string::npos) << lines[i];
    } else {
      EXPECT_NE(lines[i].find("payload=" + md5Hex(it.bytes.data(), it.bytes.size())), std::string::npos) << lines[i];
      // Skips the 7 characters of "planes=" and takes the 32 hex digits of the digest. A '-' in
      // that place stands for a picture that did not decode.
      const std::size_t at = lines[i].find("planes=") + 7;
      const std::string planes = lines[i].substr(at, 32);
      EXPECT_NE(planes[0], '-') << "every picture decodes: " << lines[i];
      EXPECT_NE(planes, previousPlanes) << "each picture has its own colour";
      previousPlanes = planes;
    }
  }
  EXPECT_EQ(lines.back().rfind("textin key=0.", 0), 0u);
  // camera= shows a mask here: runPasses gives the transaction camera index 2, hence 4, and not
  // the pictures' camera 1.
  EXPECT_NE(lines.back().find("camera=4 payload=" + md5Hex("PAID 4.20", 9) + " "), std::string::npos)
      << "the line whole: " << lines.back();
}

// The listing mode reads the password from standard input and ends with code 3 when it does not
// fit, while a damaged clip gives 2. The texts differ in the case of one letter, so the comparison
// must be case-sensitive.
TEST_F(ClipPlayerTest, APasswordIsAskedAndOnlyItsTextOpensTheClip) {
  makeClip("C:\\locked.exe", true);
  const std::string command = "'" + playerPath() + "' --list '" + host("C:\\locked.exe") + "'";
  EXPECT_EQ(runWith(command, "Zebra 15 letters\n").code, 0);
  const ProgramRun wrong = runWith(command, "zebra 15 letters\n");
  EXPECT_EQ(wrong.code, 3);
  EXPECT_TRUE(wrong.out.empty()) << "nothing is listed";
  EXPECT_EQ(runWith(command, "\n").code, 3);

  // Run as the program it is, it asks in its password window; a wrong
  // password is told in a window and asked for again, the right one plays.
  vistrel::test::DeskProgram played(host("C:\\locked.exe"));
  auto seen = [&] { return played.desk({"windows"}).out + readText(played.file("program.err")); };
  ASSERT_TRUE(played.waitForWindow("Password")) << seen();
  // In the window list the class comes before the title. The player's own window has "Reelbox" for
  // both, and dialogs and message boxes have the class #32770.
  EXPECT_EQ(played.desk({"windows"}).out.find("\"Reelbox\" \"Reelbox\""), std::string::npos)
      << "nothing plays before the password";
  ASSERT_EQ(played.desk({"text", "zebra 15 letters"}).code, 0);
  ASSERT_EQ(played.desk({"key", "Enter"}).code, 0);
  ASSERT_TRUE(played.waitForWindow("Reelbox")) << seen();
  // The wait above goes by title, which the player's window and the refusal share, so the class is
  // what shows which of them appeared.
  EXPECT_NE(seen().find("\"#32770\" \"Reelbox\""), std::string::npos) << "the refusal is a message window";
  EXPECT_NE(readText(played.file("program.err")).find("Wrong password."), std::string::npos);
  ASSERT_EQ(played.desk({"key", "Enter"}).code, 0);
  // The box closes and the password window returns some time after the key press, so both
  // conditions are polled for together.
  ASSERT_TRUE(vistrel::test::eventually([&] {
    const std::string list = played.desk({"windows"}).out;
    return list.find("visible \"#32770\" \"Reelbox\"") == std::string::npos &&
           list.find("visible \"#32770\" \"Password\"") != std::string::npos;
  })) << "asked again: " << seen();
  ASSERT_EQ(played.desk({"text", "Zebra 15 letters"}).code, 0);
  ASSERT_EQ(played.desk({"key", "Enter"}).code, 0);
  EXPECT_TRUE(vistrel::test::eventually(
      [&] { return played.desk({"windows"}).out.find("visible \"Reelbox\" \"Reelbox\"") != std::string::npos; }))
      << "the clip plays: " << seen();
  EXPECT_TRUE(played.running());
}

TEST_F(ClipPlayerTest, DamagedClipsAreRefused) {
  makeClip("C:\\good.exe", false);
  const auto good = readHost(host("C:\\good.exe"));
  // The player's part is rounded up to whole units of 1 MiB, and the storage information follows
  // one more MiB later. The damage offsets below are counted from these two positions.
  const std::size_t exe = Orno::ClipCopyFileSizes::roundUp(readHost(playerPath()).size(), 1048576);
  const std::size_t storageInfo = exe + 1048576;
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
  } cases[] = {
      {"truncated", [](auto& b) { b.resize(b.size() - 1000); }},
      {"cut at a block", [](auto& b) { b.resize(b.size() - 65536); }},
      {"player only", [&](auto& b) { b.resize(exe); }},
      {"untiled", [](auto& b) { b.resize(b.size() + 65536, 0); }},
      {"wrong identity", [&](auto& b) { b[exe + 64 + 5] ^= 0xFF; }},
      // The player program is written last: a copy cut off before it.
      {"not finished", [&](auto& b) { std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(exe), 0); }},
      {"index past its part",
       [&](auto& b) {
         // Bank 1's index count (its record at 0x68 + 64).
         const std::size_t at = storageInfo + 0x68 + 64 + 26;
         // Makes the count 0x7F7F7F7F, about 2.1 thousand million entries, far more than the clip
         // could hold.
         for (int i = 0; i < 4; ++i) b[at + i] = 0x7F;
       }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy of the good clip, so that a refusal is due to that one
    // change.
    auto bytes = good;
    c.damage(bytes);
    const std::string path = host("C:\\") + "/damaged.exe";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const ProgramRun run = runWith("'" + playerPath() + "' --list '" + path + "'", "");
    EXPECT_EQ(run.code, 2) << c.name;
    EXPECT_TRUE(run.out.empty()) << c.name;
    if (std::string(c.name) == "not finished") {
      Orno::ClipFileReader reader;
      // The same file under its Windows name. The player's exit code does not tell an unfinished
      // clip from other damage, so the reader's status is asked for as well.
      const auto status = reader.open("C:\\damaged.exe");
      EXPECT_EQ(status, Orno::ClipFileReader::Status::unfinished);
      EXPECT_STREQ(Orno::ClipFileReader::statusText(status), "the clip was not finished");
    }
  }
}

TEST_F(ClipPlayerTest, RunAsAProgramTheClipPlaysInAWindow) {
  makeClip("C:\\play.exe", false);
  vistrel::test::DeskProgram clip(host("C:\\play.exe"));
  ASSERT_TRUE(clip.waitForWindow("Reelbox"));
  ASSERT_EQ(clip.desk({"sound-mark"}).code, 0);
  const std::string shot = clip.file("play.png");
  // The last picture (luma 190, no colour) fills the window above a full bar.
  std::uint32_t picture = 0, bar = 0;
  // The bar is white at this point once it has filled that far, so the loop waits for the end of
  // playback and the picture sampled is the last one.
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        return clip.desk({"shot", shot}).code == 0 && vistrel::test::pngPixel(shot, 300, 200, picture) &&
               vistrel::test::pngPixel(shot, 600, 562, bar) && bar == 0xFFFFFF;
      },
      std::chrono::milliseconds(10000)))
      << std::hex << picture << " " << bar;
  // Converts video-range luma to full range: (190 - 16) * 298 / 256 = 202. Neutral chroma makes
  // red, green and blue equal, and the margin of 6 allows for coding loss.
  for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((picture >> shift) & 0xFF), (190 - 16) * 298 / 256, 6);
  // The tile names its camera by the title in the clip's header and shows
  // the recorded time of the last picture.
  vistrel::test::Shot seen;
  ASSERT_TRUE(seen.load(shot));
  // Packed in the same way as the recorded times, so that the expected label reads as the player
  // would show it. The last picture lies 5 seconds after the first.
  const Orno::PackedDateTime last = Orno::packTime(kNoon + 5);
  char time[32];
  std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", last.year(), last.month(), last.day(), last.hour(),
                last.minute(), last.second());
  EXPECT_TRUE(shotShowsLabel(seen, "Back yard")) << "the camera's title";
  EXPECT_TRUE(shotShowsLabel(seen, time)) << time;
  // prepare() put this title into the header for camera 0, so its absence shows that only cameras
  // with pictures get a tile.
  EXPECT_FALSE(shotShowsLabel(seen, "Front door")) << "a camera the clip does not play";
  // The audio plays: what the sound device received is not silence.
  const std::string wav = clip.file("play.wav");
  bool heard = false;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        if (clip.desk({"sound", wav}).code != 0) return false;
        const auto bytes = readHost(wav);
        // The first 44 bytes are the WAV header. More than 1000 bytes must follow it with at least
        // one that is not zero, because silence would be all zeros.
        heard = bytes.size() > 44 + 1000 && std::any_of(bytes.begin() + 44, bytes.end(), [](unsigned char b) { return b != 0; });
        return heard;
      },
      std::chrono::milliseconds(5000)));
}

// ---- the burner hand-off -----------------------------------------------------------

namespace {

// A window that keeps what is posted to it.
struct PostBox {
  HWND hwnd = nullptr;
  PostBox() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "ClipWriterPostBox";
    ::RegisterClassA(&wc);
    // A second PostBox in the same process cannot register the class again, but the window is
    // still created from the first registration. The window belongs to the test's thread, and
    // take() must be called on that thread to see its messages.
    hwnd = ::CreateWindowExA(0, wc.lpszClassName, "posts", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  }
  ~PostBox() { ::DestroyWindow(hwnd); }
  // The posted messages waiting for the window.
  std::vector<MSG> take() {
    // Messages are removed as they are read, so callers that poll have to gather the results of
    // several calls.
    std::vector<MSG> out;
    MSG m;
    while (::PeekMessageA(&m, hwnd, 0, 0, PM_REMOVE)) out.push_back(m);
    return out;
  }
};

}  // namespace

// Status 2 ends a burn and its value is the result: 0 counts as success, 3 does not. Status 5, no
// status at all, or no further part to burn each keep the next part from starting.
TEST_F(ClipWriterTest, OnlyACompletedBurnWithResultZeroLetsTheNextPartFollow) {
  struct Case {
    bool moreParts;
    std::vector<std::pair<int, int>> statuses;
    bool next;
  } cases[] = {
      {true, {{0, 0}, {1, 50}, {2, 0}}, true},
      {true, {{2, 3}}, false},
      {true, {{5, 0}}, false},
      {true, {}, false},
      {false, {{2, 0}}, false},
      // A burn that starts again has not finished yet.
      {true, {{2, 0}, {0, 0}}, false},
  };
  for (const Case& c : cases) {
    // One writer serves all the cases, so the result of the previous one has to be cleared.
    writer->m_bBurnDone = false;
    writer->m_bMoreParts = c.moreParts;
    for (auto [status, value] : c.statuses) writer->NoteBurnerStatus(status, value);
    EXPECT_EQ(writer->ContinueAfterBurn(), c.next) << c.statuses.size();
  }
}

TEST_F(ClipWriterTest, ABurnerPathWithoutTheBurnerIsShownAndEndsTheCopy) {
  PostBox box;
  writer->SetDialog(nullptr, box.hwnd);
  setBurnerPath("/bin/true");
  writer->m_bBurn = true;
  writer->m_strFileName = "C:\\Temp\\clip000.exe";
  writer->m_strDiscFileName = "E:\\clip.exe";
  writer->StartBurner();
  // The burner is handled on a thread, so StartBurner returns before the outcome is known. The
  // test waits for the running flag to drop, and then separately for the posted message.
  ASSERT_TRUE(vistrel::test::eventually([&] { return !writer->m_bBurnerRunning; }));
  std::vector<MSG> posts;
  ASSERT_TRUE(vistrel::test::eventually([&] {
    for (const MSG& m : box.take()) posts.push_back(m);
    return !posts.empty();
  }));
  EXPECT_EQ(posts[0].message, CSaveReelbox::kMsgBurnerStatus);
  // Status 5 is the one that never lets a next part follow.
  EXPECT_EQ(posts[0].wParam, 5u);
  const auto boxes = w32::messageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  CString text;
  text.LoadString(10029);
  EXPECT_EQ(boxes[0].text, std::string(text));
  writer->SetDialog(nullptr, nullptr);
}

// The thread only posts a stop message with kStopBurnerEnded as its reason. Whether another part
// follows is then asked through ContinueAfterBurn, which must be false here because no completed
// burn was reported.
TEST_F(ClipWriterTest, WhenTheBurnerEndsTheThreadLeavesTheDecisionToTheMainWindow) {
  PostBox box;
  writer->SetDialog(nullptr, box.hwnd);
  std::string kilnex;
  ASSERT_TRUE(w32::toWindowsPath(std::string(VISTREL_BIN_DIR) + "/Kilnex", kilnex));
  setBurnerPath(kilnex.c_str());
  writer->m_bBurn = true;
  writer->m_strFileName = "C:\\missing.exe";
  writer->m_strDiscFileName = "Q:\\clip.exe";  // no such disc: the burner ends at once
  writer->m_bBurnDone = true;                  // a stale flag from an earlier part
  writer->StartBurner();
  std::vector<MSG> posts;
  ASSERT_TRUE(vistrel::test::eventually(
      [&] {
        for (const MSG& m : box.take()) posts.push_back(m);
        return !posts.empty();
      },
      std::chrono::milliseconds(10000)));
  EXPECT_EQ(posts[0].message, CSaveReelbox::kMsgStop);
  EXPECT_EQ(posts[0].lParam, CSaveReelbox::kStopBurnerEnded);
  EXPECT_FALSE(writer->m_bBurnDone) << "every burn starts undecided";
  EXPECT_FALSE(writer->ContinueAfterBurn());
  writer->SetDialog(nullptr, nullptr);
}

// ---- kills -------------------------------------------------------------------------------

namespace {

constexpr int kKillClipPictures = 24;

// What the kill test's child writes: one clip of 24 pictures to D:\clip.exe.
std::vector<Item> killClipItems() {
  std::vector<Item> items;
  // Key pictures fall at 0, 10 and 20. Each block is 30024 bytes, so the pass moves about 720 KB
  // of pictures.
  for (int s = 0; s < kKillClipPictures; ++s) items.emplace_back(s % 10 == 0 ? 1 : 8, 0, picture(704, 480, 30000), kNoon + s);
  return items;
}

}  // namespace

TEST_F(ClipWriterTest, KillChildWritesOneClip) {
  // The test below runs this one in a process of its own by its full name, so renaming it means
  // changing that string as well. In an ordinary run it is skipped.
  if (!vistrel::test::KillRuns::isChild()) GTEST_SKIP() << "the child of KilledCopiesLeaveNoClipOrAWholeOne";
  auto items = killClipItems();
  prepare("D:\\clip.exe");
  ASSERT_TRUE(runPasses(items));
}

// A clip copy killed at 20 random moments: D:\clip.exe is absent or a whole
// clip each time (every picture reads back), and the next copy removes
// what the killed ones left beside it.
TEST_F(ClipWriterTest, KilledCopiesLeaveNoClipOrAWholeOne) {
  const std::string scratch = host("C:\\") + "/kill";
  std::filesystem::create_directories(scratch + "/disk");
  ::setenv("VISTREL_DRIVE_D", (scratch + "/disk, fixed").c_str(), 1);
  w32::resetMachine();
  vistrel::test::KillRuns runs("ClipWriterTest.KillChildWritesOneClip", scratch);
  // Passes if the clip is absent. If the name exists, the file behind it must open and hold all 24
  // records, whether it comes from the killed copy or an earlier one.
  const auto whole = [&](const char* when) {
    if (!exporttest::existsWin("D:\\clip.exe")) return;
    Orno::ClipFileReader reader;
    ASSERT_EQ(reader.open("D:\\clip.exe"), Orno::ClipFileReader::Status::ok) << when;
    std::vector<Orno::FrameRecord> frames;
    std::vector<std::vector<std::uint8_t>> payloads;
    ASSERT_TRUE(reader.readFrames(frames, payloads)) << when;
    EXPECT_EQ(frames.size(), static_cast<std::size_t>(kKillClipPictures)) << when;
  };
  // Counts the kills that hit a copy still running. Without at least one the loop would have
  // proved nothing, hence the check after it.
  int landed = 0;
  for (int i = 0; i < 20; ++i) {
    // The first ten start with no clip, the rest over a whole one.
    if (i == 0 || i == 10) {
      ASSERT_EQ(runs.runWhole(), 0);
    }
    if (i < 10) ::DeleteFileA("D:\\clip.exe");
    landed += runs.runAndKill();
    whole(("kill " + std::to_string(i) + " after " + std::to_string(runs.lastDelay().count()) + " us").c_str());
  }
  EXPECT_GT(landed, 0) << "kills land while the copy runs";
  RecordProperty("kills_landed", landed);
  // A full copy has to succeed after the kills, and it is also what clears the temporary files
  // they left; the count below depends on it.
  ASSERT_EQ(runs.runWhole(), 0);
  whole("the copy after the kills");
  std::size_t left = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch + "/disk")) left += wholefile::IsTempName(e.path().filename().c_str());
  EXPECT_EQ(left, 0u) << "what the killed copies left was removed";
  ::unsetenv("VISTREL_DRIVE_D");
}

}  // namespace clip_writer_test
