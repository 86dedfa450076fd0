// The core's link against tools/recorderd running in its own process on a
// made recording: logins, the store's information, dates, day index and
// frames as the local reader sees them, and hostile peers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "date_time.h"
#include "searchcore/net/clip_area.h"
#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"
#include "searchcore/store/manifest.h"
#include "sha256.h"
#include "recorderd_process.h"
#include "store_fixture.h"

namespace recorderd_test {

namespace net = searchcore::net;
namespace st = searchcore::store;

namespace {

std::string digestOf(const std::string& password) { return vistrel::toHex(vistrel::sha256(password)); }

using Recorderd = vistrel::test::RecorderdProcess;

class RecorderdTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new storetest::Machine();
    manifest_ = new st::Manifest();
    ASSERT_TRUE(machine_->Make("--cameras 2 --size 352x288 --fps 5 --gop 5 --audio on --textin 1 --site \"Store 7\" "
                               "--clip 2026-12-07T09:00:30,20",
                               manifest_));
    ASSERT_TRUE(Recorderd::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd", machine_->home() + "/users",
                                   "operator", "secret"));
    server_ = new Recorderd(std::string(VISTREL_BIN_DIR) + "/recorderd", machine_->home(), {"--users", machine_->home() + "/users", "--drive", "D",
                                               "--backup-drive", "F", "--login-seconds", "1",
                                               // Failed logins unpaced here: the pace and the locks have
                                               // tests of their own.
                                               "--login-pace-ms", "0", "--lock-after", "1000"});
    ASSERT_GT(server_->port(), 0) << server_->log();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete manifest_;
    delete machine_;
  }
  static net::RecorderLink::LoginFields operatorLogin() { return {true, "operator", digestOf("secret")}; }

  static storetest::Machine* machine_;
  static st::Manifest* manifest_;
  static Recorderd* server_;
};
storetest::Machine* RecorderdTest::machine_ = nullptr;
st::Manifest* RecorderdTest::manifest_ = nullptr;
Recorderd* RecorderdTest::server_ = nullptr;

}  // namespace

// What the command line answers before any recording is served: --help
// says how to run it and ends well; a mistyped option ends with the usage.
TEST(RecorderdCommandLine, HelpIsAnsweredAndAMistakeIsNot) {
  struct Case {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"--help", 0, "--idle-seconds N"},
      // Where the program looks, and how to tell it of another port.
      {"--help", 0, "default 10019"},
      {"--help", 0, "Search=N under [Port]"},
      // The lock's rule.
      {"--help", 0, "from another address it still logs in"},
      {"-h", 0, "usage: recorderd"},
      {"--hepl", 2, "unknown argument --hepl"},
  };
  for (const Case& c : cases) {
    const std::string command = std::string(VISTREL_BIN_DIR) + "/recorderd " + c.args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args << ":\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ":\n" << out;
  }
}

