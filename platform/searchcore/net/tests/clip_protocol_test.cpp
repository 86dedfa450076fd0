// Clip copies over the recorder protocol: the messages and the data block
// layout, the recorder's session with a builder, and the core's link to a
// recorder served in this process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "searchcore/net/clip_area.h"
#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/net/recorder_protocol.h"
#include "decode_cases.h"
#include "searchcore/store/bank_store.h"
#include "sha256.h"

namespace clip_protocol_test {

namespace net = searchcore::net;
namespace st = searchcore::store;

namespace {

// Hex text of the SHA-256, the form both `makeVerifier` and the link's credentials take for a
// login. A clip file's password goes through `net::PasswordDigest` instead, which gives 16 raw
// bytes; the two can't be swapped.
std::string digestOf(const std::string& password) { return vistrel::toHex(vistrel::sha256(password)); }

// A builder whose files are a counting pattern of a chosen size, the
// password digest at their start; it keeps the jobs it was given.
class PatternBuilder : public net::ClipBuilder {
 public:
  // Three full payloads and 17 bytes over, so the copy ends in a short fourth block.
  std::size_t size = 3 * net::kClipBlockPayload + 17;
  bool nothing = false, cut = false;
  std::uint32_t nextBegin = 0;
  // Not guarded by a lock, so a test reads it only after a size reply has said the build is over.
  std::vector<net::ClipJob> jobs;

