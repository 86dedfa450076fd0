// The core's remote clip copy against a recorder served in this process:
// each request's answer lands in the program's area before its notice, the
// password reaches the recorder only as its digest, and a recorder that
// builds no clips or goes away gives the program's error codes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "core_window.h"
#include "loopback_recorder.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/net/clip_area.h"
#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/store/bank_store.h"
#include "sha256.h"
#include "test_home.h"
#include "win32/machine.h"

namespace remote_clip_test {

using namespace searchcore;
using namespace std::chrono_literals;
namespace st = searchcore::store;

namespace {

// Runs the core's remote clip requests against a recorder on the loopback and checks every answer
// by the notice it posts. The fixture's Open connects first, and only then does Main start copying
// the area. Main's window procedure stores each notice with the area's first 64 bytes as they
// stood at that moment, so a test can tell that the data was there before the notice. PatternClips
// gives the recorder a file whose bytes can be computed again, which lets the received copy be
// compared whole.
struct Seen {
  UINT message;
  WPARAM w;
  LPARAM l;
  std::vector<std::uint8_t> area;  // the area's first bytes when the notice was handled
};

class Main : public CoreWindow {
 public:
  Main() : CoreWindow("RemoteClipTestMain", &Main::proc) {}
  std::vector<Seen> seen;
  const std::uint8_t* area = nullptr;

  // Handles messages until one of `messages` arrives or 10 s pass.
  const Seen* waitFor(std::initializer_list<UINT> messages) {
    // Only notices handled from here on count, so an earlier one of the same kind cannot satisfy
    // this wait. Messages posted between the request and this call are still queued and are found.
    const std::size_t from = seen.size();
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
      // The pointer returned is into `seen`; the next notice stored may move the vector, so use
      // the result before waiting again.
      for (std::size_t i = from; i < seen.size(); ++i)
        for (UINT m : messages)
          if (seen[i].message == m) return &seen[i];
      MSG msg;
      // The null window takes messages for any window of this thread, not just the main one.
      if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
      else
        std::this_thread::sleep_for(1ms);
    }
    return nullptr;
  }

 private:
  static LRESULT CALLBACK proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
    auto* self = objectOf<Main>(wnd);
    if (!self || msg < WM_USER) return DefWindowProcA(wnd, msg, w, l);
    Seen s{msg, w, l, {}};
    // Copied while the notice is handled, because a later request may overwrite the area. The area
    // must hold at least 64 bytes.
    if (self->area) s.area.assign(self->area, self->area + 64);
    self->seen.push_back(std::move(s));
    return 0;
  }
};

// Files of a pattern with the password digest at their start.
class PatternClips : public net::ClipBuilder {
 public:
  // One payload and 1000 bytes more, so that the file cannot fit in a single block's payload.
  std::size_t size = net::kClipBlockPayload + 1000;
  std::vector<net::ClipJob> jobs;
  net::ClipPart Build(const st::BankStore&, const net::ClipJob& job) override {
    jobs.push_back(job);
    net::ClipPart p;
    p.file = Expected(job.passwordDigest);
    return p;
  }
  std::vector<std::uint8_t> Expected(const std::array<std::uint8_t, 16>& digest) const {
    std::vector<std::uint8_t> f(size);
    // The value wraps at 256: byte 16 is 83 and byte 51 is 258 - 256 = 2.
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(i * 5 + 3);
    // The digest replaces the first 16 bytes, so files for different passwords differ; `size` must
    // be at least 16.
    std::memcpy(f.data(), digest.data(), 16);
    return f;
  }
};

// A recorder with no recordings that builds clips with `clips`.
class Recorder : public LoopbackRecorder {
 public:
  explicit Recorder(std::shared_ptr<net::ClipBuilder> clips) : LoopbackRecorder(configOf(std::move(clips))) {}

 private:
  // Static because it runs before the base class is constructed.
  static net::RecorderConfig configOf(std::shared_ptr<net::ClipBuilder> clips) {
    net::RecorderConfig c;
    c.allowAnonymous = true;
    c.disk = st::BankStore::FromRecords(st::StoreKind::kRecorderDisk, {}, {});
    c.clips = std::move(clips);
    return c;
  }
};

class RemoteClipCore : public ::testing::Test {
 protected:
  void SetUp() override { vistrel::win32::resetMachine(); }
  void TearDown() override {
    // The core goes first, while the window and the area still exist. Left to the members' own
    // order, `area` would be destroyed before it.
    core.reset();
    vistrel::win32::resetMachine();
  }
  // A core with the recorder as its open remote source.
  void Open(const Recorder& recorder) {
    core = std::make_unique<ISearchCore>(main.hwnd());
    core->BeginSearch(main.table(), main.staging(), 1);
    core->SetNetwork(true, "127.0.0.1", recorder.port(), 0, 0);
    core->m_bLoginProtocol = 0;
    ASSERT_TRUE(core->ReqRecDates(kDatesNetwork, 0));
    // Waiting for the error as well ends a failed opening at once instead of after 10 s.
    const Seen* opened = main.waitFor({kMsgDatesReady, kMsgError});
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(opened->message, kMsgDatesReady);
    ASSERT_EQ(core->m_nSourceType, core->m_nRemoteType);
    // Set last, so notices from the opening carry an empty copy.
    main.area = area.data();
  }

