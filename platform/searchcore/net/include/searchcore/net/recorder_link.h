// Both ends of the recorder protocol: the session a recorder keeps for each
// connection (tools/recorderd), and the link through which the search core
// reads a recorder.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_protocol.h"
#include "searchcore/store/bank_store.h"

namespace searchcore::net {

// ---- the recorder's side ------------------------------------------------------

// One part of a clip copy as the recorder is asked to build it.
struct ClipJob {
  std::uint32_t begin = 0, end = 0;  // packed times
  std::uint32_t cameraMask = 0;      // bit i: camera i
  std::uint32_t freeBytes = 0;       // free bytes of the program's output drive
  bool textIn = false;
  std::array<std::uint8_t, kPasswordDigestBytes> passwordDigest{};  // MD5 of the text; of "" without one
};

// A built part's bytes where the builder keeps them (a file on disk), read
// and sent a block at a time, so that a session holds no more than a block
// of a part however large the part is.
class ClipPartFile {
 public:
  virtual ~ClipPartFile() = default;
  virtual std::uint64_t size() const = 0;
  // The `n` bytes at `offset` into `out`; false when they cannot be read.
  virtual bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) = 0;
  // Puts `n` bytes at `offset` (within the size); false when it cannot.
  virtual bool write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) = 0;
};

// The built part: the whole clip file of this part, in `stored`, or in
// `file` for a small part built in memory.
struct ClipPart {
  std::vector<std::uint8_t> file;
  std::shared_ptr<ClipPartFile> stored;
  // The part's size and bytes, whichever holds them.
  std::uint64_t size() const { return stored ? stored->size() : file.size(); }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) const;
  bool write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n);
  bool nothing = false;          // nothing recorded to copy in the range
  bool noRoom = false;           // not even the part's start fits the free bytes
  bool cut = false;              // the part ends before the range does
  std::uint32_t nextBegin = 0;   // packed time the next part begins at (cut)
  // Where the file holds its password record (a set flag, then the 16-byte
  // digest): a password given after the build is put there rather than the
  // part built again. kNoPasswordAt: build again.
  static constexpr std::size_t kNoPasswordAt = static_cast<std::size_t>(-1);
  std::size_t passwordAt = kNoPasswordAt;
};

// Builds clip files from a store. A recorder without one answers clip
// copies with kStatusNoClips, and the program copies through its core.
class ClipBuilder {
 public:
  virtual ~ClipBuilder() = default;
  // Runs on a thread of its own while the session answers that the
  // measuring goes on; one build of a session at a time. Building the same
  // job twice gives files of the same size.
  virtual ClipPart Build(const store::BankStore& store, const ClipJob& job) = 0;
};

// Paces failed logins per user id and per peer address, the pace growing
// with the failures, and locks an id from one address for a while after
// repeated failures of that pair: a peer that guesses from one address
// locks out its own address, and the right password from another address
// still logs in. Shared by all sessions of a recorder; thread-safe.
class LoginGuard {
 public:
  struct Pace {
    // The least time after a failed check before the next check of the id,
    // or from the address; it doubles with each further failure in a row,
    // up to kMostIdGaps of it for an id (so that the id's own turn from
    // another address comes within a login's time) and up to
    // kMostAddressGaps of it for an address.
    int failureGapMs = 1000;
    int lockAfter = 5;      // failures in a row of one id from one address that lock that pair
    int lockSeconds = 300;  // how long; failures further apart than this are forgotten
  };
  static constexpr int kMostIdGaps = 4, kMostAddressGaps = 64;
  enum class Outcome { kOk, kRefused, kLocked, kNoTurn };

  explicit LoginGuard(Pace pace) : pace_(pace) {}
  // True when the id is locked from the address now.
  bool locked(const std::string& userId, const std::string& address);
  // Waits for the turn of `userId` from `address` (no sooner than the pace
  // after their last failure; one check of an id or an address at a time),
  // then runs `check` and counts its result. kNoTurn when the turn would
  // not come before `deadline` or `stop` was raised meanwhile.
  Outcome check(const std::string& userId, const std::string& address, std::chrono::steady_clock::time_point deadline,
                const std::atomic<bool>& stop, const std::function<bool()>& check);