  // `passwordAt` is left at its default, so a digest gets into this file only through the job's
  // `passwordDigest`. `HeldBuilder` takes the other way.
  net::ClipPart Build(const st::BankStore&, const net::ClipJob& job) override {
    jobs.push_back(job);
    net::ClipPart p;
    p.nothing = nothing;
    p.cut = cut;
    // Handed over even when `cut` is false; the session has to leave it out of its reply then,
    // which the status cases check.
    p.nextBegin = nextBegin;
    // Returns before a file is made: a part with nothing recorded has an empty one.
    if (nothing) return p;
    p.file = Expected(job.passwordDigest);
    return p;
  }
  std::vector<std::uint8_t> Expected(const std::array<std::uint8_t, 16>& digest) const {
    std::vector<std::uint8_t> f(size);
    // `i * 7` alone repeats every 256 bytes, which would hide a piece put 256 bytes off. The `i /
    // 251` term shifts it: byte 20 is 140, byte 276 is 141.
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    // The minimum keeps the copy inside a file shorter than a digest.
    std::memcpy(f.data(), digest.data(), std::min<std::size_t>(16, size));
    return f;
  }
};

// `clips` may be null, for a recorder that makes no clips. Only the recorder's disk is set, and it
// is empty; the case that asks for source 1 relies on there being no backup store.
net::RecorderConfig ConfigWith(std::shared_ptr<net::ClipBuilder> clips) {
  net::RecorderConfig c;
  c.allowAnonymous = true;
  c.disk = st::BankStore::FromRecords(st::StoreKind::kRecorderDisk, {}, {});
  c.clips = std::move(clips);
  return c;
}

// A session past its anonymous login.
void LogIn(net::RecorderSession& s) {
  bool close = false;
  // The hello has to come first. The login that follows has no user id, which asks for an
  // anonymous session, and `ConfigWith` allows one.
  s.handle(net::encode(net::Hello{}), &close);
  s.handle(net::encode(net::Login{}), &close);
  // A failed assertion returns from this helper only; the calling test runs on.
  ASSERT_TRUE(s.loggedIn());
}

net::Message One(net::RecorderSession& s, const net::Message& m, bool* close = nullptr) {
  bool c = false;
  auto answers = s.handle(m, &c);
  if (close) *close = c;
  // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value. With no
  // answer at all the caller gets a blank message instead of an index into an empty vector.
  // Messages that are rightly unanswered, as the password is, must go to `handle` directly.
  EXPECT_EQ(answers.size(), 1u);
  return answers.empty() ? net::Message{} : answers[0];
}

bool Refused(net::RecorderSession& s, const net::Message& m) {
  bool close = false;
  auto answers = s.handle(m, &close);
  // All three must hold: the session asks to close, gives a single answer, and that answer is a
  // refusal for a bad message. A refusal with another code counts as false.
  return close && answers.size() == 1 && net::decodeRefused(answers[0]) &&
         net::decodeRefused(answers[0])->code == net::kRefusedBadMessage;
}

// Applies a block's pieces to a file image.
void Apply(const net::ClipBlock& b, std::vector<std::uint8_t>* file) {
  for (const net::ClipPiece& p : b.pieces) {
    // Pieces may come in any order. With {4, 4 bytes} and then {0, 2 bytes} the file grows to 8
    // and the second piece is written without a resize. The length is widened first so that the
    // sum isn't held to 32 bits where `size_t` is wider.
    if (file->size() < p.offset + std::size_t{p.length}) file->resize(p.offset + std::size_t{p.length});
    std::memcpy(file->data() + p.offset, p.data, p.length);
  }
}

}  // namespace

TEST(ClipProtocol, MessagesDecodeWhatWasEncodedAndNothingCutOrLonger) {
  net::ClipPasswordRequest password;
  password.on = 1;
  password.digest.fill(0xAB);
  const std::uint8_t bytes[] = {1, 2, 3};
  // The pieces are out of file order on purpose, 10 before 0, since a block doesn't promise rising
  // offsets.
  const net::ClipDataReply data{net::WriteClipBlock(false, 40, {{10, bytes, 3}, {0, bytes, 1}})};
  // `ExpectStrictDecoding` takes a byte off each payload with `pop_back`, so a message added here
  // needs at least one payload byte.
  const net_test::DecodeCase cases[] = {
      {"scope", net::encode(net::ClipScopeRequest{1, 2, 3, 0x80000001u}),
       [](const net::Message& m) { return net::decodeClipScope(m).has_value(); }},
      {"scope reply", net::encode(net::ClipScopeReply{0, 5, 6}),
       [](const net::Message& m) { return net::decodeClipScopeReply(m).has_value(); }},
      {"measure", net::encode(net::ClipMeasureRequest{5, 6, 0xFFFFFFFFu, 1}),
       [](const net::Message& m) { return net::decodeClipMeasure(m).has_value(); }},
      {"size reply", net::encode(net::ClipSizeReply{1, 4096, 77}),
       [](const net::Message& m) { return net::decodeClipSizeReply(m).has_value(); }},
      {"password", net::encode(password), [](const net::Message& m) { return net::decodeClipPassword(m).has_value(); }},
      {"data", net::encode(net::ClipDataRequest{1}), [](const net::Message& m) { return net::decodeClipData(m).has_value(); }},
      {"data reply", net::encode(data), [](const net::Message& m) { return net::decodeClipDataReply(m).has_value(); }},
  };
  net_test::ExpectStrictDecoding(cases);
  // The table only shows that decoding succeeds; these check that the values come through it.
  const auto p = net::decodeClipPassword(net::encode(password));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->digest, password.digest);
  const auto s = net::decodeClipSizeReply(net::encode(net::ClipSizeReply{1, 4096, 77}));
  EXPECT_EQ(s->status, 1);
  EXPECT_EQ(s->size, 4096u);
  EXPECT_EQ(s->nextBegin, 77u);
}

