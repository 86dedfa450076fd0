#include "searchcore/net/recorder_link.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cctype>
#include <fstream>
#include <sstream>

#include "md5.h"
#include "win32/paths.h"

namespace searchcore::net {

namespace st = searchcore::store;

// ---- users ---------------------------------------------------------------------

namespace {

bool isDigestText(const std::string& s) {
  return s.size() == 64 &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

bool ReadUsersFile(const std::string& hostPath, std::map<std::string, std::string>* users, std::string* why) {
  std::ifstream in(hostPath);
  if (!in) {
    if (why) *why = "cannot read " + hostPath;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string id, digest, extra;
    fields >> id >> digest;
    if (id.empty() || id.size() > kMaxUserIdBytes || !isDigestText(digest) || (fields >> extra)) {
      if (why) *why = hostPath + " line " + std::to_string(number) + ": expected \"<id of at most 16 characters> <64 lower-case hex digits>\"";
      return false;
    }
    (*users)[id] = digest;
  }
  return true;
}

std::array<std::uint8_t, kPasswordDigestBytes> PasswordDigest(const std::string& text) {
  std::array<std::uint8_t, kPasswordDigestBytes> d{};
  MD5Digest(text.data(), static_cast<unsigned>(text.size()), d.data());
  return d;
}

// ---- recorder session ------------------------------------------------------------------

RecorderSession::RecorderSession(const RecorderConfig& config) : config_(config) {}

std::vector<Message> RecorderSession::refuse(std::uint16_t code, bool* close) {
  *close = true;
  return {encode(Refused{code})};
}

const st::BankStore* RecorderSession::storeOf(std::uint8_t source) const {
  if (source == kSourceDisk) return config_.disk.get();
  if (source == kSourceBackup) return config_.backup.get();
  return nullptr;
}

st::FrameReader* RecorderSession::readerOf(std::uint8_t source) {
  auto& reader = source == kSourceDisk ? diskReader_ : backupReader_;
  const auto& s = source == kSourceDisk ? config_.disk : config_.backup;
  if (!s || source > kSourceBackup) return nullptr;
  if (!reader) reader = std::make_unique<st::FrameReader>(s);
  return reader.get();
}

std::vector<Message> RecorderSession::handle(const Message& m, bool* close) {
  *close = false;
  switch (state_) {
    case State::Hello: {
      const auto hello = decodeHello(m);
      if (!hello) return refuse(kRefusedBadMessage, close);
      if (hello->lowest > kVersion || hello->highest < kLowestVersion) return refuse(kRefusedVersion, close);
      Welcome w;
      w.version = std::min<std::uint16_t>(hello->highest, kVersion);
      w.nonce = freshNonce();
      nonce_ = w.nonce;
      state_ = State::Login;
      return {encode(w)};
    }
    case State::Login: {
      const auto login = decodeLogin(m);
      if (!login) return refuse(kRefusedBadMessage, close);
      if (login->userId.empty()) {
        const bool zero = std::all_of(login->proof.begin(), login->proof.end(), [](std::uint8_t b) { return b == 0; });
        if (!config_.allowAnonymous || !zero) return refuse(kRefusedAnonymous, close);
      } else {
        const auto user = config_.users.find(login->userId);
        // An unknown id is checked against a proof all the same, so both
        // refusals take the same work.
        static const std::string kNoDigest(64, '0');
        const std::string& digest = user != config_.users.end() ? user->second : kNoDigest;
        const bool proofOk = proofsEqual(loginProof(digest, nonce_, login->userId), login->proof);
        if (user == config_.users.end() || !proofOk) return refuse(kRefusedLogin, close);
      }
      userId_ = login->userId;
      state_ = State::Ready;
      return {encodeLoginOk()};
    }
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
      std::size_t i = r->after > 0 ? r->after : s->Seek(r->from);
      for (; i < frames.size() && frames[i].time < r->to; ++i) {
        if (reply.entries.size() == kIndexPage) {
          reply.next = static_cast<std::uint32_t>(i);
          break;
        }
        IInxEntry e = IInxEntry::FromRecord(frames[i]);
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
        clip_.job.begin = reply.begin = r->begin;
        clip_.job.end = reply.end = r->end;
        clip_.job.cameraMask = r->cameraMask;
        clip_.job.passwordDigest = PasswordDigest("");
      }
      return {encode(reply)};
    }
    case MessageType::ClipMeasure: {
      const auto r = decodeClipMeasure(m);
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
      if (clip_.building.valid()) {
        // Still measuring: asked again at once, the answer waits a little.
        if (clip_.building.wait_for(std::chrono::seconds(2)) != std::future_status::ready)
          return {encode(ClipSizeReply{})};
        clip_.part = clip_.building.get();
        ClipSizeReply& size = clip_.size;
        if (clip_.part.nothing) {
          size.status = kClipNothing;
        } else if (clip_.part.noRoom || clip_.part.file.size() > clip_.job.freeBytes ||
                   clip_.part.file.size() > 0xFFFFFFFFu) {
          size.status = kClipNoRoom;
        } else {
          size.status = clip_.part.cut ? kClipSplit : kClipReady;
          size.nextBegin = clip_.part.cut ? clip_.part.nextBegin : 0;
        }
        size.size = static_cast<std::uint32_t>(std::min<std::size_t>(clip_.part.file.size(), 0xFFFFFFFFu));
      }
      return {encode(clip_.size)};
    case MessageType::ClipPassword: {
      const auto r = decodeClipPassword(m);
      if (!r || clip_.step != Step::Measured) return refuse(kRefusedBadMessage, close);
      const auto digest = r->on ? r->digest : PasswordDigest("");
      if (digest != clip_.job.passwordDigest) {
        clip_.job.passwordDigest = digest;
        clip_.rebuild = true;
      }
      return {};
    }
    case MessageType::ClipData: {
      const auto r = decodeClipData(m);
      if (!r) return refuse(kRefusedBadMessage, close);
      const bool ready = clip_.size.status == kClipSplit || clip_.size.status == kClipReady;
      if (r->first) {
        if (clip_.step != Step::Measured || !ready) return refuse(kRefusedBadMessage, close);
        const std::size_t at = clip_.part.passwordAt;
        if (clip_.rebuild && at != ClipPart::kNoPasswordAt && at < clip_.part.file.size() &&
            clip_.part.file.size() - at >= 1 + kPasswordDigestBytes) {
          const bool on = clip_.job.passwordDigest != PasswordDigest("");
          clip_.part.file[at] = on ? 1 : 0;
          std::memcpy(clip_.part.file.data() + at + 1, clip_.job.passwordDigest.data(), kPasswordDigestBytes);
          clip_.rebuild = false;
        }
        if (clip_.rebuild) {
          ClipPart again = config_.clips->Build(*storeOf(clip_.source), clip_.job);
          // The program made its file at the measured size.
          if (again.file.size() != clip_.part.file.size()) return refuse(kRefusedBadMessage, close);
          clip_.part = std::move(again);
          clip_.rebuild = false;
        }
        clip_.step = Step::Sending;
        clip_.sent = 0;
      } else if (clip_.step != Step::Sending) {
        return refuse(kRefusedBadMessage, close);
      }
      const std::vector<std::uint8_t>& file = clip_.part.file;
      const std::size_t n = std::min(kClipBlockPayload, file.size() - clip_.sent);
      std::vector<ClipPieceBytes> pieces;
      if (n > 0) pieces.push_back({static_cast<std::uint32_t>(clip_.sent), file.data() + clip_.sent, static_cast<std::uint32_t>(n)});
      clip_.sent += n;
      const bool last = clip_.sent >= file.size();
      const auto progress = static_cast<std::uint32_t>(file.empty() ? 100 : clip_.sent * 100 / file.size());
      ClipDataReply reply{WriteClipBlock(last, progress, pieces)};
      if (last) clip_ = ClipCopy{};
      return {encode(reply)};
    }
    case MessageType::ClipCancel:
      if (!isEmptyMessage(m, MessageType::ClipCancel)) return refuse(kRefusedBadMessage, close);
      clip_ = ClipCopy{};
      return {encodeClipCancelled()};
    default:
      return refuse(kRefusedBadMessage, close);
  }
}

void ServeConnection(Connection connection, const RecorderConfig& config, int loginMs, int idleMs,
                     const std::atomic<bool>& stop, void (*log)(const std::string&)) {
  RecorderSession session(config);
  bool wasLoggedIn = false;
  while (!stop.load()) {
    NetError e = NetError::kNone;
    // Short waits so a stop is seen; the idle limit counts them.
    std::optional<Message> m;
    int waited = 0;
    const int limit = session.loggedIn() ? idleMs : loginMs;
    while (!stop.load() && waited < limit) {
      const int slice = std::min(200, limit - waited);
      m = connection.receive(slice, &e);
      if (m || e != NetError::kTimedOut) break;
      waited += slice;
    }
    if (!m) {
      if (log && e == NetError::kBroken) log("a peer sent what is not the protocol; closed");
      if (log && e == NetError::kTimedOut) log("a peer was silent too long; closed");
      if (e == NetError::kBroken) connection.send(encode(Refused{kRefusedBadMessage}));
      return;
    }
    bool close = false;
    for (const Message& answer : session.handle(*m, &close)) {
      if (log && answer.type == MessageType::Refused) {
        const auto r = decodeRefused(answer);
        log("refused a peer (code " + std::to_string(r ? r->code : 0) + ")");
      }
      if (!connection.send(answer)) return;
    }
    if (!wasLoggedIn && session.loggedIn()) {
      wasLoggedIn = true;
      if (log) log(session.userId().empty() ? "anonymous session opened" : "user \"" + session.userId() + "\" logged in");
    }
    if (close) return;
  }
}

// ---- the core's link --------------------------------------------------------------------

LinkError RecorderLink::fromNet(NetError e) {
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

LinkError RecorderLink::open(const std::string& host, int port, const LoginFields& login, int timeoutMs) {
  std::lock_guard lock(mutex_);
  closing_ = false;
  NetError e = NetError::kNone;
  connection_ = Connection::connectTo(host, port, timeoutMs, &e);
  if (!connection_.isOpen()) return fromNet(e);
  wakeFd_ = connection_.fd();
  auto fail = [this](LinkError error) {
    drop();
    return error;
  };
  if (!connection_.send(encode(Hello{}), &e)) return fail(fromNet(e));
  auto answer = connection_.receive(timeoutMs, &e);
  if (!answer) return fail(e == NetError::kClosed ? LinkError::kLost : fromNet(e));
  if (const auto refused = decodeRefused(*answer))
    return fail(refused->code == kRefusedVersion ? LinkError::kVersion : LinkError::kBadAnswer);
  const auto welcome = decodeWelcome(*answer);
  if (!welcome) return fail(LinkError::kBadAnswer);
  if (welcome->version < kLowestVersion || welcome->version > kVersion) return fail(LinkError::kVersion);

  Login l;
  if (login.use) {
    l.userId = login.userId.substr(0, kMaxUserIdBytes);
    l.proof = loginProof(login.digest, welcome->nonce, l.userId);
  }
  if (!connection_.send(encode(l), &e)) return fail(fromNet(e));
  answer = connection_.receive(timeoutMs, &e);
  if (!answer) return fail(e == NetError::kClosed ? LinkError::kLost : fromNet(e));
  if (const auto refused = decodeRefused(*answer)) {
    if (refused->code == kRefusedLogin) return fail(LinkError::kLoginRefused);
    if (refused->code == kRefusedAnonymous) return fail(LinkError::kAnonymousRefused);
    return fail(LinkError::kBadAnswer);
  }
  if (answer->type != MessageType::LoginOk || !answer->payload.empty()) return fail(LinkError::kBadAnswer);
  return LinkError::kNone;
}

bool RecorderLink::isOpen() const {
  std::lock_guard lock(mutex_);
  return connection_.isOpen();
}

void RecorderLink::close() {
  closing_ = true;
  // Wake a request waiting on the socket, then take the connection down.
  const int fd = wakeFd_.exchange(-1);
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  std::lock_guard lock(mutex_);
  connection_.close();
}

void RecorderLink::drop() {
  wakeFd_ = -1;
  connection_.close();
}

LinkError RecorderLink::request(const Message& m, MessageType answerType, Message* out) {
  std::lock_guard lock(mutex_);
  if (closing_ || !connection_.isOpen()) return LinkError::kLost;
  NetError e = NetError::kNone;
  if (!connection_.send(m, &e)) {
    drop();
    return LinkError::kLost;
  }
  return answer(answerType, out);
}

LinkError RecorderLink::answer(MessageType answerType, Message* out) {
  NetError e = NetError::kNone;
  auto answer = connection_.receive(requestTimeoutMs, &e);
  if (!answer) {
    drop();
    return closing_ ? LinkError::kLost : (e == NetError::kTimedOut ? LinkError::kTimedOut : fromNet(e));
  }
  if (answer->type == MessageType::Refused) {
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

template <class Reply, class Decode>
LinkError RecorderLink::ask(const Message& m, MessageType answerType, Decode decode, Reply* out) {
  Message a;
  if (LinkError e = request(m, answerType, &a); e != LinkError::kNone) return e;
  auto r = decode(a);
  if (!r) {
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

LinkError RecorderLink::clipMeasure(const ClipMeasureRequest& r, ClipSizeReply* out) {
  return ask(encode(r), MessageType::ClipSizeReply, decodeClipSizeReply, out);
}

LinkError RecorderLink::clipSize(ClipSizeReply* out) {
  return ask(encodeClipSize(), MessageType::ClipSizeReply, decodeClipSizeReply, out);
}

LinkError RecorderLink::clipPassword(const ClipPasswordRequest& r) {
  std::lock_guard lock(mutex_);
  if (closing_ || !connection_.isOpen()) return LinkError::kLost;
  NetError e = NetError::kNone;
  if (!connection_.send(encode(r), &e)) {
    drop();
    return LinkError::kLost;
  }
  return LinkError::kNone;
}

LinkError RecorderLink::clipData(bool first, ClipDataReply* out) {
  return ask(encode(ClipDataRequest{static_cast<std::uint8_t>(first ? 1 : 0)}), MessageType::ClipDataReply,
             decodeClipDataReply, out);
}

LinkError RecorderLink::clipCancel() {
  Message a;
  if (LinkError e = request(encodeClipCancel(), MessageType::ClipCancelled, &a); e != LinkError::kNone) return e;
  if (!a.payload.empty()) {
    std::lock_guard lock(mutex_);
    drop();
    return LinkError::kBadAnswer;
  }
  return LinkError::kNone;
}

LinkError RecorderLink::info(std::uint8_t source, InfoReply* out) {
  Message m;
  if (LinkError e = request(encodeInfo(SourceRequest{source}), MessageType::InfoReply, &m); e != LinkError::kNone)
    return e;
  auto r = decodeInfoReply(m);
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
  if (r->status != kStatusOk) return LinkError::kClosed;
  *out = std::move(r->days);
  return LinkError::kNone;
}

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
    if (r->next <= after || r->entries.empty()) return LinkError::kBadAnswer;
    after = r->next;
  }
}

LinkError RecorderLink::frame(std::uint8_t source, std::uint32_t number, FrameReply* out) {
  Message m;
  if (LinkError e = request(encode(FrameRequest{source, number}), MessageType::FrameReply, &m); e != LinkError::kNone)
    return e;
  auto r = decodeFrameReply(m);
  if (!r) return LinkError::kBadAnswer;
  *out = std::move(*r);
  return LinkError::kNone;
}

LinkError RecorderLink::frames(std::uint8_t source, const std::vector<std::uint32_t>& numbers,
                               std::vector<FrameReply>* out) {
  out->clear();
  std::lock_guard lock(mutex_);
  if (closing_ || !connection_.isOpen()) return LinkError::kLost;
  std::vector<Message> requests;
  for (std::uint32_t number : numbers) requests.push_back(encode(FrameRequest{source, number}));
  NetError e = NetError::kNone;
  if (!requests.empty() && !connection_.send(requests, &e)) {
    drop();
    return LinkError::kLost;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    Message m;
    if (LinkError failed = answer(MessageType::FrameReply, &m); failed != LinkError::kNone) return failed;
    auto r = decodeFrameReply(m);
    if (!r) {
      drop();
      return LinkError::kBadAnswer;
    }
    out->push_back(std::move(*r));
  }
  return LinkError::kNone;
}

}  // namespace searchcore::net
