// The recorder protocol's messages and framing, and the recorder's session
// rules, without sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "searchcore/net/recorder_link.h"
#include "searchcore/net/recorder_protocol.h"
#include "decode_cases.h"
#include "sha256.h"
#include "test_home.h"

namespace protocol_test {

namespace net = searchcore::net;

namespace {

// A digest text as the site file keeps it.
std::string digestOf(const std::string& password) { return vistrel::toHex(vistrel::sha256(password)); }

net::InfoReply SampleInfo() {
  net::InfoReply r;
  r.frames = 1234;
  r.titles.recorderName = "REC-1";
  r.titles.site = "\xea\xb0\x80\xea\xb2\x8c";  // Korean site name
  r.titles.cameras[0] = "Door";
  r.titles.cameras[31] = std::string(255, 'x');
  r.titles.sensors[15] = "Till";
  r.periods[3] = {1796634000, 1796637600};
  return r;
}

net::DayIndexReply SampleIndex() {
  net::DayIndexReply r;
  r.next = 77;
  for (int i = 0; i < 3; ++i) {
    IInxEntry e;
    e.time = 1796634000 + i;
    e.dataOffset = static_cast<std::uint32_t>(i * 5);
    e.SetCamera(i * 11);
    e.kindByte = kFrameKindKey;
    e.SetPayloadSize(100u + i);
    r.entries.push_back(e);
  }
  return r;
}

}  // namespace

TEST(RecorderProtocol, EveryMessageDecodesWhatWasEncodedAndNothingCutOrLonger) {
  net::Welcome welcome;
  welcome.nonce.fill(7);
  net::Login login;
  login.userId = "operator";
  login.nonce.fill(9);
  net::Challenge challenge;
  challenge.salt.fill(3);
  net::Proof proof;
  proof.proof.fill(4);
  net::LoginOk ok;
  ok.signature.fill(5);
  net::FrameReply frame;
  frame.width = 352;
  frame.height = 288;
  frame.data = {1, 2, 3, 4, 5};
  net::DatesReply dates;
  dates.days = {1796598000, 1796684400};
  const net_test::DecodeCase cases[] = {
      {"hello", net::encode(net::Hello{}), [](const net::Message& m) { return net::decodeHello(m).has_value(); }},
      {"welcome", net::encode(welcome), [](const net::Message& m) { return net::decodeWelcome(m).has_value(); }},
      {"login", net::encode(login), [](const net::Message& m) { return net::decodeLogin(m).has_value(); }},
      {"challenge", net::encode(challenge), [](const net::Message& m) { return net::decodeChallenge(m).has_value(); }},
      {"proof", net::encode(proof), [](const net::Message& m) { return net::decodeProof(m).has_value(); }},
      {"login ok", net::encode(ok), [](const net::Message& m) { return net::decodeLoginOk(m).has_value(); }},
      {"refused", net::encode(net::Refused{net::kRefusedLogin}),
       [](const net::Message& m) { return net::decodeRefused(m).has_value(); }},
      {"info", net::encodeInfo({net::kSourceBackup}), [](const net::Message& m) { return net::decodeInfo(m).has_value(); }},
      {"dates", net::encode(net::DatesRequest{0, 1796598000}),
       [](const net::Message& m) { return net::decodeDates(m).has_value(); }},
      {"day index", net::encode(net::DayIndexRequest{1, 10, 20, 30}),
       [](const net::Message& m) { return net::decodeDayIndex(m).has_value(); }},
      {"frame", net::encode(net::FrameRequest{0, 99}), [](const net::Message& m) { return net::decodeFrame(m).has_value(); }},
      {"info reply", net::encode(SampleInfo()),
       [](const net::Message& m) { return net::decodeInfoReply(m).has_value(); }},
      {"dates reply", net::encode(dates), [](const net::Message& m) { return net::decodeDatesReply(m).has_value(); }},
      {"index reply", net::encode(SampleIndex()),
       [](const net::Message& m) { return net::decodeDayIndexReply(m).has_value(); }},
      {"frame reply", net::encode(frame), [](const net::Message& m) { return net::decodeFrameReply(m).has_value(); }},
  };
  net_test::ExpectStrictDecoding(cases);

  // Fields survive the trip.
  const auto info = net::decodeInfoReply(net::encode(SampleInfo()));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->titles.site, SampleInfo().titles.site);
  EXPECT_EQ(info->titles.cameras[31].size(), 255u);
  EXPECT_EQ(info->periods[3], SampleInfo().periods[3]);
  const auto index = net::decodeDayIndexReply(net::encode(SampleIndex()));
  ASSERT_TRUE(index);
  EXPECT_EQ(index->next, 77u);
  ASSERT_EQ(index->entries.size(), 3u);
  EXPECT_EQ(index->entries[2], SampleIndex().entries[2]);
  EXPECT_EQ(index->entries[2].GetCamID(), 22);
}