TEST(ClipArea, BlocksWithCountsOrLengthsPastTheirBytesAreRefused) {
  const std::uint8_t bytes[] = {9, 8, 7, 6};
  // The indices below follow from this layout: a head of 13 bytes with the piece count in bytes 5
  // to 8, low byte first, then for each piece 4 bytes of offset, 4 of length and its data. The
  // first length is at 17 to 20, its data at 21 to 24, the second piece's head at 25, and the
  // block is 13 + 12 + 10 = 35 bytes.
  const auto good = net::WriteClipBlock(true, 100, {{4, bytes, 4}, {0, bytes, 2}});
  net::ClipBlock b;
  ASSERT_TRUE(net::ReadClipBlock(good.data(), good.size(), true, &b));
  EXPECT_TRUE(b.last);
  EXPECT_EQ(b.progress, 100u);
  ASSERT_EQ(b.pieces.size(), 2u);
  EXPECT_EQ(b.pieces[0].offset, 4u);
  EXPECT_EQ(b.pieces[1].length, 2u);
  EXPECT_EQ(std::memcmp(b.pieces[0].data, bytes, 4), 0);

  // Values just past the end and values near 2^32 are both tried, because the latter can wrap: 21
  // + (2^32 - 1) made in 32 bits is 20, which looks as if it were inside the block.
  struct Bad {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } bads[] = {
      {"count one more", [](std::vector<std::uint8_t>& v) { v[5] = 3; }},
      {"count near 2^32", [](std::vector<std::uint8_t>& v) { v[5] = v[6] = v[7] = v[8] = 0xFF; }},
      {"first length past the end", [](std::vector<std::uint8_t>& v) { v[13 + 4] = 200; }},
      {"length 2^32 - 1", [](std::vector<std::uint8_t>& v) { v[17] = v[18] = v[19] = v[20] = 0xFF; }},
      {"cut inside the second head", [](std::vector<std::uint8_t>& v) { v.resize(13 + 8 + 4 + 3); }},
      {"shorter than a head", [](std::vector<std::uint8_t>& v) { v.resize(12); }},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.what);
    auto v = good;
    bad.spoil(v);
    // Read with the exact size not demanded, so that the refusal has to come from the counts and
    // lengths themselves and not from a size that doesn't match.
    EXPECT_FALSE(net::ReadClipBlock(v.data(), v.size(), false, &b));
  }
  // In the area the bytes after the block are whatever was there before.
  auto area = good;
  // The block is 35 bytes, so 29 filler bytes follow it. The reader must stop after the two pieces
  // it counted; only when the exact size is demanded do the leftovers make it fail.
  area.resize(64, 0xEE);
  EXPECT_TRUE(net::ReadClipBlock(area.data(), area.size(), false, &b));
  EXPECT_FALSE(net::ReadClipBlock(area.data(), area.size(), true, &b));
}

TEST(ClipSession, AWholeCopyInBlocksCarriesTheBuiltFileWithThePasswordDigest) {
  auto builder = std::make_shared<PatternBuilder>();
  const net::RecorderConfig config = ConfigWith(builder);
  net::RecorderSession s(config);
  LogIn(s);
  const auto scope = net::decodeClipScopeReply(One(s, net::encode(net::ClipScopeRequest{0, 100, 200, 0x5})));
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->status, net::kStatusOk);
  EXPECT_EQ(scope->begin, 100u);
  EXPECT_EQ(scope->end, 200u);
  // The measure carries the range, the free bytes and the text flag but no cameras: the job's mask
  // of 0x5 has to be remembered from the scope request. The answer only says that the build has
  // begun.
  const auto begun = net::decodeClipSizeReply(One(s, net::encode(net::ClipMeasureRequest{100, 200, 0xFFFFFFFFu, 1})));
  ASSERT_TRUE(begun);
  EXPECT_EQ(begun->status, net::kClipMeasuring);
  // Asked just once, so the session has to give a quick build time to end before it answers.
  const auto size = net::decodeClipSizeReply(One(s, net::encodeClipSize()));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->status, net::kClipReady);
  EXPECT_EQ(size->size, builder->size);
  ASSERT_EQ(builder->jobs.size(), 1u);
  EXPECT_EQ(builder->jobs[0].cameraMask, 0x5u);
  EXPECT_TRUE(builder->jobs[0].textIn);
  // The build starts before a password is sent, so it is given the digest of the empty one.
  EXPECT_EQ(builder->jobs[0].passwordDigest, net::PasswordDigest(""));

  net::ClipPasswordRequest password{1, net::PasswordDigest("secret")};
  bool close = false;
  // The password has no answer, which is why `One` isn't used here.
  EXPECT_TRUE(s.handle(net::encode(password), &close).empty());
  std::vector<std::uint8_t> file;
  int blocks = 0;
  std::uint32_t lastProgress = 0;
  for (bool first = true;; first = false) {
    // 1 asks for the first block and 0 for the one after the last sent.
    const auto reply = net::decodeClipDataReply(One(s, net::encode(net::ClipDataRequest{first ? std::uint8_t{1} : std::uint8_t{0}})));
    ASSERT_TRUE(reply);
    net::ClipBlock b;
    ASSERT_TRUE(net::ReadClipBlock(reply->block.data(), reply->block.size(), true, &b));
    // The limit is on the whole block, heads included, not just on the file bytes in it.
    EXPECT_LE(reply->block.size(), net::kClipAreaBytes);
    EXPECT_GE(b.progress, lastProgress);
    lastProgress = b.progress;
    Apply(b, &file);
    ++blocks;
    // Ends the test if no block ever says it is the last.
    ASSERT_LT(blocks, 10);
    if (b.last) break;
  }
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(lastProgress, 100u);
  // The file must hold the later password's digest, although the first job had the empty
  // password's.
  EXPECT_EQ(file, builder->Expected(net::PasswordDigest("secret")));
  // The copy is over: more data is out of turn.
  EXPECT_TRUE(Refused(s, net::encode(net::ClipDataRequest{0})));
}

