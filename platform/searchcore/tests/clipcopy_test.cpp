// The core's clip copy side on a real bank store: one notice per request
// with the record filled first, visible cameras only, pictures and audio in
// their tagged forms, text-in through the camera's record, damaged frames
// skipped, and the bank space of a range.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loopback_recorder.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/Transaction.h"
#include "searchcore/store/store_writer.h"
#include "searchcore/store/bank_store.h"
#include "test_home.h"
#include "textin_block.h"
#include "vox_g726.h"
#include "win32/machine.h"
#include "win32/user.h"

namespace clipcopy_test {

using namespace searchcore;
namespace store = searchcore::store;
using namespace std::chrono_literals;

namespace {

// Writes a small store of known frames, drives a search core over it through window messages and
// compares every delivered record and payload with what was written. The fixture builds the store,
// a window and the core; the window procedure gathers the core's notices in one static list, and
// the request helpers clear that list, ask for one step and wait for its single answer. A test
// must open a source and begin a clip copy before it steps through pictures, audio or text-in. The
// last two tests put a loopback recorder in front of the same store, to compare remote with local
// copies and to see a lost connection reported.
constexpr std::int32_t kStart = 1'700'006'400 + 9 * 3600;

// One frame exactly as it was handed to the writer. The tests take these as the truth to compare
// deliveries with; time is in whole seconds and ticks place the frame within its second.
struct Written {
  int camera;
  std::int32_t time;
  std::uint8_t ticks;
  std::uint8_t kind;
  std::vector<std::uint8_t> payload;
};

// Three cameras over four seconds: 2 pictures a second (176 x 144, a key
// picture every second), one audio block a second, and a transaction in
// seconds 1 (good) and 2 (events past its block) on camera 0.
std::vector<Written> writeStore(const std::string& folder) {
  std::vector<Written> all;
  // A fixed seed gives the same payload bytes on every run, so a failure can be repeated.
  std::minstd_rand rng(7);
  for (int s = 0; s < 4; ++s) {
    for (int c = 0; c < 3; ++c) {
      Written a{c, kStart + s, 0, kFrameKindAudio, std::vector<std::uint8_t>(4000)};
      for (auto& b : a.payload) b = static_cast<std::uint8_t>(rng());
      all.push_back(a);
    }
    // Ticks 100 puts the transaction between the second's two rounds of pictures, which sit at 0
    // to 2 and 125 to 127.
    if (s == 1 || s == 2) all.push_back({0, kStart + s, 100, kFrameKindText, textInBlock(kStart + s, "TOTAL 12.34", s == 2 ? 50 : 0)});
    for (int half = 0; half < 2; ++half)
      for (int c = 0; c < 3; ++c) {
        // Ticks and sizes vary by camera and second, so a mixed-up frame is noticed. Camera 2's
        // second picture in second 3 has ticks 127 and 4 + 200 + 20 + 3 = 227 bytes.
        Written p{c, kStart + s, static_cast<std::uint8_t>(half * 125 + c), half ? kFrameKindDependent : kFrameKindKey,
                  std::vector<std::uint8_t>(4 + 200 + 10 * c + s)};
        store::MakePictureHead(176, 144, p.payload.data());
        // Starts at 4 to leave the picture head intact.
        for (std::size_t i = 4; i < p.payload.size(); ++i) p.payload[i] = static_cast<std::uint8_t>(rng());
        all.push_back(p);
      }
  }
  // Frames were gathered by kind, but the writer refuses to go back in time, so they are put in
  // order first. The sort must be stable: at ticks 0 the three audio blocks and camera 0's key
  // picture tie, and they keep the order in which they were added.
  std::stable_sort(all.begin(), all.end(), [](const Written& a, const Written& b) {
    return std::make_pair(a.time, a.ticks) < std::make_pair(b.time, b.ticks);
  });
  store::StoreWriter w;
  store::StoreTitles titles;
  // Titles run well past 16 characters, so that the cut the pictures test expects really takes
  // place.
  for (int c = 0; c < 32; ++c) titles.cameras[c] = "Entrance camera number " + std::to_string(c + 1);
  EXPECT_TRUE(w.Create(folder, titles, 4));
  for (const Written& f : all) {
    IInxFrameFields fields;
    fields.SetCamera(f.camera);
    fields.kindByte = f.kind;
    fields.sizeCode = 14;
    EXPECT_TRUE(w.Append(fields, f.time, f.ticks, f.payload.data(), f.payload.size()));
  }
  EXPECT_TRUE(w.Finish());
  return all;
}

// The top byte is widened to unsigned before the shift, because a value of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t le16(const BYTE* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// One message as the window received it. In these tests w is 1 when a record was delivered, 2 at
// the end of the pictures, and 0 when no transaction is left or the copy failed. For text-in, l is
// the number to pass to GetOSDData.
struct Notice {
  UINT message;
  WPARAM w;
  LPARAM l;
};

// Holds everything one test needs: the drive, the written frames, the window, the buffers lent to
// the core and the core itself. SetUp leaves the core without an open source, so each test chooses
// between openSource and openRemote.
class ClipCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    disk = std::filesystem::path(home.path()) / "diskD";
    std::filesystem::create_directories(disk);
    setenv("VISTREL_DRIVE_D", disk.c_str(), 1);
    vistrel::win32::resetMachine();
    // Needs the drive mapping made just above, since the folder is given as a D: path.
    written = writeStore("D:\\KTBANK");
    WNDCLASSA wc{};
    wc.lpfnWndProc = &ClipCopy::proc;
    wc.lpszClassName = "ClipCopyTestMain";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, "ClipCopyTestMain", "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 3; ++i) frames[i].assign(kFrameEntryBytes, 0);
    frames[3].assign(kZoomEntryBytes, 0);
    // The table holds raw pointers into the four buffers, so they are sized first and must not be
    // resized while the core uses them.
    for (int i = 0; i < 4; ++i) table[i] = frames[i].data();
    core = std::make_unique<ISearchCore>(hwnd);
    core->BeginSearch(table, staging, 1);
    core->SetLoadDrive("D", "E");
  }
  void TearDown() override {
    // The core goes first because it was given the window's handle.
    core.reset();
    DestroyWindow(hwnd);
    unsetenv("VISTREL_DRIVE_D");
    vistrel::win32::resetMachine();
  }