  vistrel::test::TempHome home;
  Main main;
  std::unique_ptr<ISearchCore> core;
  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(net::kClipAreaBytes, 0xEE);
};

}  // namespace

TEST_F(RemoteClipCore, EachAnswerIsInTheAreaBeforeItsNoticeAndThePasswordGoesAsItsDigest) {
  auto clips = std::make_shared<PatternClips>();
  Recorder recorder(clips);
  Open(recorder);
  BYTE* a = area.data();

  // The mask 0x24 sets bits 2 and 5. It is given only here and must turn up again in the job built
  // for the size request.
  core->ReqClipCopyScopeList(a, 1000, 2000, 0x24);
  const Seen* s = main.waitFor({kMsgRemoteScope, kMsgError});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->message, kMsgRemoteScope);
  std::uint32_t begin = 0, end = 0;
  // Reads the copy taken with the notice, not the live area.
  net::ReadClipScopeArea(s->area.data(), &begin, &end);
  EXPECT_EQ(begin, 1000u);
  EXPECT_EQ(end, 2000u);

  core->ReqClipCopyMeasureSize(a, begin, end, 0xFFFFFFFFu, 1);
  // The size notice is in the list so that one coming before the program has asked for it fails
  // the test.
  s = main.waitFor({kMsgRemoteAskSize, kMsgRemoteSize, kMsgError});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->message, kMsgRemoteAskSize);
  core->ReqClipCopySize(a);
  s = main.waitFor({kMsgRemoteSize, kMsgError});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->message, kMsgRemoteSize);
  std::uint8_t status = 0;
  std::uint32_t size = 0, next = 0;
  net::ReadClipSizeArea(s->area.data(), &status, &size, &next);
  EXPECT_EQ(status, net::kClipReady);
  EXPECT_EQ(size, clips->size);
  // Measuring has already built the file once, before any password was sent.
  ASSERT_EQ(clips->jobs.size(), 1u);
  EXPECT_EQ(clips->jobs[0].cameraMask, 0x24u);
  EXPECT_TRUE(clips->jobs[0].textIn);

  core->ReqClipCopyPassword(a, 1, "secret");
  std::vector<std::uint8_t> file(size);
  // `first` is 1 for the opening request and 0 for those after it; the block marked last ends the
  // loop.
  for (BYTE first = 1;; first = 0) {
    core->ReqClipCopyData(a, first);
    s = main.waitFor({kMsgRemoteData, kMsgError});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->message, kMsgRemoteData);
    net::ClipBlock block;
    // A block can be longer than the 64 bytes kept, so this reads the live area. Its pieces are
    // copied out before the next request can reuse it.
    ASSERT_TRUE(net::ReadClipBlock(a, area.size(), false, &block));
    for (const net::ClipPiece& p : block.pieces) std::memcpy(file.data() + p.offset, p.data, p.length);
    if (block.last) break;
  }
  // The recorder built the file again with the digest of the text typed.
  ASSERT_EQ(clips->jobs.size(), 2u);
  EXPECT_EQ(clips->jobs[1].passwordDigest, net::PasswordDigest("secret"));
  EXPECT_EQ(file, clips->Expected(net::PasswordDigest("secret")));

  core->ReqClipCopyCancel(a);
  s = main.waitFor({kMsgRemoteEnded, kMsgError});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->message, kMsgRemoteEnded);
}

TEST_F(RemoteClipCore, ARecorderWithoutClipsOrGoneGivesTheProgramsCodesAndACancelStillEnds) {
  {
    // A null builder makes a recorder that accepts the session but answers clip requests with an
    // error.
    Recorder recorder(nullptr);
    Open(recorder);
    core->ReqClipCopyScopeList(area.data(), 1000, 2000, 1);
    const Seen* s = main.waitFor({kMsgRemoteScope, kMsgError});
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->message, kMsgError);
    EXPECT_EQ(s->l, kErrRemoteNoClips);
  }
  auto clips = std::make_shared<PatternClips>();
  Recorder recorder(clips);
  Open(recorder);
  core->ReqClipCopyScopeList(area.data(), 1000, 2000, 1);
  ASSERT_NE(main.waitFor({kMsgRemoteScope}), nullptr);
  // Stopped only after the scope was answered, so the next request meets a session that had been
  // working.
  recorder.Stop();  // the recorder ends the session
  core->ReqClipCopyMeasureSize(area.data(), 1000, 2000, 100000000, 0);
  const Seen* s = main.waitFor({kMsgRemoteAskSize, kMsgError});
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->message, kMsgError);
  EXPECT_TRUE(s->l == kErrRemoteLost || s->l == kErrRemoteRefused) << s->l;
  core->ReqClipCopyCancel(area.data());
  // Waits for the end notice alone, passing over any error that comes before it.
  EXPECT_NE(main.waitFor({kMsgRemoteEnded}), nullptr);
  // Without a remote source the recorder is not asked at all.
  core->CancelLoading(true);
  core->ReqClipCopyData(area.data(), 1);
  s = main.waitFor({kMsgRemoteData, kMsgError});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->message, kMsgError);
  EXPECT_EQ(s->l, kErrRemoteNoClips);
}

}  // namespace remote_clip_test