TEST(RecorderProtocol, CountsAndLengthsPastThePayloadAreRefused) {
  // A dates reply whose count claims more days than it carries.
  net::Message m = net::encode(net::DatesReply{0, {1, 2}});
  m.payload[1] = 3;
  EXPECT_FALSE(net::decodeDatesReply(m));
  // An index count over the page limit.
  net::Message idx = net::encode(net::DayIndexReply{});
  idx.payload[5] = 0xFF, idx.payload[6] = 0xFF, idx.payload[7] = 0xFF, idx.payload[8] = 0x7F;
  EXPECT_FALSE(net::decodeDayIndexReply(idx));
  // A user id longer than 16 bytes, and a text length past the payload.
  net::Message login = net::encode(net::Login{});
  login.payload[0] = 17;
  login.payload.insert(login.payload.begin() + 1, 17, 'a');
  EXPECT_FALSE(net::decodeLogin(login));
  net::Message info = net::encode(SampleInfo());
  info.payload[5] = 250;  // the recorder name's length
  EXPECT_FALSE(net::decodeInfoReply(info));
  // Hello without the magic, or with its versions the wrong way round.
  net::Message hello = net::encode(net::Hello{});
  hello.payload[0] ^= 1;
  EXPECT_FALSE(net::decodeHello(hello));
  EXPECT_FALSE(net::decodeHello(net::encode(net::Hello{3, 2})));
  // Iterations a client would work on for nothing, or for ever.
  for (std::uint32_t n : {net::kMinIterations - 1, net::kMaxIterations + 1, 0u, 0xFFFFFFFFu})
    EXPECT_FALSE(net::decodeChallenge(net::encode(net::Challenge{{}, n}))) << n;
}

TEST(RecorderProtocol, FramingTakesWholeMessagesFedInAnyPiecesAndBreaksOnBadLengths) {
  std::vector<std::uint8_t> stream;
  const net::Message a = net::encode(SampleInfo()), b = net::encode(net::FrameRequest{1, 5}), c = net::encodeBye();
  for (const auto* m : {&a, &b, &c}) {
    const auto bytes = net::encode(*m);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  for (std::size_t piece : {1u, 3u, 7u, 1000u}) {
    SCOPED_TRACE(piece);
    net::MessageReader reader;
    std::vector<net::Message> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      ASSERT_TRUE(reader.feed(stream.data() + at, std::min(piece, stream.size() - at)));
      while (auto m = reader.take()) got.push_back(std::move(*m));
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].payload, a.payload);
    EXPECT_EQ(got[1].type, net::MessageType::Frame);
    EXPECT_EQ(got[2].type, net::MessageType::Bye);
    EXPECT_EQ(reader.pending(), 0u);
  }
  struct Bad {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } bad[] = {
      {"length 0", {0, 0, 0, 0}},
      {"length 1", {1, 0, 0, 0, 1}},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F}},
      {"unknown type", {2, 0, 0, 0, 0x63, 0}},
  };
  for (const Bad& x : bad) {
    SCOPED_TRACE(x.what);
    net::MessageReader reader;
    reader.feed(x.bytes.data(), x.bytes.size());
    EXPECT_FALSE(reader.take());
    EXPECT_TRUE(reader.broken());
  }
  // Half a message waits for the rest.
  net::MessageReader half;
  const auto bytes = net::encode(b);
  half.feed(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(half.take());
  EXPECT_FALSE(half.broken());
}