  // Static because a window procedure gets no object pointer, which is also why the notices sit in
  // a static list. Only messages from WM_USER up to but not including WM_APP are recorded;
  // everything still goes on to the default procedure.
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg >= WM_USER && msg < WM_APP) s_notices.push_back({msg, w, l});
    return DefWindowProcA(wnd, msg, w, l);
  }

  // Runs for the whole span even when a notice has already come, so surplus notices are caught as
  // well. It does not clear the list.
  void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      std::this_thread::sleep_for(1ms);
    }
  }
  bool openSource() {
    s_notices.clear();
    if (!core->ReqRecDates(kDatesLocal, 0)) return false;
    // Up to 5000 rounds of at least a millisecond each, left as soon as the dates are reported.
    // Other notices that arrive meanwhile are ignored here and cleared by the next request.
    for (int i = 0; i < 5000; ++i) {
      pumpFor(1ms);
      for (const Notice& n : s_notices)
        if (n.message == kMsgDatesReady) return true;
    }
    return false;
  }
  // One request and the one notice it gets (a remote source's comes from
  // the core's worker, so it is waited for).
  Notice request(int mode, LONG time) {
    // Cleared before the mode is set, so that a leftover notice cannot pass for the answer.
    s_notices.clear();
    core->SetPlaybackMode(mode, time, 0, true);
    return oneNotice(mode);
  }
  // Waits up to ten seconds for the first notice, then empties the queue once more so that a
  // second one already posted breaks the expectation of exactly one. The caller must clear the
  // list beforehand. On a timeout the result is all zeros, and as the window records nothing below
  // WM_USER, its message matches no real notice and ends the callers' loops.
  Notice oneNotice(int what) {
    MSG m;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (s_notices.empty() && std::chrono::steady_clock::now() < end) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      if (s_notices.empty()) std::this_thread::sleep_for(100us);
    }
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_EQ(s_notices.size(), 1u) << "request " << what;
    return s_notices.empty() ? Notice{0, 0, 0} : s_notices.front();
  }
  // A core whose open source is a recorder serving this test's store.
  bool openRemote(int port) {
    // The old core is destroyed before a new one is made on the same window. The new core starts
    // afresh, so the buffers must be handed over again and camera visibility set again by the
    // test.
    core.reset();
    core = std::make_unique<ISearchCore>(hwnd);
    core->BeginSearch(table, staging, 1);
    core->SetNetwork(true, "127.0.0.1", port, 0, 0);
    s_notices.clear();
    if (!core->ReqRecDates(kDatesNetwork, 0)) return false;
    for (int i = 0; i < 5000; ++i) {
      pumpFor(1ms);
      // Dates alone are not enough: the source that opened must also be the remote one.
      for (const Notice& n : s_notices)
        if (n.message == kMsgDatesReady) return core->m_nSourceType == core->m_nRemoteType;
    }
    return false;
  }
  // Everything a whole copy of [from, to] over the visible cameras gets,
  // one line per notice with the record and payload it came with.
  std::vector<std::string> copyTranscript(std::int32_t from, std::int32_t to) {
    std::vector<std::string> out;
    core->BeginClipCopy();
    s_notices.clear();
    // Asked for before any stepping, because a remote source has nothing to hand over until it has
    // the range's index.
    if (!core->ReqBankSpace(from, to)) return {"refused"};
    const Notice space = oneNotice(kMsgBankSpace);
    std::uint32_t frames = 0, blocks = 0;
    std::uint64_t bytes = 0, unused = 0;
    std::int32_t first = 0, unused2 = 0;
    core->GetBankSpaceResult(&frames, &bytes, &blocks, &unused, &first, &unused2);
    out.push_back("space " + std::to_string(space.w) + " " + std::to_string(frames) + " " + std::to_string(bytes) + " " +
                  std::to_string(blocks) + " " + std::to_string(first));
    // The record and payload are added only when w is 1. The payload goes in by its size, zero
    // bytes included, so comparing two lines compares the payloads byte for byte.
    auto line = [](const char* what, const Notice& n, const IInxData* r, const BYTE* data, std::size_t size,
                   const char* title) {
      std::string l = std::string(what) + " " + std::to_string(n.w) + " " + std::to_string(n.l);
      if (n.w == 1 && r)
        l += " " + std::to_string(r->GetCamID()) + " " + std::to_string(r->time) + " " + std::to_string(r->ticks) + " " +
             std::to_string(r->Kind()) + " " + std::to_string(r->SizeCode()) + " " + std::to_string(r->PayloadSize()) +
             " [" + title + "] " + std::string(reinterpret_cast<const char*>(data), size);
      return l;
    };
    // The closing notice is written out before the loop ends, so two copies must also finish
    // alike. The limits of 1000, 2000 and 3000 lines apply to the one growing list and stop a copy
    // that would never end.
    for (Notice n = request(kModePlayFrom, from); out.size() < 1000; n = request(kModeNext, 0)) {
      out.push_back(line("video", n, core->m_pClipVideo, core->m_clipVideoPayload.data, core->m_clipVideoPayload.size,
                         core->m_clipVideoPayload.cameraTitle));
      if (n.message != kMsgClipVideo || n.w != 1) break;
    }
    for (Notice n = request(kModeExportSplit, from); out.size() < 2000; n = request(kModeExportNext, 0)) {
      out.push_back(line("audio", n, core->m_pClipAudio, core->m_clipAudioPayload.data, core->m_clipAudioPayload.size,
                         core->m_clipAudioPayload.cameraTitle));
      if (n.message != kMsgClipAudio || n.w != 1) break;
    }
    for (Notice n = request(kModeTextInFrom, from); out.size() < 3000; n = request(kModeTextInNext, 0)) {
      // The text is read through the camera's record, and only when the notice says that one was
      // delivered.
      const OSDData* o = n.w == 1 ? core->GetOSDData(static_cast<int>(n.l)) : nullptr;
      out.push_back("text " + std::to_string(n.message) + " " + std::to_string(n.w) + " " + std::to_string(n.l) +
                    (o ? " " + std::to_string(o->textInTime) + " " + std::to_string(o->textInSubSecond) + " " +
                             std::to_string(o->textInFlags) + " " +
                             std::string(reinterpret_cast<const char*>(o->textIn.bytes), o->textIn.size)
                       : std::string()));
      if (n.message != kMsgClipTextIn || n.w != 1) break;
    }
    core->EndClipCopy();
    return out;
  }
  // A recorder serving the store of this test.
  std::unique_ptr<LoopbackRecorder> serveStore() {
    net::RecorderConfig config;
    // openRemote passes no user name or password, so the recorder has to accept a connection
    // without them.
    config.allowAnonymous = true;
    EXPECT_EQ(store::BankStore::Open("D:\\KTBANK", &config.disk), store::StoreError::kOk);
    return std::make_unique<LoopbackRecorder>(std::move(config));
  }

  // The frames a copy should deliver from a time onward, in stored order. A kind of 0 stands for
  // pictures of either kind, anything else must match exactly. Camera 1 is left out in every case,
  // so a test that uses this has to switch that camera off in the core too.
  std::vector<Written> of(std::uint8_t kindLow, std::int32_t from) const {
    std::vector<Written> out;
    for (const Written& f : written) {
      const bool picture = IsPictureKind(f.kind);
      if ((kindLow == 0 ? picture : f.kind == kindLow) && f.time >= from && f.camera != 1) out.push_back(f);
    }
    return out;
  }

  vistrel::test::TempHome home;
  std::filesystem::path disk;
  std::vector<Written> written;
  HWND hwnd = nullptr;
  std::vector<BYTE> frames[4];
  BYTE* table[4] = {};
  // Lent to the core by pointer in BeginSearch, so it has to outlive the core.
  alignas(8) BYTE staging[kAudioStagingBytes] = {};
  std::unique_ptr<ISearchCore> core;
  // Keeps a decoded block from the notice of its first half to that of its second.
  std::vector<short> expectedPcm;
  static std::vector<Notice> s_notices;
};
std::vector<Notice> ClipCopy::s_notices;