TEST(ClipSession, SizeStatusesFollowWhatTheBuilderMade) {
  struct Case {
    const char* what;
    bool nothing, cut;
    std::uint32_t freeBytes;
    std::uint8_t status;
    std::uint32_t next;
  } cases[] = {
      {"fits", false, false, 1u << 30, net::kClipReady, 0},
      {"exactly fits", false, false, 5000, net::kClipReady, 0},
      {"one byte short", false, false, 4999, net::kClipNoRoom, 0},
      {"cut into parts", false, true, 1u << 30, net::kClipSplit, 0x1234},
      {"nothing recorded", true, false, 1u << 30, net::kClipNothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto builder = std::make_shared<PatternBuilder>();
    // Room is enough when it equals the size: 5000 free bytes take this file, 4999 don't.
    builder->size = 5000;
    builder->nothing = c.nothing;
    builder->cut = c.cut;
    // Given in each case, but expected back only with `kClipSplit`; the other replies must say 0.
    builder->nextBegin = 0x1234;
    const net::RecorderConfig config = ConfigWith(builder);
    net::RecorderSession s(config);
    LogIn(s);
    One(s, net::encode(net::ClipScopeRequest{0, 1, 2, 1}));
    One(s, net::encode(net::ClipMeasureRequest{1, 2, c.freeBytes, 0}));
    const auto size = net::decodeClipSizeReply(One(s, net::encodeClipSize()));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->status, c.status);
    EXPECT_EQ(size->nextBegin, c.next);
    // Data only for a part that is ready or cut.
    const bool sends = c.status == net::kClipReady || c.status == net::kClipSplit;
    if (sends) {
      EXPECT_TRUE(net::decodeClipDataReply(One(s, net::encode(net::ClipDataRequest{1}))));
    } else {
      // This asks for the first block, so the refusal is due to the size status and not to a block
      // missed before it.
      EXPECT_TRUE(Refused(s, net::encode(net::ClipDataRequest{1})));
    }
  }
}

TEST(ClipSession, WithoutABuilderOrOutOfTurnAndCancel) {
  {
    const net::RecorderConfig config = ConfigWith(nullptr);
    net::RecorderSession s(config);
    LogIn(s);
    const auto scope = net::decodeClipScopeReply(One(s, net::encode(net::ClipScopeRequest{0, 1, 2, 1})));
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->status, net::kStatusNoClips);
    // A scope answered with `kStatusNoClips` leaves the session open but begins no copy, so a
    // measure after it is out of turn.
    EXPECT_TRUE(Refused(s, net::encode(net::ClipMeasureRequest{1, 2, 100, 0})));
  }
  auto builder = std::make_shared<PatternBuilder>();
  const net::RecorderConfig config = ConfigWith(builder);
  {
    net::RecorderSession s(config);
    LogIn(s);
    const auto scope = net::decodeClipScopeReply(One(s, net::encode(net::ClipScopeRequest{1, 1, 2, 1})));
    EXPECT_EQ(scope->status, net::kStatusNoSource);  // no backup store here
  }
  // `before` holds messages that are in turn, so that the refusal can only be for `outOfTurn`.
  struct Turn {
    const char* what;
    std::vector<net::Message> before;
    net::Message outOfTurn;
  } turns[] = {
      {"measure before a scope", {}, net::encode(net::ClipMeasureRequest{1, 2, 100, 0})},
      {"size before a measure", {net::encode(net::ClipScopeRequest{0, 1, 2, 1})}, net::encodeClipSize()},
      {"next block before the first",
       {net::encode(net::ClipScopeRequest{0, 1, 2, 1}), net::encode(net::ClipMeasureRequest{1, 2, 1u << 30, 0})},
       net::encode(net::ClipDataRequest{0})},
      {"password before a measure", {net::encode(net::ClipScopeRequest{0, 1, 2, 1})},
       net::encode(net::ClipPasswordRequest{1, {}})},
  };
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.what);
    // A new session for each case, as a refusal ends the one it happens in.
    net::RecorderSession s(config);
    LogIn(s);
    bool close = false;
    for (const net::Message& m : t.before) s.handle(m, &close);
    EXPECT_TRUE(Refused(s, t.outOfTurn));
  }
  // A cancel in the middle drops the copy; the session goes on.
  net::RecorderSession s(config);
  LogIn(s);
  One(s, net::encode(net::ClipScopeRequest{0, 1, 2, 1}));
  One(s, net::encode(net::ClipMeasureRequest{1, 2, 1u << 30, 0}));
  One(s, net::encodeClipSize());
  // The builder's file takes four blocks, so the copy is still under way when the cancel comes.
  One(s, net::encode(net::ClipDataRequest{1}));
  EXPECT_TRUE(net::isEmptyMessage(One(s, net::encodeClipCancel()), net::MessageType::ClipCancelled));
  EXPECT_TRUE(Refused(s, net::encode(net::ClipDataRequest{0})));
}

