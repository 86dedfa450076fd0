// Both ends of the recorder protocol: the session a recorder keeps for each
// connection (tools/recorderd), and the link through which the search core
// reads a recorder.
#pragma once

#include <atomic>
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

// The built part: the whole clip file of this part.
struct ClipPart {
  std::vector<std::uint8_t> file;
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

struct RecorderConfig {
  // User id -> the password's digest text. Nothing else of a user is kept.
  std::map<std::string, std::string> users;
  bool allowAnonymous = false;
  std::shared_ptr<const store::BankStore> disk, backup;  // either may be null
  std::shared_ptr<ClipBuilder> clips;  // null: clips are not built here
};

// The MD5 digest of a password text (of "" when there is none).
std::array<std::uint8_t, kPasswordDigestBytes> PasswordDigest(const std::string& text);

// Reads a users file: one "id digest" per line (64 lower-case hexadecimal
// digits); blank lines and lines starting with '#' are skipped. False with a
// sentence in `why` at the first line that is neither.
bool ReadUsersFile(const std::string& hostPath, std::map<std::string, std::string>* users, std::string* why);

// One connection's state; answers each message in turn.
class RecorderSession {
 public:
  explicit RecorderSession(const RecorderConfig& config);
  // The answers to `m` (possibly none). `close` is set when the connection
  // must end after they are sent.
  std::vector<Message> handle(const Message& m, bool* close);
  bool loggedIn() const { return state_ == State::Ready; }
  const std::string& userId() const { return userId_; }

 private:
  enum class State { Hello, Login, Ready };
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
    std::size_t sent = 0;   // file bytes sent so far
  };

  const RecorderConfig& config_;
  ClipCopy clip_;
  State state_ = State::Hello;
  std::array<std::uint8_t, kNonceBytes> nonce_{};
  std::string userId_;
  std::unique_ptr<store::FrameReader> diskReader_, backupReader_;
};

// Serves one connection until it ends, `stop` is raised, or the peer is
// silent for loginMs before its login succeeded or idleMs after. `log` gets
// one line per event worth keeping (no secret).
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
    std::string digest;   // the password's digest text
  };

  ~RecorderLink() { close(); }
  // Connects, agrees on a version and logs in, each step within timeoutMs.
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


  mutable std::mutex mutex_;
  Connection connection_;
  std::atomic<bool> closing_{false};
  std::atomic<int> wakeFd_{-1};
};

}  // namespace searchcore::net