// Steps through the pictures from second 1 on with camera 1 hidden: three seconds, two cameras and
// two pictures each make 12 deliveries, then one closing notice. Each is matched against the
// written frame at the same position, so order, record and payload are all checked.
TEST_F(ClipCopy, PicturesOfVisibleCamerasComeTaggedOneNoticeEach) {
  ASSERT_TRUE(openSource());
  core->VisibleOffCam(1);
  core->BeginClipCopy();
  const std::vector<Written> expected = of(0, kStart + 1);
  std::size_t got = 0;
  Notice n = request(kModePlayFrom, kStart + 1);
  for (; n.message == kMsgClipVideo && n.w == 1; n = request(kModeNext, 0), ++got) {
    ASSERT_LT(got, expected.size());
    const Written& e = expected[got];
    const IInxData* r = core->m_pClipVideo;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetCamID(), e.camera);
    EXPECT_EQ(r->time, e.time);
    EXPECT_EQ(r->ticks, e.ticks);
    EXPECT_EQ(r->Kind(), e.kind);
    // The store holds size code 14; the delivered record carries this code instead, and the width
    // and height are read from the payload below.
    EXPECT_EQ(r->SizeCode(), kSizeCodeFromHead);
    const auto& p = core->m_clipVideoPayload;
    ASSERT_EQ(p.size, r->PayloadSize());
    // The 4-byte picture head is replaced by a 24-byte one. Camera 2 in second 1 was written with
    // 225 bytes and arrives with 24 + 225 - 4 = 245.
    ASSERT_EQ(p.size, 24 + e.payload.size() - 4);
    EXPECT_EQ(le16(p.data), 0x1D15);
    EXPECT_EQ(le16(p.data + 2), 0xFFFF);
    EXPECT_EQ(le16(p.data + 4), 8);
    EXPECT_EQ(std::memcmp(p.data + 8, "PEMB", 4), 0);
    EXPECT_EQ(le32(p.data + 16), 176u);
    EXPECT_EQ(le32(p.data + 20), 144u);
    EXPECT_EQ(std::memcmp(p.data + 24, e.payload.data() + 4, e.payload.size() - 4), 0);
    // The first 16 characters are the same for every camera, so this checks the cut, while
    // GetCamID above tells the cameras apart.
    EXPECT_EQ(std::string(p.cameraTitle), std::string("Entrance camera number " + std::to_string(e.camera + 1)).substr(0, 16));
  }
  EXPECT_EQ(got, expected.size());
  EXPECT_EQ(n.message, kMsgClipVideo);
  EXPECT_EQ(n.w, 2u) << "the end of the pictures";
  core->EndClipCopy();
}