 private:
  using Clock = std::chrono::steady_clock;
  struct Record {
    int failures = 0;
    Clock::time_point lastFailure{}, nextTurn{}, lockedUntil{};
  };
  Record& record(std::map<std::string, Record>& table, const std::string& key, Clock::time_point now);
  // Counts a failure; `mostGapMs` caps the grown pace.
  void fail(Record& r, Clock::time_point now, std::int64_t mostGapMs);

  const Pace pace_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Record> users_, addresses_, pairs_;
};

struct RecorderConfig {
  // User id -> its login verifier. Nothing else of a user is kept.
  std::map<std::string, LoginVerifier> users;
  bool allowAnonymous = false;
  std::shared_ptr<const store::BankStore> disk, backup;  // either may be null
  std::shared_ptr<ClipBuilder> clips;  // null: clips are not built here
  // Null: logins are not paced (a recorder of the tests in this process).
  std::shared_ptr<LoginGuard> guard;
  // Keys the salt an unknown id is challenged with, so that it stays the
  // same for the id and tells nothing of which ids exist.
  std::array<std::uint8_t, kNonceBytes> unknownSaltKey = freshNonce();
};

// The MD5 digest of a password text (of "" when there is none).
std::array<std::uint8_t, kPasswordDigestBytes> PasswordDigest(const std::string& text);

// Reads a users file: one "id scram-sha-256 iterations salt stored-key
// server-key" per line (the salt 32, the keys 64 lower-case hexadecimal
// digits); blank lines and lines starting with '#' are skipped. False with a
// sentence in `why` at the first line that is none of these; an entry of
// the earlier form ("id digest", which logs in as it stands) is refused
// with how to write it again.
bool ReadUsersFile(const std::string& hostPath, std::map<std::string, LoginVerifier>* users, std::string* why);

// Writes the verifier of `userId` for the password text `password` (with a
// fresh salt) into the users file, in place of any earlier entry of the id,
// other lines kept; the file is written beside and renamed, readable by
// its owner only. False with a sentence in `why`.
bool WriteUserEntry(const std::string& hostPath, const std::string& userId, const std::string& password,
                    std::uint32_t iterations, std::string* why);

// One connection's state; answers each message in turn.
class RecorderSession {
 public:
  explicit RecorderSession(const RecorderConfig& config);
  // Where the peer is, what ends its waits, and when its time to log in
  // is over (a guard's turn later than that is not waited for).
  void setPeer(const std::string& address, const std::atomic<bool>* stop,
               std::chrono::steady_clock::time_point loginDeadline);
  // The answers to `m` (possibly none). `close` is set when the connection
  // must end after they are sent.
  std::vector<Message> handle(const Message& m, bool* close);
  bool loggedIn() const { return state_ == State::Ready; }
  const std::string& userId() const { return userId_; }

 private:
  enum class State { Hello, Login, Proof, Ready };
  std::vector<Message> handleProof(const Message& m, bool* close);
  std::vector<Message> refuse(std::uint16_t code, bool* close);
  const store::BankStore* storeOf(std::uint8_t source) const;
  store::FrameReader* readerOf(std::uint8_t source);

  std::vector<Message> handleClip(const Message& m, bool* close);

  // The clip copy under way (one per session).
  struct ClipCopy {
    enum class Step { None, Scoped, Measured, Sending } step = Step::None;
    std::uint8_t source = kSourceDisk;
    ClipJob job;
    ClipPart part;
    // The build under way: the size is asked for until it has ended. Ending
    // the copy (a new scope, a cancel, the session's end) waits for it.
    std::future<ClipPart> building;
    ClipSizeReply size;
    bool rebuild = false;   // the password changed since the part was built
    std::uint64_t sent = 0;  // file bytes sent so far
    std::vector<std::uint8_t> block;  // the block being sent, at most kClipBlockPayload
  };

  const RecorderConfig& config_;
  ClipCopy clip_;
  State state_ = State::Hello;
  std::array<std::uint8_t, kNonceBytes> nonce_{};
  std::uint16_t version_ = kVersion;
  std::string userId_;
  Login login_;
  Challenge challenge_;
  const LoginVerifier* verifier_ = nullptr;  // null: an unknown id
  std::string address_;
  const std::atomic<bool>* stop_ = nullptr;
  std::chrono::steady_clock::time_point loginDeadline_ = std::chrono::steady_clock::time_point::max();
  std::unique_ptr<store::FrameReader> diskReader_, backupReader_;
};

