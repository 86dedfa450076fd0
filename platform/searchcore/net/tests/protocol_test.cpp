// The recorder protocol's messages and framing, and the recorder's session
// rules, without sockets.
#include <gtest/gtest.h>

#include <functional>
#include <fstream>
#include <map>

#include "searchcore/net/recorder_link.h"
#include "searchcore/net/recorder_protocol.h"
#include "decode_cases.h"
#include "sha256.h"
#include "test_home.h"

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
  login.proof.fill(9);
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

TEST(RecorderSession, LoginRules) {
  net::RecorderConfig config;
  config.users["operator"] = digestOf("secret");
  struct Case {
    const char* what;
    bool anonymousAllowed;
    std::string id, password;  // password "" with id "" asks for an anonymous session
    bool zeroProof;
    bool admitted;
    std::uint16_t refusal;
  } cases[] = {
      {"right credentials", false, "operator", "secret", false, true, 0},
      {"wrong password", false, "operator", "Secret", false, false, net::kRefusedLogin},
      {"unknown id", false, "intruder", "secret", false, false, net::kRefusedLogin},
      {"no login", false, "", "", true, false, net::kRefusedAnonymous},
      {"no login where allowed", true, "", "", true, true, 0},
      {"anonymous with a proof", true, "", "secret", false, false, net::kRefusedAnonymous},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config.allowAnonymous = c.anonymousAllowed;
    net::RecorderSession session(config);
    bool close = false;
    auto answers = session.handle(net::encode(net::Hello{}), &close);
    ASSERT_EQ(answers.size(), 1u);
    const auto welcome = net::decodeWelcome(answers[0]);
    ASSERT_TRUE(welcome);
    EXPECT_FALSE(close);
    net::Login login;
    login.userId = c.id;
    if (!c.zeroProof) login.proof = net::loginProof(digestOf(c.password), welcome->nonce, c.id);
    answers = session.handle(net::encode(login), &close);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(session.loggedIn(), c.admitted);
    if (c.admitted) {
      EXPECT_EQ(answers[0].type, net::MessageType::LoginOk);
      EXPECT_FALSE(close);
    } else {
      const auto r = net::decodeRefused(answers[0]);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->code, c.refusal);
      EXPECT_TRUE(close);
    }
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
    EXPECT_EQ(refusalOf(session.handle(net::encode(net::Hello{2, 5}), &close)), net::kRefusedVersion);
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

TEST(RecorderUsers, FileHoldsIdsAndDigestsOnly) {
  vistrel::test::TempHome home;
  const std::string path = home.path() + "/users";
  const std::string d = digestOf("secret");
  {
    std::ofstream(path) << "# users\n\noperator " << d << "\r\nguest " << digestOf("") << "\n";
    std::map<std::string, std::string> users;
    std::string why;
    ASSERT_TRUE(net::ReadUsersFile(path, &users, &why)) << why;
    EXPECT_EQ(users.size(), 2u);
    EXPECT_EQ(users["operator"], d);
  }
  for (const std::string& line : {std::string("operator secret"), "operator " + d + " extra", "operator " + std::string(64, 'G'),
                                  std::string(17, 'u') + " " + d}) {
    SCOPED_TRACE(line);
    std::ofstream(path) << line << "\n";
    std::map<std::string, std::string> users;
    std::string why;
    EXPECT_FALSE(net::ReadUsersFile(path, &users, &why));
    EXPECT_NE(why.find("line 1"), std::string::npos);
  }
}