// Each stored block must arrive as two notices, so deliveries 2k and 2k + 1 both belong to block
// k. The test decodes the stored bytes itself and compares every sample. Two seconds of two
// visible cameras give four blocks and eight deliveries.
TEST_F(ClipCopy, AudioBlocksComeAsTwoTaggedHalvesOfDecodedPcm) {
  ASSERT_TRUE(openSource());
  core->VisibleOffCam(1);
  core->BeginClipCopy();
  const std::vector<Written> blocks = of(kFrameKindAudio, kStart + 2);
  std::map<int, void*> decoders;
  std::size_t got = 0;
  for (Notice n = request(kModeExportSplit, kStart + 2); n.w == 1; n = request(kModeExportNext, 0)) {
    ASSERT_EQ(n.message, kMsgClipAudio);
    ASSERT_LT(got / 2, blocks.size());
    const Written& e = blocks[got / 2];
    const bool second = got % 2 == 1;
    const IInxData* r = core->m_pClipAudio;
    EXPECT_EQ(r->GetCamID(), e.camera);
    EXPECT_EQ(r->time, e.time);
    // Blocks are stored at ticks 0, and the second half is stamped 125.
    EXPECT_EQ(r->ticks, second ? 125 : 0);
    const auto& p = core->m_clipAudioPayload;
    // A 16-byte head and 4000 samples of two bytes each.
    ASSERT_EQ(p.size, 16u + 8000u);
    EXPECT_EQ(r->PayloadSize(), p.size);
    EXPECT_EQ(std::memcmp(p.data + 8, "PEMB", 4), 0);
    EXPECT_EQ(le16(p.data + 4), 0);
    // Decoding happens once per block, on its first half, because running the decoder again would
    // move its state on. There is one decoder per camera, and it starts fresh at the first block
    // delivered, not at the start of the recording.
    if (!second) {
      // Each camera's stream decodes on from its previous block.
      void*& d = decoders[e.camera];
      if (!d) {
        d = vox_g726_CreateObject();
        vox_g726_DecoderInit(d, 2);
      }
      std::vector<short> pcm(8000);
      int bytes = 0;
      ASSERT_TRUE(vox_g726_convert2LinearPCM(d, e.payload.data(), pcm.data(), 4000, &bytes, 1, false));
      // 4000 stored bytes become 8000 samples, or 16000 bytes, which is two halves of 4000
      // samples.
      ASSERT_EQ(bytes, 16000);
      expectedPcm = pcm;
    }
    for (int i = 0; i < 4000; ++i)
      ASSERT_EQ(static_cast<short>(le16(p.data + 16 + 2 * i)), expectedPcm[(second ? 4000 : 0) + i]) << i;
    ++got;
  }
  EXPECT_EQ(got, 2 * blocks.size());
  for (auto& [c, d] : decoders) vox_g726_DestroyObject(d);
  core->EndClipCopy();
}