TEST(ClipLink, TheCoresLinkRunsACopyAgainstARecorderInThisProcess) {
  auto builder = std::make_shared<PatternBuilder>();
  // One full payload and 5 bytes: two blocks, the first not the last.
  builder->size = net::kClipBlockPayload + 5;
  net::RecorderConfig config = ConfigWith(builder);
  config.allowAnonymous = false;
  // The verifier is made from the same digest text the link logs in with below. The least number
  // of iterations keeps the login quick and is still one a client accepts.
  config.users["operator"] = net::makeVerifier(digestOf("secret"), net::freshNonce(), net::kMinIterations);
  net::Listener listener;
  // Port 0 lets the system pick a free one; the link reads it back from `listener.port()`.
  ASSERT_TRUE(listener.listenOn(0, true));
  std::atomic<bool> stop{false};
  // The thread uses `listener`, `config` and `stop` by reference, so it has to be joined before
  // they go. It serves a single connection, and ends without one if `accept` times out.
  std::thread recorder([&] {
    net::Connection c = listener.accept(5000);
    if (c.isOpen()) net::ServeConnection(std::move(c), config, 5000, 5000, stop, nullptr);
  });
  net::RecorderLink link;
  ASSERT_EQ(link.open("127.0.0.1", listener.port(), {true, "operator", digestOf("secret")}, 5000), net::LinkError::kNone);
  net::ClipScopeReply scope;
  ASSERT_EQ(link.clipScope({0, 10, 20, 3}, &scope), net::LinkError::kNone);
  EXPECT_EQ(scope.status, net::kStatusOk);
  net::ClipSizeReply size;
  // Measures the range the scope reply gave, not the one that was asked for.
  ASSERT_EQ(link.clipMeasure({scope.begin, scope.end, 1u << 30, 0}, &size), net::LinkError::kNone);
  EXPECT_EQ(size.status, net::kClipMeasuring);
  ASSERT_EQ(link.clipSize(&size), net::LinkError::kNone);
  EXPECT_EQ(size.status, net::kClipReady);
  ASSERT_EQ(link.clipPassword({1, net::PasswordDigest("pw")}), net::LinkError::kNone);
  std::vector<std::uint8_t> file;
  net::ClipDataReply data;
  ASSERT_EQ(link.clipData(true, &data), net::LinkError::kNone);
  net::ClipBlock b;
  ASSERT_TRUE(net::ReadClipBlock(data.block.data(), data.block.size(), true, &b));
  EXPECT_FALSE(b.last);
  // Copies the bytes out before the next `clipData` fills `data` again.
  Apply(b, &file);
  ASSERT_EQ(link.clipData(false, &data), net::LinkError::kNone);
  ASSERT_TRUE(net::ReadClipBlock(data.block.data(), data.block.size(), true, &b));
  EXPECT_TRUE(b.last);
  Apply(b, &file);
  EXPECT_EQ(file, builder->Expected(net::PasswordDigest("pw")));
  // A cancel is answered; a request out of turn ends the session.
  EXPECT_EQ(link.clipCancel(), net::LinkError::kNone);
  // The recorder refuses and closes, and the link reports that as `kClosed`, not as a status in
  // the reply.
  EXPECT_EQ(link.clipData(false, &data), net::LinkError::kClosed);
  EXPECT_FALSE(link.isOpen());
  // Stop and close come before the join, so that the recorder's thread has nothing left to wait
  // for.
  stop = true;
  link.close();
  recorder.join();
}