namespace {

// One login through a session, as the core's link makes it with the digest
// text `digest`; `forge`, when given, makes the proof instead. The answers
// to the last message sent.
struct LoginRun {
  std::vector<net::Message> answers;
  bool close = false;
  std::optional<net::Challenge> challenge;
  std::array<std::uint8_t, net::kProofBytes> expectedSignature{};
};
using Forge = std::function<std::array<std::uint8_t, net::kProofBytes>(const net::Challenge&,
                                                                       const std::vector<std::uint8_t>& auth)>;
LoginRun RunLogin(net::RecorderSession& session, const std::string& id, const std::string& digest,
                  const Forge& forge = nullptr) {
  LoginRun run;
  auto answers = session.handle(net::encode(net::Hello{}), &run.close);
  const auto welcome = answers.size() == 1 ? net::decodeWelcome(answers[0]) : std::nullopt;
  if (!welcome) {
    ADD_FAILURE() << "no welcome";
    return run;
  }
  net::Login login;
  login.userId = id;
  login.nonce = net::freshNonce();
  run.answers = session.handle(net::encode(login), &run.close);
  if (run.answers.size() != 1 || !(run.challenge = net::decodeChallenge(run.answers[0]))) return run;
  const auto auth = net::authMessage(welcome->version, login, welcome->nonce, *run.challenge);
  const net::ClientProof proof = net::clientProof(digest, *run.challenge, auth);
  run.expectedSignature = proof.serverSignature;
  run.answers = session.handle(net::encode(net::Proof{forge ? forge(*run.challenge, auth) : proof.proof}), &run.close);
  return run;
}

}  // namespace

TEST(RecorderSession, LoginRules) {
  net::RecorderConfig config;
  const net::LoginVerifier verifier = net::makeVerifier(digestOf("secret"), net::freshNonce(), net::kMinIterations);
  config.users["operator"] = verifier;
  // What the users file holds of the user, tried as the key of a proof:
  // the stored key in place of the client key, and each key as the digest.
  const Forge storedKeyAsClientKey = [&](const net::Challenge&, const std::vector<std::uint8_t>& auth) {
    const auto sig = vistrel::hmacSha256(verifier.storedKey.data(), 32, auth.data(), auth.size());
    std::array<std::uint8_t, net::kProofBytes> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = verifier.storedKey[i] ^ sig[i];
    return p;
  };
  auto hex = [](const std::array<std::uint8_t, net::kProofBytes>& k) {
    vistrel::Sha256Digest d{};
    std::copy(k.begin(), k.end(), d.begin());
    return vistrel::toHex(d);
  };
  struct Case {
    const char* what;
    bool anonymousAllowed;
    std::string id, digest;  // id "" asks for an anonymous session
    Forge forge;
    bool admitted;
    std::uint16_t refusal;
  } cases[] = {
      {"right credentials", false, "operator", digestOf("secret"), nullptr, true, 0},
      {"wrong password", false, "operator", digestOf("Secret"), nullptr, false, net::kRefusedLogin},
      {"unknown id", false, "intruder", digestOf("secret"), nullptr, false, net::kRefusedLogin},
      {"the stored key as the client key", false, "operator", "", storedKeyAsClientKey, false, net::kRefusedLogin},
      {"the stored key as the digest", false, "operator", hex(verifier.storedKey), nullptr, false, net::kRefusedLogin},
      {"the server key as the digest", false, "operator", hex(verifier.serverKey), nullptr, false, net::kRefusedLogin},
      {"no login", false, "", "", nullptr, false, net::kRefusedAnonymous},
      {"no login where allowed", true, "", "", nullptr, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config.allowAnonymous = c.anonymousAllowed;
    net::RecorderSession session(config);
    const LoginRun run = RunLogin(session, c.id, c.digest, c.forge);
    ASSERT_EQ(run.answers.size(), 1u);
    EXPECT_EQ(session.loggedIn(), c.admitted);
    // A user is challenged whether known or not; an anonymous login is not.
    EXPECT_EQ(run.challenge.has_value(), !c.id.empty());
    if (c.admitted) {
      const auto ok = net::decodeLoginOk(run.answers[0]);
      ASSERT_TRUE(ok);
      // The recorder proves it holds the user's keys.
      EXPECT_EQ(ok->signature, c.id.empty() ? decltype(ok->signature){} : run.expectedSignature);
      EXPECT_FALSE(run.close);
    } else {
      const auto r = net::decodeRefused(run.answers[0]);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->code, c.refusal);
      EXPECT_TRUE(run.close);
    }
  }
  // An unknown id's salt is its own and stays the same, as a user's does.
  auto saltOf = [&](const std::string& id) {
    net::RecorderSession session(config);
    return RunLogin(session, id, "").challenge.value_or(net::Challenge{}).salt;
  };
  EXPECT_EQ(saltOf("intruder"), saltOf("intruder"));
  EXPECT_NE(saltOf("intruder"), saltOf("intruder2"));
  EXPECT_EQ(saltOf("operator"), verifier.salt);
}