// Asks from second 0 though the first transaction is in second 1, so the search has to move
// forward to it. The notice carries only a number; the text itself is fetched through GetOSDData
// and loaded into a Transaction to be read.
TEST_F(ClipCopy, TextInComesThroughTheCamerasRecordAndDamagedBlocksAreSkipped) {
  ASSERT_TRUE(openSource());
  core->BeginClipCopy();
  Notice n = request(kModeTextInFrom, kStart);
  ASSERT_EQ(n.message, kMsgClipTextIn);
  ASSERT_EQ(n.w, 1u);
  ASSERT_EQ(n.l, 0);
  const OSDData* o = core->GetOSDData(0);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->hasTextIn());
  EXPECT_EQ(o->textInTime, kStart + 1);
  Transaction t;
  o->textIn.LoadInto(t);
  ASSERT_EQ(t.m_nEventCount, 1);
  EXPECT_EQ(std::string(t.eventData(0), t.eventDataHeader(0)->length), "TOTAL 12.34");
  // The second transaction's events run past its block: none is left.
  n = request(kModeTextInNext, 0);
  EXPECT_EQ(n.message, kMsgClipTextIn);
  EXPECT_EQ(n.w, 0u);
  core->EndClipCopy();
}

// Checks the two refusals first, with no source open and with the end before the start, then
// compares the totals for seconds 1 and 2 with sums over the written frames.
TEST_F(ClipCopy, BankSpaceCountsTheRangeOverVisibleCameras) {
  EXPECT_FALSE(core->ReqBankSpace(kStart, kStart + 3)) << "no source open";
  ASSERT_TRUE(openSource());
  core->VisibleOffCam(1);
  core->BeginClipCopy();
  EXPECT_FALSE(core->ReqBankSpace(kStart + 3, kStart + 1)) << "an empty range";
  s_notices.clear();
  ASSERT_TRUE(core->ReqBankSpace(kStart + 1, kStart + 2));
  // A fixed wait instead of oneNotice, so that a surplus notice arriving a little later would be
  // counted too.
  pumpFor(5ms);
  ASSERT_EQ(s_notices.size(), 1u);
  EXPECT_EQ(s_notices[0].message, kMsgBankSpace);
  EXPECT_EQ(s_notices[0].w, 1u);
  std::uint32_t frames = 0, blocks = 0;
  std::uint64_t bytes = 0, unused = 1;
  std::int32_t first = 0, unused2 = 1;
  core->GetBankSpaceResult(&frames, &bytes, &blocks, &unused, &first, &unused2);
  std::uint32_t wantFrames = 0, wantBlocks = 0;
  std::uint64_t wantBytes = 0;
  for (const Written& f : written) {
    // Both ends of the range are included.
    if (f.camera == 1 || f.time < kStart + 1 || f.time > kStart + 2) continue;
    if (IsPictureKind(f.kind)) {
      ++wantFrames;
      // Bytes are counted in the delivered form, with the 24-byte head in place of the 4-byte one.
      // For this range that makes 8 pictures and 2 * (225 + 226 + 245 + 246) = 1884 bytes.
      wantBytes += f.payload.size() - 4 + 24;
    } else if (f.kind == kFrameKindAudio) {
      // Each stored block counts as the two halves it is delivered in.
      wantBlocks += 2;
    }
  }
  EXPECT_EQ(frames, wantFrames);
  EXPECT_EQ(bytes, wantBytes);
  EXPECT_EQ(blocks, wantBlocks);
  EXPECT_EQ(first, kStart + 1);
  core->EndClipCopy();
}