namespace {

// A builder that holds its build until it is let go, and says where its
// files keep the password record.
class HeldBuilder : public net::ClipBuilder {
 public:
  std::promise<void> go;
  // Has to stay below `go`: members are initialised in the order they are declared, and this one
  // takes its future from `go`.
  std::shared_future<void> gate = go.get_future().share();
  // Atomic because `Build` runs while the test's own thread goes on talking to the session.
  std::atomic<int> builds{0};
  net::ClipPart Build(const st::BankStore&, const net::ClipJob&) override {
    ++builds;
    gate.wait_for(std::chrono::seconds(10));  // bounded: a failed test still ends
    net::ClipPart p;
    // The job is ignored, so a password can reach this file only by being written into it
    // afterwards. The even fill makes each changed byte stand out.
    p.file.assign(2 * net::kClipBlockPayload, 0xAB);
    // Where the session may put the password record itself, which spares it a second build.
    p.passwordAt = 1000;
    return p;
  }
};

}  // namespace

TEST(ClipSession, ALongBuildIsAskedForUntilItEndsAndALaterPasswordGoesIntoTheBuiltFile) {
  auto builder = std::make_shared<HeldBuilder>();
  const net::RecorderConfig config = ConfigWith(builder);
  net::RecorderSession s(config);
  LogIn(s);
  One(s, net::encode(net::ClipScopeRequest{0, 1, 2, 1}));
  const auto begun = net::decodeClipSizeReply(One(s, net::encode(net::ClipMeasureRequest{1, 2, 1u << 30, 0})));
  ASSERT_TRUE(begun);
  EXPECT_EQ(begun->status, net::kClipMeasuring);
  // While the build runs the size says the measuring goes on.
  const auto still = net::decodeClipSizeReply(One(s, net::encodeClipSize()));
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, net::kClipMeasuring);
  builder->go.set_value();
  const auto size = net::decodeClipSizeReply(One(s, net::encodeClipSize()));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->status, net::kClipReady);
  EXPECT_EQ(size->size, 2 * net::kClipBlockPayload);

  // The password comes after the build: its digest goes into the record,
  // with no build again.
  bool close = false;
  EXPECT_TRUE(s.handle(net::encode(net::ClipPasswordRequest{1, net::PasswordDigest("secret")}), &close).empty());
  std::vector<std::uint8_t> file;
  for (bool first = true;; first = false) {
    const auto reply = net::decodeClipDataReply(One(s, net::encode(net::ClipDataRequest{first ? std::uint8_t{1} : std::uint8_t{0}})));
    ASSERT_TRUE(reply);
    net::ClipBlock b;
    ASSERT_TRUE(net::ReadClipBlock(reply->block.data(), reply->block.size(), true, &b));
    Apply(b, &file);
    if (b.last) break;
  }
  // Still one build after the password and all the blocks: the digest was written into the file
  // already made.
  EXPECT_EQ(builder->builds.load(), 1);
  ASSERT_EQ(file.size(), 2 * net::kClipBlockPayload);
  const auto digest = net::PasswordDigest("secret");
  // The record is 17 bytes: the `on` flag at 1000 and the 16 digest bytes at 1001 to 1016. Bytes
  // 999 and 1017 are its neighbours and must keep the fill.
  EXPECT_EQ(file[1000], 1);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), file.begin() + 1001));
  EXPECT_EQ(file[999], 0xAB);
  EXPECT_EQ(file[1017], 0xAB);
}

}  // namespace clip_protocol_test