// The guard's pace and locks, per id and per address, on a clock of its
// own: a few tens of milliseconds stand for the recorder's seconds.
TEST(LoginGuard, PacesPerIdAndPerAddressAndLocksThePair) {
  using Clock = std::chrono::steady_clock;
  const std::atomic<bool> never{false};
  const auto far = [] { return Clock::now() + std::chrono::seconds(5); };
  auto wrong = [] { return false; };
  auto right = [] { return true; };
  using O = net::LoginGuard::Outcome;
  {
    // Wrong passwords are checked further apart each time, then the id is
    // locked from that address.
    net::LoginGuard guard({50, 3, 1});
    const auto start = Clock::now();
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kLocked);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50 + 100));
    // Locked: from that address the right password is not even checked.
    bool checked = false;
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, [&] { return checked = true; }), O::kLocked);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(guard.locked("operator", "10.0.0.1"));
    // The id from another address, and another id from that address, are
    // not locked: they log in once their turn comes.
    EXPECT_FALSE(guard.locked("operator", "10.0.0.9"));
    EXPECT_FALSE(guard.locked("guest", "10.0.0.1"));
    EXPECT_EQ(guard.check("operator", "10.0.0.9", far(), never, right), O::kOk);
    EXPECT_EQ(guard.check("guest", "10.0.0.1", far(), never, right), O::kOk);
  }
  {
    // One id tried from many addresses is paced all the same, many ids from
    // one address too; a turn later than the deadline is not waited for.
    net::LoginGuard guard({10000, 100, 100});
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("operator", "10.0.0.2", far(), never, wrong), O::kNoTurn);
    EXPECT_EQ(guard.check("guest", "10.0.0.1", far(), never, right), O::kNoTurn);
    // A stop ends the wait.
    const std::atomic<bool> stopped{true};
    net::LoginGuard slow({300, 100, 100});
    EXPECT_EQ(slow.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(slow.check("operator", "10.0.0.1", far(), stopped, right), O::kNoTurn);
  }
  {
    // The pace of an id stops growing at a few times the first, so that its
    // turn from another address comes within a login's time; that of an
    // address grows on.
    net::LoginGuard guard({50, 100, 100});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    auto soon = [] { return Clock::now() + std::chrono::milliseconds(net::LoginGuard::kMostIdGaps * 50 + 100); };
    EXPECT_EQ(guard.check("guest", "10.0.0.1", soon(), never, right), O::kNoTurn);
    EXPECT_EQ(guard.check("operator", "10.0.0.2", soon(), never, right), O::kOk);
  }
  {
    // The lock counts one id's failures in a row from one address; a
    // success of the pair forgets them, one from elsewhere does not.
    net::LoginGuard guard({0, 2, 100});
    EXPECT_EQ(guard.check("operator", "10.0.0.2", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, right), O::kOk);
    EXPECT_EQ(guard.check("operator", "10.0.0.2", far(), never, wrong), O::kLocked);
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("guest", "10.0.0.1", far(), never, wrong), O::kRefused);
    EXPECT_EQ(guard.check("operator", "10.0.0.1", far(), never, wrong), O::kLocked);
    EXPECT_EQ(guard.check("guest", "10.0.0.1", far(), never, wrong), O::kLocked);
  }
}

