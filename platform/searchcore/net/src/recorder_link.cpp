/*
 * Holds both ends of the recorder protocol. ServeConnection receives messages and passes them to a
 * RecorderSession, which moves through Hello, Login and Proof to Ready and returns the answers to
 * send; an anonymous login skips Proof. RecorderLink is the asking side: open() runs the same
 * handshake, and later requests share its one channel under a mutex. Logins are checked against
 * verifiers from the users file, paced by a LoginGuard that sessions can share. A clip copy keeps
 * its state in the session and must go in order: scope, measure, size, optional password, then
 * data.
 */
#include "searchcore/net/recorder_link.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "md5.h"
#include "sha256.h"
#include "win32/paths.h"

namespace searchcore::net {

namespace st = searchcore::store;

// ---- users ---------------------------------------------------------------------

namespace {

constexpr char kScheme[] = "scram-sha-256";

// Upper-case digits are refused, so an entry has just one accepted spelling.
bool isHex(const std::string& s, std::size_t digits) {
  return s.size() == digits &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Turns two digits into one byte: "a7" gives 10 * 16 + 7 = 167. The length must be exactly 2 * N,
// and a refused text leaves out untouched.
template <std::size_t N>
bool fromHex(const std::string& s, std::array<std::uint8_t, N>* out) {
  if (!isHex(s, 2 * N)) return false;
  // isHex has passed, so a character above '9' can only be 'a' to 'f'.
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i < N; ++i) (*out)[i] = static_cast<std::uint8_t>(digit(s[2 * i]) << 4 | digit(s[2 * i + 1]));
  return true;
}

// Writes lower-case digits, the only kind fromHex takes back.
template <std::size_t N>
std::string toHex(const std::array<std::uint8_t, N>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

// The id of a users-file line, or "" for a blank line or a remark.
std::string lineId(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return {};
  std::istringstream fields(line);
  std::string id;
  fields >> id;
  return id;
}

}  // namespace

// Stops at the first bad line and returns false, leaving in users the entries read before it. When
// an id appears twice, the later line wins.
bool ReadUsersFile(const std::string& hostPath, std::map<std::string, LoginVerifier>* users, std::string* why) {
  std::ifstream in(hostPath);
  if (!in) {
    if (why) *why = "cannot read " + hostPath;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string id = lineId(line);
    if (id.empty()) continue;
    std::istringstream fields(line);
    std::string scheme, iterations, salt, stored, server, extra;
    // The first read takes the id, which lineId has already found, and the second overwrites it
    // with the scheme.
    fields >> scheme >> scheme;
    const std::string where = hostPath + " line " + std::to_string(number) + ": ";
    // An entry of just an id and 64 hex digits gets its own message. With more fields after it the
    // line goes on to the general check, where its scheme does not match.
    if (isHex(scheme, 64) && !(fields >> extra)) {
      if (why)
        *why = where + "the entry of \"" + id +
               "\" is the password's SHA-256 text, which logs in as it stands, and is no longer read; "
               "write it again with: recorderd --users " + hostPath + " --add-user " + id;
      return false;
    }
    fields >> iterations >> salt >> stored >> server;
    LoginVerifier v;
    char* end = nullptr;
    // strtoul stops at the first character it cannot use, so "5000x" leaves end at the x and is
    // refused below. An empty text would pass that end test, so it has a test of its own.
    const unsigned long count = std::strtoul(iterations.c_str(), &end, 10);
    if (id.size() > kMaxUserIdBytes || scheme != kScheme || iterations.empty() || *end != '\0' ||
        count < kMinIterations || count > kMaxIterations || !fromHex(salt, &v.salt) ||
        !fromHex(stored, &v.storedKey) || !fromHex(server, &v.serverKey) || (fields >> extra)) {
      if (why)
        *why = where + "expected \"<id of at most 16 characters> " + kScheme + " <iterations " +
               std::to_string(kMinIterations) + " to " + std::to_string(kMaxIterations) +
               "> <salt: 32 lower-case hex digits> <stored key: 64> <server key: 64>\" as recorderd --add-user writes it";
      return false;
    }
    v.iterations = static_cast<std::uint32_t>(count);
    (*users)[id] = v;
  }
  return true;
}

// Adds a user or replaces one. The other lines, remarks included, are copied in their order and
// the new entry goes last; a file that cannot be opened counts as having no lines. The result is
// written beside the old file and then renamed over it.
bool WriteUserEntry(const std::string& hostPath, const std::string& userId, const std::string& password,
                    std::uint32_t iterations, std::string* why) {
  // The file splits its fields at white space and takes a leading '#' as a remark, so an id with
  // either could not be read back.
  if (userId.empty() || userId.size() > kMaxUserIdBytes ||
      std::any_of(userId.begin(), userId.end(), [](unsigned char c) { return c <= ' ' || c == '#' || c >= 0x7f; })) {
    if (why) *why = "a user id is 1 to 16 printable characters without spaces or '#'";
    return false;
  }
  if (iterations < kMinIterations || iterations > kMaxIterations) {
    if (why) *why = "iterations are " + std::to_string(kMinIterations) + " to " + std::to_string(kMaxIterations);
    return false;
  }
  // The login is keyed by the password's digest text, as the program keeps it.
  const LoginVerifier v = makeVerifier(vistrel::toHex(vistrel::sha256(password)), freshNonce(), iterations);
  std::vector<std::string> lines;
  {
    std::ifstream in(hostPath);
    std::string line;
    while (std::getline(in, line))
      if (lineId(line) != userId) lines.push_back(line);
  }
  lines.push_back(userId + " " + kScheme + " " + std::to_string(iterations) + " " + toHex(v.salt) + " " +
                  toHex(v.storedKey) + " " + toHex(v.serverKey));
  const std::string temp = hostPath + ".part";
  // A part file left by an earlier run is removed, so the stream below creates a new one.
  std::remove(temp.c_str());
  {
    std::ofstream out(temp, std::ios::trunc);
    // Access is narrowed to the owner before the first line is written, so the verifiers do not
    // sit in a file with wider rights.
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    for (const std::string& line : lines) out << line << "\n";
    // Flushing brings out a write error, such as a full disk, while the old users file is still in
    // place.
    out.flush();
    if (!out) {
      if (why) *why = "cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  // The rename swaps the whole file in one step, so a reader finds the old list or the new one and
  // not half of either.
  if (std::rename(temp.c_str(), hostPath.c_str()) != 0) {
    if (why) *why = "cannot replace " + hostPath;
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// ---- login guard ------------------------------------------------------------------------

LoginGuard::Record& LoginGuard::record(std::map<std::string, Record>& table, const std::string& key,
                                       Clock::time_point now) {
  // Forget what no longer paces or locks, so that made-up ids cannot grow
  // the tables without end.
  constexpr std::size_t kMostKept = 4096;
  // A key that already has a record adds nothing to the table, so the clearing runs only for a new
  // key in a full one.
  if (table.size() >= kMostKept && table.find(key) == table.end()) {
    const auto forget = std::chrono::seconds(pace_.lockSeconds);
    for (auto it = table.begin(); it != table.end();) {
      const Record& r = it->second;
      // An entry goes only if it is not locked, its next turn has come and its last failure is
      // older than the lock time. erase returns the following entry, which keeps the walk valid.
      it = r.lockedUntil <= now && r.nextTurn <= now && now - r.lastFailure > forget ? table.erase(it) : std::next(it);
    }
    if (table.size() >= kMostKept) {
      // When nothing had run out, the entry with the oldest failure makes room, so a table of 4096
      // is back at 4096 after the insert.
      auto oldest = std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
        return a.second.lastFailure < b.second.lastFailure;
      });
      table.erase(oldest);
    }
  }
  return table[key];
}

// Records one failure and sets when the next try may run. A quiet time longer than lockSeconds
// starts the count again.
void LoginGuard::fail(Record& r, Clock::time_point now, std::int64_t mostGapMs) {
  if (now - r.lastFailure > std::chrono::seconds(pace_.lockSeconds)) r.failures = 0;
  r.lastFailure = now;
  ++r.failures;
  std::int64_t gap = pace_.failureGapMs;
  // The gap doubles with each failure in a row. With a first gap of 500 ms and a limit of 3000,
  // failures one to four give 500, 1000, 2000 and 3000. Stopping once the limit is reached keeps a
  // long run of failures from overflowing the number.
  for (int n = 1; n < r.failures && gap < mostGapMs; ++n) gap *= 2;
  r.nextTurn = now + std::chrono::milliseconds(std::min(gap, mostGapMs));
}

namespace {
// The line feed keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would share
// a key.
std::string pairKey(const std::string& userId, const std::string& address) { return userId + '\n' + address; }
}  // namespace

// Looks up without creating a record, so asking does not fill the table. The session asks this
// before it sends a challenge.
bool LoginGuard::locked(const std::string& userId, const std::string& address) {
  std::lock_guard lock(mutex_);
  const auto it = pairs_.find(pairKey(userId, address));
  return it != pairs_.end() && it->second.lockedUntil > Clock::now();
}

// Waits until both the id and the address may try again, then runs the given check once and books
// the result. It gives kLocked for a locked pair, without running the check, and kNoTurn when the
// turn would come after the deadline or a stop is asked for.
LoginGuard::Outcome LoginGuard::check(const std::string& userId, const std::string& address,
                                      Clock::time_point deadline, const std::atomic<bool>& stop,
                                      const std::function<bool()>& check) {
  std::unique_lock lock(mutex_);
  const std::string key = pairKey(userId, address);
  for (;;) {
    const auto now = Clock::now();
    // Fetched anew on every pass, because the mutex is released during the wait and another thread
    // may erase records meanwhile. The three come from separate tables, so making room in one
    // cannot remove a record just fetched from another.
    Record& user = record(users_, userId, now);
    Record& from = record(addresses_, address, now);
    Record& pair = record(pairs_, key, now);
    if (pair.lockedUntil > now) return Outcome::kLocked;
    // The later of the two turns counts, so changing only the id or only the address does not
    // shorten the wait.
    const auto turn = std::max(user.nextTurn, from.nextTurn);
    if (turn <= now) {
      // The check runs under the lock: it is short (two HMACs), and no
      // second check of the same id or address can slip in beside it.
      if (check()) {
        // The address keeps its record: a good login does not wipe out the pacing that failures
        // with other ids have earned it. The references user and pair must not be used after these
        // erasures.
        users_.erase(userId);
        pairs_.erase(key);
        return Outcome::kOk;
      }
      fail(user, now, std::int64_t{kMostIdGaps} * pace_.failureGapMs);
      fail(from, now, std::int64_t{kMostAddressGaps} * pace_.failureGapMs);
      // The pair counts failures in a row to its lock; it paces nothing.
      if (now - pair.lastFailure > std::chrono::seconds(pace_.lockSeconds)) pair.failures = 0;
      pair.lastFailure = now;
      // With lockAfter at 5, the fifth failure in a row locks the pair. The count returns to 0, so
      // after the lock a full run is needed for the next one.
      if (++pair.failures >= pace_.lockAfter) {
        pair.failures = 0;
        pair.lockedUntil = now + std::chrono::seconds(pace_.lockSeconds);
      }
      // Other waiting checks look at the tables again, since the turns they were waiting for may
      // have moved.
      changed_.notify_all();
      // A pair locked earlier has already returned above, so kLocked here means that this very
      // failure set the lock.
      return pair.lockedUntil > now ? Outcome::kLocked : Outcome::kRefused;
    }
    // A turn beyond the deadline is given up at once rather than waited for in vain.
    if (turn > deadline || stop.load()) return Outcome::kNoTurn;
    // Short waits, so that a stop is seen.
    changed_.wait_until(lock, std::min(turn, now + std::chrono::milliseconds(100)));
  }
}

// The MD5 of the text's bytes without a terminator, used for clip passwords. Logins do not use it;
// WriteUserEntry hashes with SHA-256.
std::array<std::uint8_t, kPasswordDigestBytes> PasswordDigest(const std::string& text) {
  std::array<std::uint8_t, kPasswordDigestBytes> d{};
  MD5Digest(text.data(), static_cast<unsigned>(text.size()), d.data());
  return d;
}

// ---- clip parts --------------------------------------------------------------------------

bool ClipPart::read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
  // A part lives either in stored or in the memory of file, and stored comes first when it is set.
  if (stored) return stored->read(offset, out, n);
  // Compared by subtraction, because offset + n could wrap around. With 100 bytes, offset 90 and n
  // 20, only 10 are left and the read fails.
  if (offset > file.size() || file.size() - offset < n) return false;
  std::memcpy(out, file.data() + offset, n);
  return true;
}

// Overwrites bytes in place and cannot make an in-memory part longer, so a measured size stays
// true.
bool ClipPart::write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) {
  if (stored) return stored->write(offset, bytes, n);
  if (offset > file.size() || file.size() - offset < n) return false;
  std::memcpy(file.data() + offset, bytes, n);
  return true;
}

// ---- recorder session ------------------------------------------------------------------

RecorderSession::RecorderSession(const RecorderConfig& config) : config_(config) {}

// Needed before the login messages are handled, since the guard counts by this address and waits
// no longer than this deadline. The stop flag is only pointed to and must outlive the session.
void RecorderSession::setPeer(const std::string& address, const std::atomic<bool>* stop,
                              std::chrono::steady_clock::time_point loginDeadline) {
  address_ = address;
  stop_ = stop;
  loginDeadline_ = loginDeadline;
}

// Fills in both halves of a refusal: the message to send and the order to close after it.
std::vector<Message> RecorderSession::refuse(std::uint16_t code, bool* close) {
  *close = true;
  return {encode(Refused{code})};
}

// Null for an unknown source number as well as for a store that is not configured; the callers
// answer both with kStatusNoSource.
const st::BankStore* RecorderSession::storeOf(std::uint8_t source) const {
  if (source == kSourceDisk) return config_.disk.get();
  if (source == kSourceBackup) return config_.backup.get();
  return nullptr;
}

// A reader is made on first use and then kept for the session, one per source. An unknown number
// first lands on the backup entry, and the test on source then turns it away.
st::FrameReader* RecorderSession::readerOf(std::uint8_t source) {
  auto& reader = source == kSourceDisk ? diskReader_ : backupReader_;
  const auto& s = source == kSourceDisk ? config_.disk : config_.backup;
  if (!s || source > kSourceBackup) return nullptr;
  if (!reader) reader = std::make_unique<st::FrameReader>(s);
  return reader.get();
}

// Takes one message and returns its answers, possibly none. Before Ready each state accepts a
// single kind of message, and anything else ends the session with a refusal.
std::vector<Message> RecorderSession::handle(const Message& m, bool* close) {
  *close = false;
  switch (state_) {
    case State::Hello: {
      const auto hello = decodeHello(m);
      if (!hello) return refuse(kRefusedBadMessage, close);
      // The two version ranges must overlap. If this side speaks 2 to 4 and the peer 3 to 6, both
      // tests pass and the smaller upper end, 4, is used.
      if (hello->lowest > kVersion || hello->highest < kLowestVersion) return refuse(kRefusedVersion, close);
      Welcome w;
      w.version = std::min<std::uint16_t>(hello->highest, kVersion);
      w.nonce = freshNonce();
      // The nonce and the version are kept because handleProof must build the signed text from
      // exactly what was sent here.
      nonce_ = w.nonce;
      version_ = w.version;
      state_ = State::Login;
      return {encode(w)};
    }
    case State::Login: {
      const auto login = decodeLogin(m);
      if (!login) return refuse(kRefusedBadMessage, close);
      if (login->userId.empty()) {
        if (!config_.allowAnonymous) return refuse(kRefusedAnonymous, close);
        state_ = State::Ready;
        return {encode(LoginOk{})};
      }
      if (config_.guard && config_.guard->locked(login->userId, address_)) return refuse(kRefusedLocked, close);
      login_ = *login;
      const auto user = config_.users.find(login->userId);
      // Points into the configured users, so the entry must stay where it is until the proof has
      // been checked.
      verifier_ = user != config_.users.end() ? &user->second : nullptr;
      if (verifier_) {
        challenge_.salt = verifier_->salt;
        challenge_.iterations = verifier_->iterations;
      } else {
        // An unknown id is challenged as a known one is: a salt of its own
        // that stays the same, the usual iterations.
        const vistrel::Sha256Digest mac = vistrel::hmacSha256(
            config_.unknownSaltKey.data(), config_.unknownSaltKey.size(), login->userId.data(), login->userId.size());
        // Only the front of the MAC is used, as much as a salt holds.
        std::memcpy(challenge_.salt.data(), mac.data(), challenge_.salt.size());
        challenge_.iterations = kDefaultIterations;
      }
      state_ = State::Proof;
      return {encode(challenge_)};
    }
    case State::Proof:
      return handleProof(m, close);
    case State::Ready:
      break;
  }

  switch (m.type) {
    case MessageType::Bye:
      *close = true;
      return {};
    case MessageType::Info: {
      const auto r = decodeInfo(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      InfoReply reply;
      const st::BankStore* s = storeOf(r->source);
      if (!s) {
        reply.status = kStatusNoSource;
        return {encode(reply)};
      }
      reply.frames = static_cast<std::uint32_t>(s->frames().size());
      const st::StoreTitles& t = s->titles();
      reply.titles.recorderName = t.recorderName;
      reply.titles.site = t.site;
      for (std::size_t c = 0; c < kCameras; ++c) reply.titles.cameras[c] = t.cameras[c];
      for (std::size_t c = 0; c < kSensors; ++c) reply.titles.sensors[c] = t.sensors[c];
      for (int c = 0; c < static_cast<int>(kCameras); ++c) {
        std::int32_t first = 0, last = 0;
        // A camera without a recording period keeps the period the reply was created with.
        if (s->RecordingPeriod(c, &first, &last)) reply.periods[c] = {first, last};
      }
      return {encode(reply)};
    }
    case MessageType::Dates: {
      const auto r = decodeDates(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      DatesReply reply;
      if (const st::BankStore* s = storeOf(r->source))
        reply.days = s->RecordedDays(r->cutoff);
      else
        reply.status = kStatusNoSource;
      return {encode(reply)};
    }
    case MessageType::DayIndex: {
      const auto r = decodeDayIndex(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      DayIndexReply reply;
      const st::BankStore* s = storeOf(r->source);
      if (!s) {
        reply.status = kStatusNoSource;
        return {encode(reply)};
      }
      const auto& frames = s->frames();
      // A value above 0 in after is the frame index where the last page stopped and takes the
      // place of the search by time.
      std::size_t i = r->after > 0 ? r->after : s->Seek(r->from);
      for (; i < frames.size() && frames[i].time < r->to; ++i) {
        // The page is full and frame i is still to come, so its index becomes the next page's
        // start. When the range ends first, next is left alone, and the asking side takes 0 as the
        // end.
        if (reply.entries.size() == kIndexPage) {
          reply.next = static_cast<std::uint32_t>(i);
          break;
        }
        IInxEntry e = IInxEntry::FromRecord(frames[i]);
        // The entry carries the frame's index in this store in place of its data offset; a Frame
        // request names its frame by that same index.
        e.dataOffset = static_cast<std::uint32_t>(i);
        reply.entries.push_back(e);
      }
      return {encode(reply)};
    }
    case MessageType::Frame: {
      const auto r = decodeFrame(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      FrameReply reply;
      const st::BankStore* s = storeOf(r->source);
      st::FrameReader* reader = readerOf(r->source);
      if (!s || !reader) {
        reply.status = kStatusNoSource;
      } else if (r->frame >= s->frames().size()) {
        reply.status = kStatusNoFrame;
      } else {
        st::Frame f;
        if (reader->Read(s->frames()[r->frame], &f) != st::StoreError::kOk) {
          reply.status = kStatusDamaged;
        } else {
          reply.width = static_cast<std::uint16_t>(f.width);
          reply.height = static_cast<std::uint16_t>(f.height);
          reply.data.assign(f.data, f.data + f.size);
        }
      }
      return {encode(reply)};
    }
    case MessageType::ClipScope:
    case MessageType::ClipMeasure:
    case MessageType::ClipSize:
    case MessageType::ClipPassword:
    case MessageType::ClipData:
    case MessageType::ClipCancel:
      return handleClip(m, close);
    default:
      return refuse(kRefusedBadMessage, close);
  }
}

// Checks the proof, through the guard if there is one. Every outcome but kOk closes the
// connection, so a peer gets one try per connection.
std::vector<Message> RecorderSession::handleProof(const Message& m, bool* close) {
  const auto proof = decodeProof(m);
  if (!proof) return refuse(kRefusedBadMessage, close);
  // Both sides build this text on their own from the version, the login and the two server
  // messages; a difference in any of them makes the proof fail.
  const std::vector<std::uint8_t> auth = authMessage(version_, login_, nonce_, challenge_);
  LoginOk ok;
  // An unknown id is checked against a verifier all the same, so both
  // refusals take the same work.
  static const LoginVerifier kNobody{};
  const LoginVerifier& verifier = verifier_ ? *verifier_ : kNobody;
  // checkProof stands first so that it also runs for an unknown id; with the operands swapped such
  // an id would be answered sooner. On success it also fills the signature that LoginOk carries
  // back.
  auto check = [&] { return checkProof(verifier, auth, proof->proof, &ok.signature) && verifier_; };
  LoginGuard::Outcome outcome = LoginGuard::Outcome::kRefused;
  if (config_.guard) {
    static const std::atomic<bool> kNever{false};
    outcome = config_.guard->check(login_.userId, address_, loginDeadline_, stop_ ? *stop_ : kNever, check);
  } else {
    outcome = check() ? LoginGuard::Outcome::kOk : LoginGuard::Outcome::kRefused;
  }
  switch (outcome) {
    case LoginGuard::Outcome::kOk:
      userId_ = login_.userId;
      state_ = State::Ready;
      return {encode(ok)};
    case LoginGuard::Outcome::kLocked:
      return refuse(kRefusedLocked, close);
    case LoginGuard::Outcome::kNoTurn:
      return refuse(kRefusedBusy, close);
    case LoginGuard::Outcome::kRefused:
      break;
  }
  return refuse(kRefusedLogin, close);
}

// Runs one clip copy per session. A scope may come at any time and starts over; the other requests
// are refused when they come out of step, except a cancel, which is accepted at every step.
std::vector<Message> RecorderSession::handleClip(const Message& m, bool* close) {
  using Step = ClipCopy::Step;
  switch (m.type) {
    case MessageType::ClipScope: {
      const auto r = decodeClipScope(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      clip_ = ClipCopy{};
      ClipScopeReply reply;
      if (!config_.clips) {
        reply.status = kStatusNoClips;
      } else if (!storeOf(r->source)) {
        reply.status = kStatusNoSource;
      } else {
        clip_.step = Step::Scoped;
        clip_.source = r->source;
        // The reply repeats the asked range, while the job keeps it for the build.
        clip_.job.begin = reply.begin = r->begin;
        clip_.job.end = reply.end = r->end;
        clip_.job.cameraMask = r->cameraMask;
        clip_.job.passwordDigest = PasswordDigest("");
      }
      return {encode(reply)};
    }
    case MessageType::ClipMeasure: {
      const auto r = decodeClipMeasure(m);
      // Measuring again needs a new scope first, because the step has moved on. The range given
      // here replaces the one from the scope.
      if (!r || clip_.step != Step::Scoped) return refuse(kRefusedBadMessage, close);
      clip_.job.begin = r->begin;
      clip_.job.end = r->end;
      clip_.job.freeBytes = r->freeBytes;
      clip_.job.textIn = r->textIn != 0;
      // The build runs apart, so that a long one keeps no request waiting:
      // the size is asked for until it has ended.
      clip_.building = std::async(std::launch::async, [clips = config_.clips, store = storeOf(clip_.source),
                                                       job = clip_.job] { return clips->Build(*store, job); });
      clip_.size = ClipSizeReply{};
      clip_.step = Step::Measured;
      // The measuring has begun: the size is asked for next.
      return {encode(ClipSizeReply{})};
    }
    case MessageType::ClipSize:
      if (!isEmptyMessage(m, MessageType::ClipSize) || clip_.step != Step::Measured)
        return refuse(kRefusedBadMessage, close);
      // get() below empties the future, so the result is worked out once and later size requests
      // receive the same kept answer.
      if (clip_.building.valid()) {
        // Still measuring: asked again at once, the answer waits a little.
        if (clip_.building.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
          return {encode(ClipSizeReply{})};
        clip_.part = clip_.building.get();
        ClipSizeReply& size = clip_.size;
        // The order matters: an empty result is reported as such before its size is looked at, and
        // only a part that fits can be ready or split. For a split, nextBegin tells where the
        // following part starts.
        if (clip_.part.nothing) {
          size.status = kClipNothing;
        } else if (clip_.part.noRoom || clip_.part.size() > clip_.job.freeBytes) {
          size.status = kClipNoRoom;
        } else {
          size.status = clip_.part.cut ? kClipSplit : kClipReady;
          size.nextBegin = clip_.part.cut ? clip_.part.nextBegin : 0;
        }
        // The field has 32 bits, so a part of 5 GiB is reported as 0xFFFFFFFF instead of wrapping
        // to 1 GiB.
        size.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(clip_.part.size(), 0xFFFFFFFFu));
      }
      return {encode(clip_.size)};
    case MessageType::ClipPassword: {
      const auto r = decodeClipPassword(m);
      if (!r || clip_.step != Step::Measured) return refuse(kRefusedBadMessage, close);
      const auto digest = r->on ? r->digest : PasswordDigest("");
      // The build was given its own copy of the job and does not see this change, so the first
      // data request must put the new digest into the part.
      if (digest != clip_.job.passwordDigest) {
        clip_.job.passwordDigest = digest;
        clip_.rebuild = true;
      }
      // This request has no answer. RecorderLink::clipPassword counts on that and does not wait
      // for one.
      return {};
    }
    case MessageType::ClipData: {
      const auto r = decodeClipData(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      const bool ready = clip_.size.status == kClipSplit || clip_.size.status == kClipReady;
      if (r->first) {
        if (clip_.step != Step::Measured || !ready) return refuse(kRefusedBadMessage, close);
        // Where the builder has told the place of the password record, one flag byte and the
        // digest are overwritten there, which spares a second build. The record must fit whole
        // between that place and the end of the part.
        const std::size_t at = clip_.part.passwordAt;
        if (clip_.rebuild && at != ClipPart::kNoPasswordAt && at < clip_.part.size() &&
            clip_.part.size() - at >= 1 + kPasswordDigestBytes) {
          std::uint8_t record[1 + kPasswordDigestBytes];
          record[0] = clip_.job.passwordDigest != PasswordDigest("") ? 1 : 0;
          std::memcpy(record + 1, clip_.job.passwordDigest.data(), kPasswordDigestBytes);
          if (clip_.part.write(at, record, sizeof record)) clip_.rebuild = false;
        }
        if (clip_.rebuild) {
          // Without such a place, or if the write fails, the part is built again with the new
          // digest. This build runs inside the request, so the answer waits for it.
          ClipPart again = config_.clips->Build(*storeOf(clip_.source), clip_.job);
          // The program made its file at the measured size.
          if (again.size() != clip_.part.size()) return refuse(kRefusedBadMessage, close);
          clip_.part = std::move(again);
          clip_.rebuild = false;
        }
        clip_.step = Step::Sending;
        clip_.sent = 0;
      } else if (clip_.step != Step::Sending) {
        // Later blocks are given only after a request marked first has opened the sending.
        return refuse(kRefusedBadMessage, close);
      }
      // One block read from the part at a time: the part itself is never
      // held whole.
      const std::uint64_t total = clip_.part.size();
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kClipBlockPayload, total - clip_.sent));
      clip_.block.resize(n);
      if (n > 0 && !clip_.part.read(clip_.sent, clip_.block.data(), n)) return refuse(kRefusedBadMessage, close);
      std::vector<ClipPieceBytes> pieces;
      // The piece points into clip_.block, which must stay unchanged until WriteClipBlock has
      // copied it. An empty part sends no piece at all.
      if (n > 0) pieces.push_back({static_cast<std::uint32_t>(clip_.sent), clip_.block.data(), static_cast<std::uint32_t>(n)});
      clip_.sent += n;
      const bool last = clip_.sent >= total;
      // Whole percent, rounded down: 300 of 1000 bytes give 30. An empty part counts as 100, which
      // also avoids a division by zero.
      const auto progress = static_cast<std::uint32_t>(total == 0 ? 100 : clip_.sent * 100 / total);
      ClipDataReply reply{WriteClipBlock(last, progress, pieces)};
      // Cleared only after the reply has copied the block; the next clip then has to begin with a
      // scope.
      if (last) clip_ = ClipCopy{};
      return {encode(reply)};
    }
    case MessageType::ClipCancel:
      if (!isEmptyMessage(m, MessageType::ClipCancel)) return refuse(kRefusedBadMessage, close);
      // Letting go of a future from std::async waits for its task, so a cancel during the build is
      // answered only when the build has ended.
      clip_ = ClipCopy{};
      return {encodeClipCancelled()};
    default:
      return refuse(kRefusedBadMessage, close);
  }
}

// Serves one peer until it leaves, fails, stays silent too long or is refused, or until stop is
// set. One message is handled and its answers sent before the next is read.
void ServeConnection(Connection& connection, const RecorderConfig& config, const ServeLimits& limits,
                     const std::atomic<bool>& stop, void (*log)(const std::string&)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point loginDeadline = Clock::now() + std::chrono::milliseconds(limits.loginMs);
  RecorderSession session(config);
  session.setPeer(connection.peerAddress(), &stop, loginDeadline);
  bool wasLoggedIn = false;
  while (!stop.load()) {
    NetError e = NetError::kNone;
    // Short waits so a stop is seen. Before the login the time counts from
    // the connection, however the peer spreads its bytes; after it, from
    // the last message.
    std::optional<Message> m;
    int waited = 0;
    for (;;) {
      int left = limits.idleMs - waited;
      if (!session.loggedIn())
        left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(loginDeadline - Clock::now()).count());
      if (stop.load() || left <= 0) break;
      // Each receive waits at most 200 ms. Bytes of an unfinished message stay in the connection's
      // reader from one slice to the next.
      const int slice = std::min(200, left);
      m = connection.receive(slice, &e);
      // Only a timed-out slice is tried again; a message or any other error ends the wait.
      if (m || e != NetError::kTimedOut) break;
      waited += slice;
    }
    if (!m) {
      if (log && e == NetError::kBroken) log("a peer sent what is not the protocol; closed");
      if (log && e == NetError::kTimedOut) log(wasLoggedIn ? "a peer was silent too long; closed" : "a peer did not log in in time; closed");
      if (e == NetError::kBroken) connection.send(encode(Refused{kRefusedBadMessage}));
      return;
    }
    // While the peer is not logged in, awaiting hears false when a message has come in and true
    // again once its answers are out and the wait for the next begins.
    if (!wasLoggedIn && limits.awaiting) limits.awaiting(false);
    bool close = false;
    std::vector<Message> answers = session.handle(*m, &close);
    // True just once, on the message that completed the login. admit is asked before the answers
    // go out, so a peer turned away here gets a busy refusal in place of its LoginOk.
    if (!wasLoggedIn && session.loggedIn()) {
      wasLoggedIn = true;
      if (limits.admit && !limits.admit()) {
        if (log) log("refused a peer: too many sessions");
        connection.send(encode(Refused{kRefusedBusy}));
        return;
      }
      if (log) log(session.userId().empty() ? "anonymous session opened" : "user \"" + session.userId() + "\" logged in");
    }
    for (const Message& answer : answers) {
      if (log && answer.type == MessageType::Refused) {
        const auto r = decodeRefused(answer);
        log("refused a peer (code " + std::to_string(r ? r->code : 0) + ")");
      }
      if (!connection.send(answer)) return;
    }
    // Checked after the sending, so the peer still gets the refusal that explains the closing.
    if (close) return;
    if (!wasLoggedIn && limits.awaiting) limits.awaiting(true);
  }
}

// Takes the connection over and serves it with just the two time limits, leaving the other limits
// at their defaults.
void ServeConnection(Connection connection, const RecorderConfig& config, int loginMs, int idleMs,
                     const std::atomic<bool>& stop, void (*log)(const std::string&)) {
  ServeLimits limits;
  limits.loginMs = loginMs;
  limits.idleMs = idleMs;
  ServeConnection(connection, config, limits, stop, log);
}

// ---- the core's link --------------------------------------------------------------------

LinkError RecorderLink::fromNet(NetError e) {
  // A connection closed by the peer and one that failed are the same to the caller: the link is
  // lost.
  switch (e) {
    case NetError::kNone:
      return LinkError::kNone;
    case NetError::kUnreachable:
      return LinkError::kUnreachable;
    case NetError::kTimedOut:
      return LinkError::kTimedOut;
    case NetError::kBroken:
      return LinkError::kBadAnswer;
    case NetError::kClosed:
    case NetError::kFailed:
      return LinkError::kLost;
  }
  return LinkError::kLost;
}

// Dials and logs in, holding mutex_ throughout, so other requests wait until the session stands or
// has failed. After the greeting it sends a Login, and for a named user it answers the challenge
// with a proof and checks the recorder's signature. The fail helper takes the channel down, so a
// failed handshake leaves nothing open.
LinkError RecorderLink::open(const std::string& host, int port, const LoginFields& login, int timeoutMs) {
  std::lock_guard lock(mutex_);
  closing_ = false;
  NetError e = NetError::kNone;
  auto fail = [this](LinkError error) {
    drop();
    return error;
  };
  // A recorder crowded with connections that have not logged in closes one
  // of them to make room, and a connection whose hello it has not read yet
  // looks like those: closed before its hello is answered, it connects once
  // more.
  std::optional<Message> answer;
  for (int attempt = 0; attempt < 2 && !answer && !closing_; ++attempt) {
    drop();  // a session opened before ends here, whether or not the dial succeeds
    std::unique_ptr<MessageChannel> dialled;
    if (dial_) {
      dialled = dial_(host, port, timeoutMs, &e);
    } else {
      Connection c = Connection::connectTo(host, port, timeoutMs, &e);
      if (c.isOpen()) dialled = std::make_unique<Connection>(std::move(c));
    }
    if (!dialled) return fromNet(e);
    channel_ = std::move(dialled);
    {
      std::lock_guard wake(wakeMutex_);
      // A second reference under its own mutex lets close() reach the channel while this function
      // holds mutex_ and waits.
      wake_ = channel_;
    }
    if (!channel_->send({encode(Hello{})}, &e)) return fail(fromNet(e));
    answer = channel_->receive(timeoutMs, &e);
    // Only a close without an answer earns the second try; a timeout or broken bytes end the
    // opening here.
    if (!answer && e != NetError::kClosed) return fail(fromNet(e));
    if (!answer) drop();
  }
  if (!answer) return LinkError::kLost;
  if (const auto refused = decodeRefused(*answer))
    return fail(refused->code == kRefusedVersion ? LinkError::kVersion : LinkError::kBadAnswer);
  const auto welcome = decodeWelcome(*answer);
  if (!welcome) return fail(LinkError::kBadAnswer);
  // The recorder picks the version, so its choice is checked against what this side speaks before
  // anything is built on it.
  if (welcome->version < kLowestVersion || welcome->version > kVersion) return fail(LinkError::kVersion);

  Login l;
  l.nonce = freshNonce();
  // Without use the id stays empty, which asks for an anonymous session. A longer id is cut to the
  // protocol's limit.
  if (login.use) l.userId = login.userId.substr(0, kMaxUserIdBytes);
  if (!channel_->send({encode(l)}, &e)) return fail(fromNet(e));
  answer = channel_->receive(timeoutMs, &e);
  if (!answer) return fail(e == NetError::kClosed ? LinkError::kLost : fromNet(e));
  auto refusal = [&](const Refused& refused) {
    if (refused.code == kRefusedLogin || refused.code == kRefusedLocked) return fail(LinkError::kLoginRefused);
    if (refused.code == kRefusedAnonymous) return fail(LinkError::kAnonymousRefused);
    return fail(LinkError::kBadAnswer);
  };
  if (const auto refused = decodeRefused(*answer)) return refusal(*refused);
  // An empty id asks for an anonymous session, which has no challenge.
  if (l.userId.empty()) return decodeLoginOk(*answer) ? LinkError::kNone : fail(LinkError::kBadAnswer);
  const auto challenge = decodeChallenge(*answer);
  if (!challenge) return fail(LinkError::kBadAnswer);
  // Uses the id as sent, after the cut, because the recorder builds its text from the Login it
  // received.
  const std::vector<std::uint8_t> auth = authMessage(welcome->version, l, welcome->nonce, *challenge);
  // The password digest goes into this calculation and is not sent; only the proof made from it
  // leaves.
  const ClientProof proof = clientProof(login.digest, *challenge, auth);
  if (!channel_->send({encode(Proof{proof.proof})}, &e)) return fail(fromNet(e));
  answer = channel_->receive(timeoutMs, &e);
  if (!answer) return fail(e == NetError::kClosed ? LinkError::kLost : fromNet(e));
  if (const auto refused = decodeRefused(*answer)) return refusal(*refused);
  const auto ok = decodeLoginOk(*answer);
  // Only a peer holding the user's verifier can sign the exchange.
  if (!ok || !proofsEqual(ok->signature, proof.serverSignature)) return fail(LinkError::kBadAnswer);
  return LinkError::kNone;
}

// Waits for a running request, since that holds mutex_. True means the channel has not been
// dropped, not that the peer is still there.
bool RecorderLink::isOpen() const {
  std::lock_guard lock(mutex_);
  return channel_ != nullptr;
}

void RecorderLink::close() {
  // Set before the wake-up, so the woken request reports kLost and open() does not dial a second
  // time.
  closing_ = true;
  // Wake a request waiting on the channel, then take the channel down.
  std::shared_ptr<MessageChannel> waiting;
  {
    std::lock_guard wake(wakeMutex_);
    waiting = std::move(wake_);
  }
  // Done without mutex_, which the waiting request holds; taking it first would mean sitting out
  // that request's timeout.
  if (waiting) waiting->shutdown();
  std::lock_guard lock(mutex_);
  channel_.reset();
}

// The caller must hold mutex_. The channel object lives on until close() lets go of its own
// reference, so a shutdown running at that moment still has something to work on.
void RecorderLink::drop() {
  {
    std::lock_guard wake(wakeMutex_);
    wake_.reset();
  }
  channel_.reset();
}

// Holds mutex_ from the sending to the answer. Answers carry no request number here, so this order
// is what pairs them.
LinkError RecorderLink::request(const Message& m, MessageType answerType, Message* out) {
  std::lock_guard lock(mutex_);
  if (closing_ || !channel_) return LinkError::kLost;
  NetError e = NetError::kNone;
  if (!channel_->send({m}, &e)) {
    drop();
    return LinkError::kLost;
  }
  return answer(answerType, out);
}

// Reads one answer with mutex_ held by the caller. Every failure drops the channel, and the caller
// has to open the link again.
LinkError RecorderLink::answer(MessageType answerType, Message* out) {
  NetError e = NetError::kNone;
  auto answer = channel_->receive(requestTimeoutMs, &e);
  if (!answer) {
    // After a timeout the answer could still arrive and be taken for that of the next request, so
    // the channel cannot be kept.
    drop();
    return closing_ ? LinkError::kLost : (e == NetError::kTimedOut ? LinkError::kTimedOut : fromNet(e));
  }
  if (answer->type == MessageType::Refused) {
    // The recorder closes after a refusal, so this side gives up its end too.
    drop();
    return LinkError::kClosed;
  }
  if (answer->type != answerType) {
    drop();
    return LinkError::kBadAnswer;
  }
  *out = std::move(*answer);
  return LinkError::kNone;
}

// Sends a request and decodes its answer for the clip calls. An answer that cannot be decoded ends
// the link, and out is written only on success.
template <class Reply, class Decode>
LinkError RecorderLink::ask(const Message& m, MessageType answerType, Decode decode, Reply* out) {
  Message a;
  if (LinkError e = request(m, answerType, &a); e != LinkError::kNone) return e;
  auto r = decode(a);
  if (!r) {
    // request() has released the mutex by now, and drop() needs it held.
    std::lock_guard lock(mutex_);
    drop();
    return LinkError::kBadAnswer;
  }
  *out = std::move(*r);
  return LinkError::kNone;
}

LinkError RecorderLink::clipScope(const ClipScopeRequest& r, ClipScopeReply* out) {
  return ask(encode(r), MessageType::ClipScopeReply, decodeClipScopeReply, out);
}

// The answer only says that measuring has begun; the result comes from clipSize, asked until it is
// there.
LinkError RecorderLink::clipMeasure(const ClipMeasureRequest& r, ClipSizeReply* out) {
  return ask(encode(r), MessageType::ClipSizeReply, decodeClipSizeReply, out);
}

// The recorder may hold this answer back for about two seconds while it builds, so
// requestTimeoutMs must be longer than that.
LinkError RecorderLink::clipSize(ClipSizeReply* out) {
  return ask(encodeClipSize(), MessageType::ClipSizeReply, decodeClipSizeReply, out);
}

// Success means only that the message was sent. A refusal by the recorder shows up as kClosed on
// the next request.
LinkError RecorderLink::clipPassword(const ClipPasswordRequest& r) {
  std::lock_guard lock(mutex_);
  if (closing_ || !channel_) return LinkError::kLost;
  NetError e = NetError::kNone;
  if (!channel_->send({encode(r)}, &e)) {
    drop();
    return LinkError::kLost;
  }
  return LinkError::kNone;
}

// Pass true for the first block and false for the following ones, until a block says it is the
// last.
LinkError RecorderLink::clipData(bool first, ClipDataReply* out) {
  return ask(encode(ClipDataRequest{static_cast<std::uint8_t>(first ? 1 : 0)}), MessageType::ClipDataReply,
             decodeClipDataReply, out);
}

LinkError RecorderLink::clipCancel() {
  Message a;
  if (LinkError e = request(encodeClipCancel(), MessageType::ClipCancelled, &a); e != LinkError::kNone) return e;
  // The answer has no fields to decode, so an empty payload is the whole check.
  if (!a.payload.empty()) {
    std::lock_guard lock(mutex_);
    drop();
    return LinkError::kBadAnswer;
  }
  return LinkError::kNone;
}

// The reply's status is left for the caller to read: a missing source still returns kNone.
LinkError RecorderLink::info(std::uint8_t source, InfoReply* out) {
  Message m;
  if (LinkError e = request(encodeInfo(SourceRequest{source}), MessageType::InfoReply, &m); e != LinkError::kNone)
    return e;
  auto r = decodeInfoReply(m);
  // The channel stays up here. The whole answer has been read, so the next request still meets its
  // own.
  if (!r) return LinkError::kBadAnswer;
  *out = std::move(*r);
  return LinkError::kNone;
}

LinkError RecorderLink::dates(std::uint8_t source, std::int32_t cutoff, std::vector<std::int32_t>* out) {
  Message m;
  if (LinkError e = request(encode(DatesRequest{source, cutoff}), MessageType::DatesReply, &m); e != LinkError::kNone)
    return e;
  auto r = decodeDatesReply(m);
  if (!r) return LinkError::kBadAnswer;
  // Unlike info, a status other than kStatusOk becomes an error here, though the channel is kept.
  if (r->status != kStatusOk) return LinkError::kClosed;
  *out = std::move(r->days);
  return LinkError::kNone;
}

// Collects the entries of a time range page by page. Each page takes the mutex anew, so other
// requests may run in between. After an error out keeps the pages read so far.
LinkError RecorderLink::dayIndex(std::uint8_t source, std::int32_t from, std::int32_t to,
                                 std::vector<IInxEntry>* out) {
  out->clear();
  std::uint32_t after = 0;
  for (;;) {
    Message m;
    if (LinkError e = request(encode(DayIndexRequest{source, from, to, after}), MessageType::DayIndexReply, &m);
        e != LinkError::kNone)
      return e;
    auto r = decodeDayIndexReply(m);
    if (!r) return LinkError::kBadAnswer;
    if (r->status != kStatusOk) return LinkError::kClosed;
    out->insert(out->end(), r->entries.begin(), r->entries.end());
    // A page must move forward, or a recorder could keep us asking.
    if (r->next == 0) return LinkError::kNone;
    // With pages ending at 1000 and 2000, after goes 0, 1000, 2000; a next of 1000 in the second
    // answer would repeat itself and is refused.
    if (r->next <= after || r->entries.empty()) return LinkError::kBadAnswer;
    after = r->next;
  }
}

// The number is the one dayIndex leaves in an entry's dataOffset. A missing or damaged frame
// returns kNone with its status in the reply.
LinkError RecorderLink::frame(std::uint8_t source, std::uint32_t number, FrameReply* out) {
  Message m;
  if (LinkError e = request(encode(FrameRequest{source, number}), MessageType::FrameReply, &m); e != LinkError::kNone)
    return e;
  auto r = decodeFrameReply(m);
  if (!r) return LinkError::kBadAnswer;
  *out = std::move(*r);
  return LinkError::kNone;
}

// Sends all requests at once and then reads the answers in the same order, which saves a round
// trip per frame. The mutex is held to the end, so no other request can take one of these answers.
// After a failure out holds the frames that came before it; an empty list sends nothing.
LinkError RecorderLink::frames(std::uint8_t source, const std::vector<std::uint32_t>& numbers,
                               std::vector<FrameReply>* out) {
  out->clear();
  std::lock_guard lock(mutex_);
  if (closing_ || !channel_) return LinkError::kLost;
  std::vector<Message> requests;
  for (std::uint32_t number : numbers) requests.push_back(encode(FrameRequest{source, number}));
  NetError e = NetError::kNone;
  if (!requests.empty() && !channel_->send(requests, &e)) {
    drop();
    return LinkError::kLost;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    Message m;
    if (LinkError failed = answer(MessageType::FrameReply, &m); failed != LinkError::kNone) return failed;
    auto r = decodeFrameReply(m);
    if (!r) {
      // Here the channel must go, unlike in frame(): answers to the remaining requests may still
      // be on their way and would be taken for later ones.
      drop();
      return LinkError::kBadAnswer;
    }
    out->push_back(std::move(*r));
  }
  return LinkError::kNone;
}

}  // namespace searchcore::net