struct ServeLimits {
  int loginMs = 5000;  // from the connection to its login
  int idleMs = 600000;  // silence after the login
  // Asked once the login succeeded, before it is answered: false refuses
  // the session as busy.
  std::function<bool()> admit;
  // Before the login: told false when a whole message of the peer has
  // come, and true when its answers are sent and the peer's next message
  // is waited for.
  std::function<void(bool waits)> awaiting;
};

// Serves one connection until it ends, `stop` is raised, the peer has not
// logged in within loginMs of the start or is silent for idleMs after.
// `log` gets one line per event worth keeping (no secret).
void ServeConnection(Connection& connection, const RecorderConfig& config, const ServeLimits& limits,
                     const std::atomic<bool>& stop, void (*log)(const std::string&));
void ServeConnection(Connection connection, const RecorderConfig& config, int loginMs, int idleMs,
                     const std::atomic<bool>& stop, void (*log)(const std::string&));

// ---- the core's side ----------------------------------------------------------------

enum class LinkError {
  kNone,
  kUnreachable,
  kTimedOut,
  kVersion,           // no protocol version in common
  kLoginRefused,      // unknown id or wrong password
  kAnonymousRefused,  // the recorder wants a login
  kLost,              // the connection broke during a request
  kClosed,            // the recorder ended the session
  kBadAnswer,         // the recorder answered what the protocol does not allow
};

class RecorderLink {
 public:
  struct LoginFields {
    bool use = false;     // false: an anonymous session
    std::string userId;   // at most 16 bytes are sent
    std::string digest;   // the password's digest text, the key of the login
  };

  // Opens the channel to a recorder within timeoutMs; null, with the
  // reason in `error`, when it cannot.
  using Dialer = std::function<std::unique_ptr<MessageChannel>(const std::string& host, int port, int timeoutMs,
                                                               NetError* error)>;

  // A link that dials recorders over TCP.
  RecorderLink() = default;
  // A link that reaches its recorders through `dial` (a recorder in memory).
  explicit RecorderLink(Dialer dial) : dial_(std::move(dial)) {}
  ~RecorderLink() { close(); }
  // Connects, agrees on a version and logs in, each step within timeoutMs.
  // A recorder that does not prove it holds the user's verifier is a bad
  // answer.
  LinkError open(const std::string& host, int port, const LoginFields& login, int timeoutMs);
  bool isOpen() const;
  // Ends the session; a request running on another thread returns kLost.
  void close();

  LinkError info(std::uint8_t source, InfoReply* out);
  LinkError dates(std::uint8_t source, std::int32_t cutoff, std::vector<std::int32_t>* out);
  // Every index entry of [from, to), all pages.
  LinkError dayIndex(std::uint8_t source, std::int32_t from, std::int32_t to, std::vector<IInxEntry>* out);
  LinkError frame(std::uint8_t source, std::uint32_t number, FrameReply* out);
  // Several frames in one exchange: every request is sent before the first
  // answer is read (the recorder answers in order), so the run costs one
  // round trip instead of one per frame. `out` receives one reply per number.
  LinkError frames(std::uint8_t source, const std::vector<std::uint32_t>& numbers, std::vector<FrameReply>* out);

  // Clip copies the recorder builds (see recorder_protocol.h).
  LinkError clipScope(const ClipScopeRequest& r, ClipScopeReply* out);
  LinkError clipMeasure(const ClipMeasureRequest& r, ClipSizeReply* out);
  LinkError clipSize(ClipSizeReply* out);
  // Sent without an answer.
  LinkError clipPassword(const ClipPasswordRequest& r);
  LinkError clipData(bool first, ClipDataReply* out);
  LinkError clipCancel();

  int requestTimeoutMs = 10000;

 private:
  LinkError request(const Message& m, MessageType answer, Message* out);
  template <class Reply, class Decode>
  LinkError ask(const Message& m, MessageType answerType, Decode decode, Reply* out);
  // The next message, which must be of type `answerType`; on anything else
  // the connection is dropped. The lock is held.
  LinkError answer(MessageType answerType, Message* out);
  static LinkError fromNet(NetError e);
  void drop();  // closes the connection; the lock is held

  const Dialer dial_;
  mutable std::mutex mutex_;
  std::shared_ptr<MessageChannel> channel_;  // null: not open
  std::atomic<bool> closing_{false};
  // The open channel once more, for close() to wake a request that holds
  // mutex_ while it waits on it.
  std::mutex wakeMutex_;
  std::shared_ptr<MessageChannel> wake_;
};

}  // namespace searchcore::net