// A recorder that builds no clips: the copy through the core reads the
// recorder's index and frames and hands over what the local copy does.
TEST_F(ClipCopy, ARemoteSourceDeliversWhatTheLocalOneDoes) {
  // Two copies in turn: part of the range with a camera left out, then all
  // of it with every camera.
  auto both = [&] {
    std::vector<std::vector<std::string>> t;
    core->VisibleOffCam(1);
    t.push_back(copyTranscript(kStart + 1, kStart + 2));
    // Visibility stays as it was last set, so the camera is switched back on before the full copy.
    core->VisibleOnCam(1);
    t.push_back(copyTranscript(kStart, kStart + 3));
    return t;
  };
  ASSERT_TRUE(openSource());
  // The local transcripts are taken first, because openRemote replaces the core.
  const auto local = both();
  auto recorder = serveStore();
  ASSERT_TRUE(openRemote(recorder->port()));
  const auto remote = both();
  for (std::size_t k = 0; k < 2; ++k) {
    // Guards against two transcripts that agree only because both were refused or nearly empty.
    ASSERT_GT(local[k].size(), 10u);
    EXPECT_EQ(local[k].front().rfind("space 1 ", 0), 0u) << local[k].front();
    ASSERT_EQ(remote[k].size(), local[k].size()) << "copy " << k;
    for (std::size_t i = 0; i < local[k].size(); ++i) EXPECT_EQ(remote[k][i], local[k][i]) << "copy " << k << ", notice " << i;
  }
}

// Tells apart three answers of a remote copy: w 2 when no range has been asked for, w 1 once the
// index has arrived, and w 0 when the recorder stops before the pictures are read.
TEST_F(ClipCopy, ARemoteCopyWhoseRecorderGoesAwayFailsAndDoesNotEnd) {
  auto recorder = serveStore();
  ASSERT_TRUE(openRemote(recorder->port()));
  // Without the range's index the modes have nothing to hand over.
  core->BeginClipCopy();
  Notice n = request(kModePlayFrom, kStart);
  EXPECT_EQ(n.message, kMsgClipVideo);
  EXPECT_EQ(n.w, 2u);
  // oneNotice does not clear the list, so the previous answer has to be removed here.
  s_notices.clear();
  ASSERT_TRUE(core->ReqBankSpace(kStart, kStart + 3));
  n = oneNotice(kMsgBankSpace);
  ASSERT_EQ(n.message, kMsgBankSpace);
  ASSERT_EQ(n.w, 1u);
  // Stopped after the index is in but before any picture is asked for, so the failure falls on
  // reading the frames.
  recorder->Stop();
  n = request(kModePlayFrom, kStart);
  EXPECT_EQ(n.message, kMsgClipVideo);
  EXPECT_EQ(n.w, 0u) << "a failed copy, not the end of the pictures";
  core->EndClipCopy();
  // A range asked for after the loss is refused with no result.
  core->BeginClipCopy();
  s_notices.clear();
  // Either outcome is accepted: the request is turned down at once, or it is taken and its notice
  // reports failure.
  if (core->ReqBankSpace(kStart, kStart + 3)) {
    n = oneNotice(kMsgBankSpace);
    EXPECT_EQ(n.message, kMsgBankSpace);
    EXPECT_EQ(n.w, 0u);
  }
  core->EndClipCopy();
}

}  // namespace

}  // namespace clipcopy_test