TEST(RecorderSession, NothingIsAnsweredBeforeTheLoginAndVersionsMustMeet) {
  net::RecorderConfig config;
  config.allowAnonymous = true;
  auto refusalOf = [](const std::vector<net::Message>& answers) -> int {
    if (answers.size() != 1) return -1;
    const auto r = net::decodeRefused(answers[0]);
    return r ? r->code : -1;
  };
  {
    net::RecorderSession session(config);
    bool close = false;
    EXPECT_EQ(refusalOf(session.handle(net::encodeInfo({0}), &close)), net::kRefusedBadMessage);
    EXPECT_TRUE(close);
  }
  {
    net::RecorderSession session(config);
    bool close = false;
    session.handle(net::encode(net::Hello{}), &close);
    EXPECT_EQ(refusalOf(session.handle(net::encode(net::DatesRequest{}), &close)), net::kRefusedBadMessage);
    EXPECT_TRUE(close);
  }
  {
    net::RecorderSession session(config);
    bool close = false;
    // A client of the first version, whose login the recorder no longer takes.
    EXPECT_EQ(refusalOf(session.handle(net::encode(net::Hello{1, 1}), &close)), net::kRefusedVersion);
    EXPECT_TRUE(close);
  }
  {
    // Logged in, a store that is not there is said so; a client's message
    // of the recorder's kind ends the session.
    net::RecorderSession session(config);
    bool close = false;
    session.handle(net::encode(net::Hello{}), &close);
    session.handle(net::encode(net::Login{}), &close);
    ASSERT_TRUE(session.loggedIn());
    auto answers = session.handle(net::encodeInfo({net::kSourceBackup}), &close);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(net::decodeInfoReply(answers[0])->status, net::kStatusNoSource);
    EXPECT_EQ(refusalOf(session.handle(net::encode(net::Welcome{}), &close)), net::kRefusedBadMessage);
    EXPECT_TRUE(close);
  }
}

TEST(RecorderUsers, FileHoldsVerifiersThatItsWriterMakesAndRefusesTheOldForm) {
  vistrel::test::TempHome home;
  const std::string path = home.path() + "/users";
  std::string why;
  std::ofstream(path) << "# users\n\n";
  ASSERT_TRUE(net::WriteUserEntry(path, "operator", "old", net::kMinIterations, &why)) << why;
  ASSERT_TRUE(net::WriteUserEntry(path, "guest", "", net::kMinIterations, &why)) << why;
  ASSERT_TRUE(net::WriteUserEntry(path, "operator", "secret", net::kMinIterations + 1, &why)) << why;
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // Neither the password nor its digest text is kept; the remark stays.
  EXPECT_EQ(text.str().find("secret"), std::string::npos);
  EXPECT_EQ(text.str().find(digestOf("secret")), std::string::npos);
  EXPECT_EQ(text.str().rfind("# users\n", 0), 0u) << text.str();
  std::map<std::string, net::LoginVerifier> users;
  ASSERT_TRUE(net::ReadUsersFile(path, &users, &why)) << why;
  ASSERT_EQ(users.size(), 2u);
  // The id written again is the new password's, salted afresh.
  const net::LoginVerifier& v = users["operator"];
  EXPECT_EQ(v.iterations, net::kMinIterations + 1);
  const net::LoginVerifier again = net::makeVerifier(digestOf("secret"), v.salt, v.iterations);
  EXPECT_EQ(v.storedKey, again.storedKey);
  EXPECT_EQ(v.serverKey, again.serverKey);
  EXPECT_NE(users["guest"].salt, v.salt);

  const std::string d = digestOf("secret");
  const std::string entry = text.str().substr(text.str().find("operator "));
  const std::string good = entry.substr(0, entry.find('\n'));
  struct Bad {
    std::string line;
    const char* said;
  } bad[] = {
      {"operator " + d, "--add-user operator"},  // the earlier form
      {"operator secret", "expected"},
      {good + " extra", "expected"},
      {"operator scram-sha-256 100 " + good.substr(good.find(' ', 23)), "expected"},
      {std::string(17, 'u') + good.substr(8), "expected"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.line);
    std::ofstream(path) << "# users\n" << b.line << "\n";
    std::map<std::string, net::LoginVerifier> none;
    EXPECT_FALSE(net::ReadUsersFile(path, &none, &why));
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;
    EXPECT_NE(why.find(b.said), std::string::npos) << why;
  }
  for (const std::string& id : {std::string(""), std::string(17, 'u'), std::string("two words"), std::string("#x")})
    EXPECT_FALSE(net::WriteUserEntry(path, id, "secret", net::kMinIterations, &why)) << id;
}

}  // namespace protocol_test