TEST_F(RecorderdTest, LoginTable) {
  struct Case {
    const char* what;
    net::RecorderLink::LoginFields login;
    int port;  // 0: the recorder's
    net::LinkError result;
  } cases[] = {
      {"right credentials", operatorLogin(), 0, net::LinkError::kNone},
      {"wrong password", {true, "operator", digestOf("Secret")}, 0, net::LinkError::kLoginRefused},
      {"unknown id", {true, "nobody", digestOf("secret")}, 0, net::LinkError::kLoginRefused},
      {"no login", {false, "", ""}, 0, net::LinkError::kAnonymousRefused},
      {"nothing listening", operatorLogin(), 1, net::LinkError::kUnreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net::RecorderLink link;
    EXPECT_EQ(link.open("127.0.0.1", c.port ? c.port : server_->port(), c.login, 3000), c.result);
    EXPECT_EQ(link.isOpen(), c.result == net::LinkError::kNone);
  }
  // Neither the password nor its digest reaches the recorder's log.
  const std::string log = server_->log();
  EXPECT_NE(log.find("user \"operator\" logged in"), std::string::npos) << log;
  EXPECT_EQ(log.find("secret"), std::string::npos);
  EXPECT_EQ(log.find(digestOf("secret")), std::string::npos);
  EXPECT_EQ(log.find(digestOf("Secret")), std::string::npos);
}

TEST_F(RecorderdTest, TheRecorderServesWhatTheLocalReaderReads) {
  std::shared_ptr<const st::BankStore> local;
  ASSERT_EQ(st::BankStore::OpenDrive('D', st::StoreKind::kRecorderDisk, &local), st::StoreError::kOk);
  net::RecorderLink link;
  ASSERT_EQ(link.open("localhost", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);

  net::InfoReply info;
  ASSERT_EQ(link.info(net::kSourceDisk, &info), net::LinkError::kNone);
  EXPECT_EQ(info.frames, local->frames().size());
  EXPECT_EQ(info.titles.site, local->titles().site);
  EXPECT_EQ(info.titles.cameras[1], local->titles().cameras[1]);
  std::int32_t first = 0, last = 0;
  ASSERT_TRUE(local->RecordingPeriod(1, &first, &last));
  EXPECT_EQ(info.periods[1], std::make_pair(first, last));

  std::vector<std::int32_t> days;
  ASSERT_EQ(link.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
  EXPECT_EQ(days, local->RecordedDays());
  ASSERT_EQ(days.size(), 1u);

  std::vector<IInxEntry> index;
  ASSERT_EQ(link.dayIndex(net::kSourceDisk, days[0], days[0] + 86400, &index), net::LinkError::kNone);
  ASSERT_EQ(index.size(), local->frames().size());
  st::FrameReader reader(local);
  int pictures = 0, audio = 0, text = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const IInxData& r = local->frames()[i];
    ASSERT_EQ(index[i].time, r.time);
    ASSERT_EQ(index[i].GetCamID(), r.GetCamID());
    ASSERT_EQ(index[i].Kind(), r.Kind());
    ASSERT_EQ(index[i].PayloadSize(), r.PayloadSize());
    net::FrameReply remote;
    ASSERT_EQ(link.frame(net::kSourceDisk, index[i].dataOffset, &remote), net::LinkError::kNone);
    st::Frame f;
    ASSERT_EQ(reader.Read(r, &f), st::StoreError::kOk);
    ASSERT_EQ(remote.status, net::kStatusOk);
    ASSERT_EQ(remote.data, std::vector<std::uint8_t>(f.data, f.data + f.size)) << i;
    EXPECT_EQ(remote.width, f.width);
    pictures += IsPictureKind(r.Kind());
    audio += r.Kind() == kFrameKindAudio;
    text += r.Kind() == kFrameKindText;
  }
  EXPECT_GT(pictures, 0);
  EXPECT_GT(audio, 0);
  EXPECT_GT(text, 0);
  net::FrameReply none;
  ASSERT_EQ(link.frame(net::kSourceDisk, 1u << 30, &none), net::LinkError::kNone);
  EXPECT_EQ(none.status, net::kStatusNoFrame);

  // The backup store holds the same recording.
  std::vector<std::int32_t> backupDays;
  ASSERT_EQ(link.dates(net::kSourceBackup, 0, &backupDays), net::LinkError::kNone);
  EXPECT_EQ(backupDays, days);
}

TEST_F(RecorderdTest, HostilePeersAreClosedAndOthersGoOn) {
  net::RecorderLink good;
  ASSERT_EQ(good.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"garbage", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}},
      {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0}},
      {"a request before the login", net::encode(net::encode(net::DatesRequest{}))},
      {"half a hello, then silence", [] {
         auto b = net::encode(net::encode(net::Hello{}));
         b.resize(b.size() - 3);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net::NetError e = net::NetError::kNone;
    net::Connection raw = net::Connection::connectTo("127.0.0.1", server_->port(), 3000, &e);
    ASSERT_TRUE(raw.isOpen());
    ::send(raw.fd(), c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
    // The recorder answers a refusal or nothing, and closes within its idle
    // limit (one second here).
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      auto m = raw.receive(3000, &e);
      if (!m) break;
      EXPECT_EQ(m->type, net::MessageType::Refused);
    }
    EXPECT_EQ(e, net::NetError::kClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    std::vector<std::int32_t> days;
    EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
    EXPECT_EQ(days.size(), 1u);
  }
}

// All the hostile peers at once, the silent ones held open: a logged-in
// session's requests are answered at once meanwhile, not after the silent
// peers' login deadline, and a fresh login still succeeds. The recorder of
// this run gives a login five seconds, so that the silent peers still stand
// open when the good session is done on any machine.
TEST_F(RecorderdTest, GoodSessionIsAnsweredWhileHostilePeersHang) {
  Recorderd server(std::string(VISTREL_BIN_DIR) + "/recorderd", machine_->home(),
                   {"--users", machine_->home() + "/users", "--drive", "D", "--backup-drive", "F", "--login-seconds",
                    "5", "--login-pace-ms", "0", "--lock-after", "1000"});
  ASSERT_GT(server.port(), 0) << server.log();
  net::RecorderLink good;
  ASSERT_EQ(good.open("127.0.0.1", server.port(), operatorLogin(), 3000), net::LinkError::kNone);
  auto halfHello = net::encode(net::encode(net::Hello{}));
  halfHello.resize(halfHello.size() - 3);
  const std::vector<std::vector<std::uint8_t>> hostile = {
      {},  // connects and says nothing
      halfHello,
      {0xFF, 0xFF, 0xFF, 0x7F, 1, 0},
      {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'},
      net::encode(net::encode(net::DatesRequest{})),
      {0x06, 0x00, 0x00},  // half a length prefix
  };
  // Two of each, more than the recorder keeps from one address before it
  // has logged in: the oldest are closed to make room for the newer.
  std::vector<net::Connection> peers;
  for (int round = 0; round < 2; ++round) {
    for (const auto& bytes : hostile) {
      net::NetError e = net::NetError::kNone;
      peers.push_back(net::Connection::connectTo("127.0.0.1", server.port(), 3000, &e));
      ASSERT_TRUE(peers.back().isOpen());
      if (!bytes.empty()) ::send(peers.back().fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
  }
  for (int i = 0; i < 5; ++i) {
    std::vector<std::int32_t> days;
    ASSERT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
    EXPECT_EQ(days.size(), 1u);
  }
  net::RecorderLink late;
  EXPECT_EQ(late.open("127.0.0.1", server.port(), operatorLogin(), 3000), net::LinkError::kNone);
  // Answered before the silent peers' deadline: the newest of them, half a
  // length prefix, still stands open, with nothing said to it.
  {
    net::NetError e = net::NetError::kNone;
    EXPECT_FALSE(peers.back().receive(0, &e));
    EXPECT_EQ(e, net::NetError::kTimedOut);
  }

  // Every hostile peer ends closed, with at most a refusal said to it.
  for (net::Connection& peer : peers) {
    net::NetError e = net::NetError::kNone;
    for (int n = 0; n < 4; ++n) {
      auto m = peer.receive(10000, &e);
      if (!m) break;
      EXPECT_EQ(m->type, net::MessageType::Refused);
    }
    EXPECT_EQ(e, net::NetError::kClosed);
  }
  std::vector<std::int32_t> days;
  EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
}

// A run of frames in one exchange answers as the single requests do, a
// missing frame within the run included, and the session goes on after it.
TEST_F(RecorderdTest, FrameRunAnswersAsSingleRequests) {
  net::RecorderLink link;
  ASSERT_EQ(link.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);
  std::vector<std::int32_t> days;
  ASSERT_EQ(link.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
  ASSERT_FALSE(days.empty());
  std::vector<IInxEntry> index;
  ASSERT_EQ(link.dayIndex(net::kSourceDisk, days[0], days[0] + 86400, &index), net::LinkError::kNone);
  ASSERT_GE(index.size(), 40u);
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < 40; ++i) numbers.push_back(index[i].dataOffset);
  numbers[17] = 1u << 30;  // no such frame
  std::vector<net::FrameReply> run;
  ASSERT_EQ(link.frames(net::kSourceDisk, numbers, &run), net::LinkError::kNone);
  ASSERT_EQ(run.size(), numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    SCOPED_TRACE(i);
    net::FrameReply single;
    ASSERT_EQ(link.frame(net::kSourceDisk, numbers[i], &single), net::LinkError::kNone);
    EXPECT_EQ(run[i].status, single.status);
    EXPECT_EQ(run[i].data, single.data);
    EXPECT_EQ(run[i].width, single.width);
  }
  EXPECT_EQ(run[17].status, net::kStatusNoFrame);
  EXPECT_EQ(link.frames(net::kSourceDisk, {}, &run), net::LinkError::kNone);
  EXPECT_TRUE(run.empty());
}

TEST_F(RecorderdTest, ARecorderSetToBuildNoClipsSaysSoAndTheSessionGoesOn) {
  Recorderd noClips(std::string(VISTREL_BIN_DIR) + "/recorderd", machine_->home(),
                    {"--users", machine_->home() + "/users", "--drive", "D", "--no-clips"});
  ASSERT_GT(noClips.port(), 0) << noClips.log();
  net::RecorderLink link;
  ASSERT_EQ(link.open("127.0.0.1", noClips.port(), operatorLogin(), 3000), net::LinkError::kNone);
  net::ClipScopeReply scope;
  ASSERT_EQ(link.clipScope({net::kSourceDisk, 1, 2, 1}, &scope), net::LinkError::kNone);
  EXPECT_EQ(scope.status, net::kStatusNoClips);
  // Measuring without a scope is out of turn; a cancel is always answered.
  EXPECT_EQ(link.clipCancel(), net::LinkError::kNone);
  net::InfoReply info;
  EXPECT_EQ(link.info(net::kSourceDisk, &info), net::LinkError::kNone);
}

// ---- logins that resist guessing, and peers that never log in ---------------------

namespace {

// Sends `m` on `c` and takes the answer.
std::optional<net::Message> Ask(net::Connection& c, const net::Message& m) {
  net::NetError e = net::NetError::kNone;
  if (!c.send(m, &e)) return std::nullopt;
  return c.receive(3000, &e);
}

std::uint16_t RefusalOf(const std::optional<net::Message>& m) {
  const auto r = m ? net::decodeRefused(*m) : std::nullopt;
  return r ? r->code : 0;
}

// Logs in as `id` with `password` from the loopback address `from`
// (127.0.0.2 is another peer address to the recorder than 127.0.0.1): 0
// when the recorder signed the login, else its refusal's code (-1 when it
// answered something else or nothing).
int LoginFrom(const char* from, int port, const std::string& id, const std::string& password) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{}, remote{};
  local.sin_family = remote.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  net::Connection c(fd);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
    return -1;
  const auto hello = Ask(c, net::encode(net::Hello{}));
  const auto welcome = net::decodeWelcome(hello.value_or(net::Message{}));
  if (!welcome) return hello ? RefusalOf(hello) : -1;
  const net::Login login{id, net::freshNonce()};
  const auto asked = Ask(c, net::encode(login));
  const auto challenge = net::decodeChallenge(asked.value_or(net::Message{}));
  if (!challenge) return asked && RefusalOf(asked) ? RefusalOf(asked) : -1;
  const auto auth = net::authMessage(welcome->version, login, welcome->nonce, *challenge);
  const net::ClientProof proof = net::clientProof(digestOf(password), *challenge, auth);
  const auto answer = Ask(c, net::encode(net::Proof{proof.proof}));
  if (const auto ok = net::decodeLoginOk(answer.value_or(net::Message{})))
    return net::proofsEqual(ok->signature, proof.serverSignature) ? 0 : -1;
  return answer && RefusalOf(answer) ? RefusalOf(answer) : -1;
}

// The fields of `id`'s line of a users file.
std::vector<std::string> EntryOf(const std::string& usersFile, const std::string& id) {
  std::ifstream in(usersFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (!fields.empty() && fields[0] == id) return fields;
  }
  return {};
}

template <std::size_t N>
std::array<std::uint8_t, N> Bytes(const std::string& hex) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N && 2 * i + 1 < hex.size(); ++i) out[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

}  // namespace

// Whoever reads the users file holds the salt, the iterations, the stored
// and the server key: none of them, nor the line, logs in, neither as the
// digest text the program would send nor as the client key of a proof
// made by hand. The right password logs in after them.
TEST_F(RecorderdTest, TheUsersFileAloneDoesNotLogIn) {
  const std::string usersFile = machine_->home() + "/users";
  const std::vector<std::string> entry = EntryOf(usersFile, "operator");
  ASSERT_EQ(entry.size(), 6u);
  std::stringstream file;
  file << std::ifstream(usersFile).rdbuf();
  EXPECT_EQ(file.str().find(digestOf("secret")), std::string::npos);
  EXPECT_EQ(file.str().find("secret"), std::string::npos);

  std::vector<std::string> keys(entry.begin() + 1, entry.end());
  keys.push_back(file.str().substr(0, file.str().find('\n')));
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    net::RecorderLink link;
    EXPECT_EQ(link.open("127.0.0.1", server_->port(), {true, "operator", key}, 3000), net::LinkError::kLoginRefused);
  }

  // By hand: the stored key in place of the client key it is the hash of.
  const auto stored = Bytes<net::kProofBytes>(entry[4]);
  net::NetError e = net::NetError::kNone;
  net::Connection c = net::Connection::connectTo("127.0.0.1", server_->port(), 3000, &e);
  ASSERT_TRUE(c.isOpen());
  const auto welcome = net::decodeWelcome(Ask(c, net::encode(net::Hello{})).value_or(net::Message{}));
  ASSERT_TRUE(welcome);
  net::Login login{"operator", net::freshNonce()};
  const auto challenge = net::decodeChallenge(Ask(c, net::encode(login)).value_or(net::Message{}));
  ASSERT_TRUE(challenge);
  EXPECT_EQ(challenge->salt, Bytes<net::kSaltBytes>(entry[3]));
  const auto auth = net::authMessage(welcome->version, login, welcome->nonce, *challenge);
  const auto signature = vistrel::hmacSha256(stored.data(), stored.size(), auth.data(), auth.size());
  net::Proof forged;
  for (std::size_t i = 0; i < forged.proof.size(); ++i) forged.proof[i] = stored[i] ^ signature[i];
  EXPECT_EQ(RefusalOf(Ask(c, net::encode(forged))), net::kRefusedLogin);

  net::RecorderLink good;
  ASSERT_EQ(good.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);
  std::vector<std::int32_t> days;
  EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
}

// A users file of the earlier form (the password's SHA-256 text, which logs
// in as it stands) is not served: the recorder says which entry and how to
// write it again, and ends.
TEST_F(RecorderdTest, AUsersFileOfTheEarlierFormIsRefusedWithHowToWriteItAgain) {
  const std::string old = machine_->home() + "/users.old";
  std::ofstream(old) << "# from before\noperator " << digestOf("secret") << "\n";
  const std::string err = machine_->home() + "/users.old.err";
  const std::string cmd = std::string(VISTREL_BIN_DIR) + "/recorderd --users " + old + " --drive D --port 0 2> " + err;
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::stringstream said;
  said << std::ifstream(err).rdbuf();
  EXPECT_NE(said.str().find("line 2"), std::string::npos) << said.str();
  EXPECT_NE(said.str().find("--add-user operator"), std::string::npos) << said.str();
  // Written again by the recorder's own writer, it is served.
  ASSERT_TRUE(Recorderd::AddUser(std::string(VISTREL_BIN_DIR) + "/recorderd", old, "operator", "secret"));
  const std::string folder = machine_->home() + "/again";
  std::filesystem::create_directories(folder);
  Recorderd again(std::string(VISTREL_BIN_DIR) + "/recorderd", folder, {"--users", old, "--drive", "D"});
  ASSERT_GT(again.port(), 0) << again.log();
  net::RecorderLink link;
  EXPECT_EQ(link.open("127.0.0.1", again.port(), operatorLogin(), 3000), net::LinkError::kNone);
}

// A wrong password tried again and again from one address is checked no
// faster than the pace, then locked: the right password too is refused at
// once while the lock lasts (it is not even checked), and served after it.
// Five wrong passwords from one address: each check waits longer after the
// one before, then the id is locked from that address alone; the right
// password from another address logs in at once, another id from the
// guessing address is still challenged, and the guessing address is served
// again once its lock is over.
TEST_F(RecorderdTest, WrongPasswordsAreSlowedThenLockTheirOwnAddressOnly) {
  constexpr int kPaceMs = 100, kLockAfter = 5, kLockSeconds = 2;
  const std::string folder = machine_->home() + "/guarded";
  std::filesystem::create_directories(folder);
  Recorderd guarded(std::string(VISTREL_BIN_DIR) + "/recorderd", folder,
                    {"--users", machine_->home() + "/users", "--drive", "D", "--login-pace-ms", std::to_string(kPaceMs),
                     "--lock-after", std::to_string(kLockAfter), "--lock-seconds", std::to_string(kLockSeconds)});
  ASSERT_GT(guarded.port(), 0) << guarded.log();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int waited = 0;  // the least time the paced checks so far take
  for (int i = 0; i < kLockAfter; ++i) {
    SCOPED_TRACE(i);
    const int refusal = LoginFrom("127.0.0.1", guarded.port(), "operator", "guess" + std::to_string(i));
    EXPECT_EQ(refusal, i + 1 < kLockAfter ? net::kRefusedLogin : net::kRefusedLocked);
    // The address's pace doubles with each failure.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(waited));
    waited += kPaceMs << i;
  }
  const auto locked = Clock::now();
  // Locked for the guessing address: refused at the id, before any
  // challenge, right password or not.
  {
    net::NetError e = net::NetError::kNone;
    net::Connection c = net::Connection::connectTo("127.0.0.1", guarded.port(), 3000, &e);
    ASSERT_TRUE(c.isOpen());
    ASSERT_TRUE(Ask(c, net::encode(net::Hello{})));
    EXPECT_EQ(RefusalOf(Ask(c, net::encode(net::Login{"operator", net::freshNonce()}))), net::kRefusedLocked);
  }
  EXPECT_EQ(LoginFrom("127.0.0.1", guarded.port(), "operator", "secret"), net::kRefusedLocked);
  // From another address the right password logs in, lock or no lock.
  EXPECT_EQ(LoginFrom("127.0.0.2", guarded.port(), "operator", "secret"), 0) << guarded.log();
  EXPECT_LT(Clock::now() - locked, std::chrono::seconds(kLockSeconds)) << "the login came after the lock was over";
  // Another id from the guessing address is not locked: it is challenged.
  {
    net::NetError e = net::NetError::kNone;
    net::Connection c = net::Connection::connectTo("127.0.0.1", guarded.port(), 3000, &e);
    ASSERT_TRUE(c.isOpen());
    ASSERT_TRUE(Ask(c, net::encode(net::Hello{})));
    EXPECT_TRUE(net::decodeChallenge(Ask(c, net::encode(net::Login{"nobody", net::freshNonce()})).value_or(net::Message{})));
  }
  // The guessing address is served once its lock is over, not before.
  net::RecorderLink good;
  net::LinkError result = net::LinkError::kLoginRefused;
  while (result == net::LinkError::kLoginRefused && Clock::now() - locked < std::chrono::seconds(kLockSeconds + 3)) {
    result = good.open("127.0.0.1", guarded.port(), operatorLogin(), 3000);
    if (result != net::LinkError::kNone) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(result, net::LinkError::kNone) << guarded.log();
  EXPECT_GE(Clock::now() - locked, std::chrono::seconds(kLockSeconds));
  std::vector<std::int32_t> days;
  EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
  const std::string log = guarded.log();
  EXPECT_NE(log.find("code 6"), std::string::npos) << log;
  EXPECT_EQ(log.find(digestOf("secret")), std::string::npos);
}

// 64 connections from the good client's own address that never log in
// (silent, after the hello, after the login without its proof) hold none
// of the sessions: the good client logs in beside each lot and is served,
// and every one of them ends closed within the one second given to log in.
// Bytes spread out do not buy more time.
TEST_F(RecorderdTest, IdleConnectionsDoNotKeepAGoodLoginOut) {
  const std::vector<std::uint8_t> hello = net::encode(net::encode(net::Hello{}));
  std::vector<std::uint8_t> login = hello;
  const auto loginBytes = net::encode(net::encode(net::Login{"operator", net::freshNonce()}));
  login.insert(login.end(), loginBytes.begin(), loginBytes.end());
  struct Lot {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } const lots[] = {{"silent", {}}, {"hello only", hello}, {"login without its proof", login}};
  using Clock = std::chrono::steady_clock;
  for (const Lot& lot : lots) {
    SCOPED_TRACE(lot.what);
    const auto start = Clock::now();
    std::vector<net::Connection> idle;
    for (int i = 0; i < 64; ++i) {
      net::NetError e = net::NetError::kNone;
      idle.push_back(net::Connection::connectTo("127.0.0.1", server_->port(), 3000, &e));
      ASSERT_TRUE(idle.back().isOpen());
      if (!lot.bytes.empty()) ::send(idle.back().fd(), lot.bytes.data(), lot.bytes.size(), MSG_NOSIGNAL);
    }
    net::RecorderLink good;
    ASSERT_EQ(good.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone) << server_->log();
    std::vector<std::int32_t> days;
    EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
    EXPECT_EQ(days.size(), 1u);
    for (net::Connection& peer : idle) {
      net::NetError e = net::NetError::kNone;
      for (int n = 0; n < 4; ++n) {
        auto m = peer.receive(3000, &e);
        if (!m) break;
      }
      EXPECT_EQ(e, net::NetError::kClosed);
    }
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(good.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
  }
  // A peer that sends its hello and then its login a byte at a time, each
  // within the silence a message may keep, is closed at the second all the
  // same.
  net::NetError e = net::NetError::kNone;
  net::Connection slow = net::Connection::connectTo("127.0.0.1", server_->port(), 3000, &e);
  ASSERT_TRUE(slow.isOpen());
  const auto start = Clock::now();
  ::send(slow.fd(), hello.data(), hello.size(), MSG_NOSIGNAL);
  bool closed = false;
  for (std::size_t i = 0; i < loginBytes.size() - 1 && !closed; ++i) {
    ::send(slow.fd(), &loginBytes[i], 1, MSG_NOSIGNAL);
    auto m = slow.receive(150, &e);
    closed = !m && e == net::NetError::kClosed;
  }
  for (int n = 0; n < 4 && !closed; ++n) closed = !slow.receive(3000, &e) && e == net::NetError::kClosed;
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  net::RecorderLink good;
  EXPECT_EQ(good.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);
}

// Peers of the good client's own address that reconnect the moment they
// are closed, more of them than the address may have in their login at
// once: silent ones or ones with half a hello, and ones that send their
// hello and login and never the proof. The recorder closes them to make
// room, and never the good client in the middle of its login: it logs in
// every time.
TEST_F(RecorderdTest, PeersReconnectingAtOnceDoNotKeepAGoodLoginOut) {
  // The default five seconds to log in: the peers are closed only to make
  // room, and a busy machine's slow login is not cut off.
  Recorderd server(std::string(VISTREL_BIN_DIR) + "/recorderd", machine_->home(),
                   {"--users", machine_->home() + "/users", "--drive", "D", "--backup-drive", "F"});
  ASSERT_GT(server.port(), 0) << server.log();
  auto halfHello = net::encode(net::encode(net::Hello{}));
  halfHello.resize(halfHello.size() - 3);
  std::vector<std::uint8_t> halfLogin = net::encode(net::encode(net::Hello{}));
  const auto loginBytes = net::encode(net::encode(net::Login{"operator", net::freshNonce()}));
  halfLogin.insert(halfLogin.end(), loginBytes.begin(), loginBytes.end());
  struct Lot {
    const char* what;
    int peers;
    std::vector<std::vector<std::uint8_t>> says;  // peer i sends says[i % size]
  } const lots[] = {
      {"silent, or half a hello", 20, {{}, halfHello}},
      {"hello and login, never the proof", 16, {halfLogin}},
  };
  for (const Lot& lot : lots) {
    SCOPED_TRACE(lot.what);
    std::atomic<bool> done{false};
    std::atomic<int> reconnects{0};
    std::vector<std::thread> peers;
    for (int i = 0; i < lot.peers; ++i) {
      peers.emplace_back([&, i] {
        const std::vector<std::uint8_t>& says = lot.says[i % lot.says.size()];
        while (!done.load()) {
          net::NetError e = net::NetError::kNone;
          net::Connection c = net::Connection::connectTo("127.0.0.1", server.port(), 3000, &e);
          if (!c.isOpen()) continue;
          if (!says.empty()) ::send(c.fd(), says.data(), says.size(), MSG_NOSIGNAL);
          while (!done.load() && c.receive(100, &e)) {
          }
          while (!done.load() && e == net::NetError::kTimedOut) c.receive(100, &e);
          reconnects.fetch_add(1);
        }
      });
    }
    int good = 0;
    std::string failed;
    for (int i = 0; i < 8; ++i) {
      net::RecorderLink link;
      const net::LinkError opened = link.open("127.0.0.1", server.port(), operatorLogin(), 3000);
      std::vector<std::int32_t> days;
      const net::LinkError asked = opened == net::LinkError::kNone ? link.dates(net::kSourceDisk, 0, &days) : opened;
      if (asked == net::LinkError::kNone) {
        ++good;
      } else {
        failed += " login " + std::to_string(i) + (opened == asked ? " opening: " : " asking: ") +
                  std::to_string(static_cast<int>(asked));
      }
    }
    // The peers were closed to make room, not left standing.
    while (reconnects.load() <= lot.peers) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    for (std::thread& t : peers) t.join();
    EXPECT_EQ(good, 8) << failed << "\n" << server.log().substr(0, 4000);
  }
}

// ---- clip copies the recorder builds ------------------------------------------------

namespace {

struct ClipRun {
  net::ClipSizeReply size;
  std::vector<std::uint8_t> file;  // the pieces put at their offsets
  bool complete = false;           // the last block came
};

// Scope, measure, an optional password and every data block of one part.
ClipRun CopyPart(net::RecorderLink& link, std::int32_t begin, std::int32_t end, std::uint32_t freeBytes,
                 const char* password) {
  ClipRun run;
  net::ClipScopeReply scope;
  EXPECT_EQ(link.clipScope({net::kSourceDisk, PackedTime::Of(begin).value, PackedTime::Of(end).value, 3}, &scope),
            net::LinkError::kNone);
  EXPECT_EQ(scope.status, net::kStatusOk);
  net::ClipSizeReply measuring;
  EXPECT_EQ(link.clipMeasure({scope.begin, scope.end, freeBytes, 1}, &measuring), net::LinkError::kNone);
  // Each ask waits a little for the build; a slow build answers "measuring"
  // and is asked again, as the program does.
  do {
    if (link.clipSize(&run.size) != net::LinkError::kNone) {
      ADD_FAILURE() << "the size was not answered";
      return run;
    }
  } while (run.size.status == net::kClipMeasuring);
  if (run.size.status != net::kClipReady && run.size.status != net::kClipSplit) return run;
  if (password) EXPECT_EQ(link.clipPassword({1, net::PasswordDigest(password)}), net::LinkError::kNone);
  run.file.assign(run.size.size, 0);
  for (int block = 0; block < 10000; ++block) {
    net::ClipDataReply reply;
    if (link.clipData(block == 0, &reply) != net::LinkError::kNone) return run;
    net::ClipBlock b;
    if (!net::ReadClipBlock(reply.block.data(), reply.block.size(), true, &b)) return run;
    for (const net::ClipPiece& p : b.pieces) {
      if (std::size_t{p.offset} + p.length > run.file.size()) return run;
      std::memcpy(run.file.data() + p.offset, p.data, p.length);
    }
    if (b.last) {
      run.complete = true;
      return run;
    }
  }
  return run;
}

struct Listing {
  int code;
  std::string out;
};
// The player's listing of a clip, `answer` on its standard input for the
// password it may ask (the question goes to its standard error, not here).
Listing ListClip(const std::string& host, const std::string& answer) {
  const std::string command =
      "echo '" + answer + "' | '" + std::string(VISTREL_BIN_DIR) + "/Reelbox.exe' --list '" + host + "' 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? ::pclose(p) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The listing's picture lines.
std::vector<std::string> Pictures(const std::string& listing) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < listing.size();) {
    std::size_t nl = listing.find('\n', at);
    if (nl == std::string::npos) nl = listing.size();
    const std::string line = listing.substr(at, nl - at);
    if (line.rfind("key ", 0) == 0 || line.rfind("dependent ", 0) == 0) lines.push_back(line);
    at = nl + 1;
  }
  return lines;
}

}  // namespace

TEST_F(RecorderdTest, ClipCopiesOfTheRecordingAnswerByWhatTheRangeAndTheFreeBytesAllow) {
  net::RecorderLink link;
  ASSERT_EQ(link.open("127.0.0.1", server_->port(), operatorLogin(), 3000), net::LinkError::kNone);
  link.requestTimeoutMs = 30000;
  std::vector<std::int32_t> days;
  ASSERT_EQ(link.dates(net::kSourceDisk, 0, &days), net::LinkError::kNone);
  ASSERT_FALSE(days.empty());
  std::vector<IInxEntry> index;
  ASSERT_EQ(link.dayIndex(net::kSourceDisk, days[0], days[0] + 86400, &index), net::LinkError::kNone);
  ASSERT_FALSE(index.empty());
  const std::int32_t first = index.front().time, last = index.back().time;
  const auto player = [] {
    std::ifstream in(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_FALSE(player.empty());

  // The whole recording with room to spare: one clip, the player at its
  // head, its length a multiple of 64 KB, its password the digest sent.
  const ClipRun whole = CopyPart(link, first, last, 0xFFFFFFFFu, "pass word");
  ASSERT_EQ(whole.size.status, net::kClipReady) << server_->log();
  ASSERT_TRUE(whole.complete);
  EXPECT_EQ(whole.file.size() % 65536, 0u);
  ASSERT_GT(whole.file.size(), player.size());
  EXPECT_TRUE(std::equal(player.begin(), player.end(), whole.file.begin()));
  const std::string clip = machine_->home() + "/whole.exe";
  std::ofstream(clip, std::ios::binary).write(reinterpret_cast<const char*>(whole.file.data()),
                                               static_cast<std::streamsize>(whole.file.size()));
  const Listing right = ListClip(clip, "pass word");
  ASSERT_EQ(right.code, 0) << right.out;
  const std::vector<std::string> pictures = Pictures(right.out);
  EXPECT_FALSE(pictures.empty());
  EXPECT_NE(right.out.find("textin "), std::string::npos) << right.out.substr(0, 1000);
  EXPECT_NE(ListClip(clip, "pass wore").code, 0);

  struct Case {
    const char* what;
    std::int32_t begin, end;
    std::uint32_t freeBytes;
    std::uint8_t status;
  } const cases[] = {
      {"a range before the recording", first - 600, first - 60, 0xFFFFFFFFu, net::kClipNothing},
      {"a range after it", last + 60, last + 600, 0xFFFFFFFFu, net::kClipNothing},
      {"free bytes below the player's own", first, last, 1u << 20, net::kClipNoRoom},
      {"free bytes of the room kept alone", first, last, 6u << 20, net::kClipNoRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CopyPart(link, c.begin, c.end, c.freeBytes, nullptr).size.status, c.status) << server_->log();
  }

  // Free bytes a little short of the whole clip: the part fits them and
  // ends before the second the next part begins with; the two parts hold
  // every picture once.
  ClipRun cut;
  std::uint32_t free = 0;
  for (std::uint32_t f = (7u << 20) + static_cast<std::uint32_t>(whole.file.size()); f > (6u << 20); f -= 32768) {
    cut = CopyPart(link, first, last, f, nullptr);
    if (cut.size.status == net::kClipSplit) {
      free = f;
      break;
    }
  }
  ASSERT_NE(free, 0u) << server_->log();
  ASSERT_TRUE(cut.complete);
  EXPECT_LE(cut.file.size(), free);
  PackedTime next;
  next.value = cut.size.nextBegin;
  const std::int32_t at = static_cast<std::int32_t>(next.ToTime());
  EXPECT_GT(at, first);
  EXPECT_LE(at, last);
  const ClipRun rest = CopyPart(link, at, last, 0xFFFFFFFFu, nullptr);
  ASSERT_EQ(rest.size.status, net::kClipReady);
  std::vector<std::string> inParts;
  for (const ClipRun* part : {static_cast<const ClipRun*>(&cut), &rest}) {
    const std::string file = machine_->home() + "/part.exe";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(part->file.data()),
                                                 static_cast<std::streamsize>(part->file.size()));
    const Listing l = ListClip(file, "");
    ASSERT_EQ(l.code, 0) << l.out;
    const auto lines = Pictures(l.out);
    inParts.insert(inParts.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(inParts, pictures);
}

namespace {

// A field of kB of /proc/<pid>/status ("VmRSS", "VmHWM"), in bytes; 0 when
// there is none.
std::uint64_t StatusBytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}

}  // namespace

// A clip of the whole store with no bound on the free bytes, its part far
// larger than a session may hold (a player program of 160 MB heads it): the
// part is sent whole while the recorder's memory grows by less than the
// bound at every moment of the copy.
TEST_F(RecorderdTest, AWholeStoreClipIsSentWithTheRecordersMemoryUnderItsBound) {
  constexpr std::uint64_t kBound = 64ull << 20, kLeast = 2 * kBound;
  const std::string player = machine_->Host('E') + "/big_player.exe";
  std::filesystem::copy_file(std::string(VISTREL_BIN_DIR) + "/Reelbox.exe", player,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(player, 160ull << 20);  // sparse: made at once
  const std::string folder = machine_->home() + "/whole";
  std::filesystem::create_directories(folder);
  Recorderd server(std::string(VISTREL_BIN_DIR) + "/recorderd", folder,
                   {"--users", machine_->home() + "/users", "--drive", "D", "--player", player});
  ASSERT_GT(server.port(), 0) << server.log();
  net::RecorderLink link;
  ASSERT_EQ(link.open("127.0.0.1", server.port(), operatorLogin(), 3000), net::LinkError::kNone);
  net::InfoReply info;
  ASSERT_EQ(link.info(net::kSourceDisk, &info), net::LinkError::kNone);
  const std::uint64_t before = StatusBytes(server.pid(), "VmRSS");
  ASSERT_GT(before, 0u);

  net::ClipScopeReply scope;
  ASSERT_EQ(link.clipScope({net::kSourceDisk, PackedTime::Of(info.periods[0].first).value,
                            PackedTime::Of(info.periods[0].second + 1).value, 0xFFFFFFFFu},
                           &scope),
            net::LinkError::kNone);
  ASSERT_EQ(scope.status, net::kStatusOk);
  net::ClipSizeReply size;
  ASSERT_EQ(link.clipMeasure({scope.begin, scope.end, 0xFFFFFFFFu, 0}, &size), net::LinkError::kNone);
  do ASSERT_EQ(link.clipSize(&size), net::LinkError::kNone);
  while (size.status == net::kClipMeasuring);
  ASSERT_EQ(size.status, net::kClipReady) << server.log();
  ASSERT_GE(size.size, kLeast) << "the store is too small to show the bound";
  std::uint64_t received = 0;
  bool last = false;
  for (bool first = true; !last; first = false) {
    net::ClipDataReply reply;
    ASSERT_EQ(link.clipData(first, &reply), net::LinkError::kNone);
    net::ClipBlock b;
    ASSERT_TRUE(net::ReadClipBlock(reply.block.data(), reply.block.size(), true, &b));
    for (const net::ClipPiece& p : b.pieces) {
      ASSERT_EQ(p.offset, received);
      received += p.length;
    }
    last = b.last;
  }
  EXPECT_EQ(received, size.size);
  // The peak of the recorder's resident memory over the whole copy.
  const std::uint64_t peak = StatusBytes(server.pid(), "VmHWM");
  EXPECT_LT(peak, before + kBound) << "peak " << (peak >> 20) << " MB, " << (before >> 20) << " MB before, part "
                                   << (size.size >> 20) << " MB";
}

}  // namespace recorderd_test
