#include "searchcore/net/recorder_protocol.h"

#include <cstring>
#include <fstream>
#include <random>

#include "le_fields.h"
#include "sha256.h"

namespace searchcore::net {

namespace {

// Appends fields to a payload.
struct Out {
  std::vector<std::uint8_t> bytes;
  void u8(std::uint8_t v) { bytes.push_back(v); }
  void u16(std::uint16_t v) { le_append16(bytes, v); }
  void u32(std::uint32_t v) { le_append32(bytes, v); }
  void i32(std::int32_t v) { le_append32(bytes, static_cast<std::uint32_t>(v)); }
  void raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  // A text of at most `limit` bytes behind its u8 length (longer texts cut).
  void text(const std::string& s, std::size_t limit) {
    const std::size_t n = s.size() < limit ? s.size() : limit;
    u8(static_cast<std::uint8_t>(n));
    raw(s.data(), n);
  }
};

// Reads fields of a payload; every read checks the bytes are there.
struct In {
  const std::vector<std::uint8_t>& bytes;
  std::size_t at = 0;
  bool ok = true;
  bool need(std::size_t n) {
    if (!ok || bytes.size() - at < n) ok = false;
    return ok;
  }
  std::uint8_t u8() { return need(1) ? bytes[at++] : 0; }
  std::uint16_t u16() {
    if (!need(2)) return 0;
    const auto v = le_get<std::uint16_t>(bytes.data() + at);
    at += 2;
    return v;
  }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    const auto v = le_get<std::uint32_t>(bytes.data() + at);
    at += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  void raw(void* p, std::size_t n) {
    if (!need(n)) return;
    std::memcpy(p, bytes.data() + at, n);
    at += n;
  }
  std::string text(std::size_t limit) {
    const std::size_t n = u8();
    if (n > limit || !need(n)) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes.data() + at), n);
    at += n;
    return s;
  }
  // Everything read, nothing left over.
  bool done() const { return ok && at == bytes.size(); }
};

Message make(MessageType type, Out&& out) { return Message{type, std::move(out.bytes)}; }

template <class T, class Read>
std::optional<T> decodeAs(const Message& m, MessageType type, Read read) {
  if (m.type != type) return std::nullopt;
  In in{m.payload};
  T v{};
  read(in, v);
  if (!in.done()) return std::nullopt;
  return v;
}

bool knownType(std::uint16_t t) {
  switch (static_cast<MessageType>(t)) {
    case MessageType::Hello:
    case MessageType::Welcome:
    case MessageType::Login:
    case MessageType::LoginOk:
    case MessageType::Refused:
    case MessageType::Challenge:
    case MessageType::Proof:
    case MessageType::Info:
    case MessageType::InfoReply:
    case MessageType::Dates:
    case MessageType::DatesReply:
    case MessageType::DayIndex:
    case MessageType::DayIndexReply:
    case MessageType::Frame:
    case MessageType::FrameReply:
    case MessageType::Bye:
    case MessageType::ClipScope:
    case MessageType::ClipScopeReply:
    case MessageType::ClipMeasure:
    case MessageType::ClipSizeReply:
    case MessageType::ClipSize:
    case MessageType::ClipPassword:
    case MessageType::ClipData:
    case MessageType::ClipDataReply:
    case MessageType::ClipCancel:
    case MessageType::ClipCancelled:
      return true;
  }
  return false;
}

}  // namespace

// ---- framing --------------------------------------------------------------------

bool MessageReader::feed(const std::uint8_t* data, std::size_t size) {
  if (broken_) return false;
  // Drop what was taken before growing the buffer.
  if (start_ > 0 && start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1u << 20)) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  // Check the length of the message now at the front, so a hostile length
  // breaks the stream before anything is buffered for it.
  if (buffer_.size() - start_ >= 4) {
    const std::uint32_t length = le_get<std::uint32_t>(buffer_.data() + start_);
    if (length < 2 || length > kMaxMessageBytes) broken_ = true;
  }
  return !broken_;
}

std::optional<Message> MessageReader::take() {
  if (broken_ || buffer_.size() - start_ < 6) return std::nullopt;
  const std::uint8_t* p = buffer_.data() + start_;
  const std::uint32_t length = le_get<std::uint32_t>(p);
  if (length < 2 || length > kMaxMessageBytes) {
    broken_ = true;
    return std::nullopt;
  }
  if (buffer_.size() - start_ - 4 < length) return std::nullopt;
  const std::uint16_t type = le_get<std::uint16_t>(p + 4);
  if (!knownType(type)) {
    broken_ = true;
    return std::nullopt;
  }
  Message m{static_cast<MessageType>(type), std::vector<std::uint8_t>(p + 6, p + 4 + length)};
  start_ += 4 + length;
  // The next message's length is checked as soon as it is there.
  if (buffer_.size() - start_ >= 4) {
    const std::uint32_t next = le_get<std::uint32_t>(buffer_.data() + start_);
    if (next < 2 || next > kMaxMessageBytes) broken_ = true;
  }
  return m;
}

std::vector<std::uint8_t> encode(const Message& m) {
  std::vector<std::uint8_t> out;
  out.reserve(6 + m.payload.size());
  le_append32(out, static_cast<std::uint32_t>(2 + m.payload.size()));
  le_append16(out, static_cast<std::uint16_t>(m.type));
  out.insert(out.end(), m.payload.begin(), m.payload.end());
  return out;
}

// ---- session ----------------------------------------------------------------------

Message encode(const Hello& v) {
  Out o;
  o.u32(kMagic);
  o.u16(v.lowest);
  o.u16(v.highest);
  return make(MessageType::Hello, std::move(o));
}

std::optional<Hello> decodeHello(const Message& m) {
  auto v = decodeAs<Hello>(m, MessageType::Hello, [](In& in, Hello& h) {
    if (in.u32() != kMagic) in.ok = false;
    h.lowest = in.u16();
    h.highest = in.u16();
  });
  if (v && v->lowest > v->highest) return std::nullopt;
  return v;
}

Message encode(const Welcome& v) {
  Out o;
  o.u16(v.version);
  o.raw(v.nonce.data(), v.nonce.size());
  return make(MessageType::Welcome, std::move(o));
}

std::optional<Welcome> decodeWelcome(const Message& m) {
  return decodeAs<Welcome>(m, MessageType::Welcome, [](In& in, Welcome& w) {
    w.version = in.u16();
    in.raw(w.nonce.data(), w.nonce.size());
  });
}

Message encode(const Login& v) {
  Out o;
  o.text(v.userId, kMaxUserIdBytes);
  o.raw(v.nonce.data(), v.nonce.size());
  return make(MessageType::Login, std::move(o));
}

std::optional<Login> decodeLogin(const Message& m) {
  return decodeAs<Login>(m, MessageType::Login, [](In& in, Login& l) {
    l.userId = in.text(kMaxUserIdBytes);
    in.raw(l.nonce.data(), l.nonce.size());
  });
}

Message encode(const Challenge& v) {
  Out o;
  o.raw(v.salt.data(), v.salt.size());
  o.u32(v.iterations);
  return make(MessageType::Challenge, std::move(o));
}

std::optional<Challenge> decodeChallenge(const Message& m) {
  auto v = decodeAs<Challenge>(m, MessageType::Challenge, [](In& in, Challenge& c) {
    in.raw(c.salt.data(), c.salt.size());
    c.iterations = in.u32();
  });
  // A count out of range would have the client work for nothing, or for ever.
  if (v && (v->iterations < kMinIterations || v->iterations > kMaxIterations)) return std::nullopt;
  return v;
}

Message encode(const Proof& v) {
  Out o;
  o.raw(v.proof.data(), v.proof.size());
  return make(MessageType::Proof, std::move(o));
}

std::optional<Proof> decodeProof(const Message& m) {
  return decodeAs<Proof>(m, MessageType::Proof, [](In& in, Proof& p) { in.raw(p.proof.data(), p.proof.size()); });
}

Message encode(const LoginOk& v) {
  Out o;
  o.raw(v.signature.data(), v.signature.size());
  return make(MessageType::LoginOk, std::move(o));
}

std::optional<LoginOk> decodeLoginOk(const Message& m) {
  return decodeAs<LoginOk>(m, MessageType::LoginOk,
                           [](In& in, LoginOk& l) { in.raw(l.signature.data(), l.signature.size()); });
}

Message encode(const Refused& v) {
  Out o;
  o.u16(v.code);
  return make(MessageType::Refused, std::move(o));
}

std::optional<Refused> decodeRefused(const Message& m) {
  return decodeAs<Refused>(m, MessageType::Refused, [](In& in, Refused& r) { r.code = in.u16(); });
}

Message encodeBye() { return Message{MessageType::Bye, {}}; }

// ---- requests -------------------------------------------------------------------------

Message encodeInfo(const SourceRequest& v) {
  Out o;
  o.u8(v.source);
  return make(MessageType::Info, std::move(o));
}

std::optional<SourceRequest> decodeInfo(const Message& m) {
  return decodeAs<SourceRequest>(m, MessageType::Info, [](In& in, SourceRequest& r) { r.source = in.u8(); });
}

Message encode(const DatesRequest& v) {
  Out o;
  o.u8(v.source);
  o.i32(v.cutoff);
  return make(MessageType::Dates, std::move(o));
}

std::optional<DatesRequest> decodeDates(const Message& m) {
  return decodeAs<DatesRequest>(m, MessageType::Dates, [](In& in, DatesRequest& r) {
    r.source = in.u8();
    r.cutoff = in.i32();
  });
}

Message encode(const DayIndexRequest& v) {
  Out o;
  o.u8(v.source);
  o.i32(v.from);
  o.i32(v.to);
  o.u32(v.after);
  return make(MessageType::DayIndex, std::move(o));
}

std::optional<DayIndexRequest> decodeDayIndex(const Message& m) {
  return decodeAs<DayIndexRequest>(m, MessageType::DayIndex, [](In& in, DayIndexRequest& r) {
    r.source = in.u8();
    r.from = in.i32();
    r.to = in.i32();
    r.after = in.u32();
  });
}

Message encode(const FrameRequest& v) {
  Out o;
  o.u8(v.source);
  o.u32(v.frame);
  return make(MessageType::Frame, std::move(o));
}

std::optional<FrameRequest> decodeFrame(const Message& m) {
  return decodeAs<FrameRequest>(m, MessageType::Frame, [](In& in, FrameRequest& r) {
    r.source = in.u8();
    r.frame = in.u32();
  });
}

// ---- replies ----------------------------------------------------------------------------

Message encode(const InfoReply& v) {
  Out o;
  o.u8(v.status);
  o.u32(v.frames);
  o.text(v.titles.recorderName, kMaxTitleBytes);
  o.text(v.titles.site, kMaxTitleBytes);
  for (const auto& t : v.titles.cameras) o.text(t, kMaxTitleBytes);
  for (const auto& t : v.titles.sensors) o.text(t, kMaxTitleBytes);
  for (const auto& p : v.periods) {
    o.i32(p.first);
    o.i32(p.second);
  }
  return make(MessageType::InfoReply, std::move(o));
}

std::optional<InfoReply> decodeInfoReply(const Message& m) {
  return decodeAs<InfoReply>(m, MessageType::InfoReply, [](In& in, InfoReply& r) {
    r.status = in.u8();
    r.frames = in.u32();
    r.titles.recorderName = in.text(kMaxTitleBytes);
    r.titles.site = in.text(kMaxTitleBytes);
    for (auto& t : r.titles.cameras) t = in.text(kMaxTitleBytes);
    for (auto& t : r.titles.sensors) t = in.text(kMaxTitleBytes);
    for (auto& p : r.periods) {
      p.first = in.i32();
      p.second = in.i32();
    }
  });
}

Message encode(const DatesReply& v) {
  Out o;
  o.u8(v.status);
  const std::size_t n = v.days.size() < kMaxDates ? v.days.size() : kMaxDates;
  o.u32(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) o.i32(v.days[i]);
  return make(MessageType::DatesReply, std::move(o));
}

std::optional<DatesReply> decodeDatesReply(const Message& m) {
  return decodeAs<DatesReply>(m, MessageType::DatesReply, [](In& in, DatesReply& r) {
    r.status = in.u8();
    const std::uint32_t n = in.u32();
    if (n > kMaxDates || !in.need(static_cast<std::size_t>(n) * 4)) {
      in.ok = false;
      return;
    }
    r.days.resize(n);
    for (auto& d : r.days) d = in.i32();
  });
}

Message encode(const DayIndexReply& v) {
  Out o;
  o.u8(v.status);
  o.u32(v.next);
  const std::size_t n = v.entries.size() < kIndexPage ? v.entries.size() : kIndexPage;
  o.u32(static_cast<std::uint32_t>(n));
  o.bytes.reserve(o.bytes.size() + n * IInxEntry::kSize);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = v.entries[i].Encoded();
    o.raw(b.data(), b.size());
  }
  return make(MessageType::DayIndexReply, std::move(o));
}

std::optional<DayIndexReply> decodeDayIndexReply(const Message& m) {
  return decodeAs<DayIndexReply>(m, MessageType::DayIndexReply, [](In& in, DayIndexReply& r) {
    r.status = in.u8();
    r.next = in.u32();
    const std::uint32_t n = in.u32();
    if (n > kIndexPage || !in.need(static_cast<std::size_t>(n) * IInxEntry::kSize)) {
      in.ok = false;
      return;
    }
    r.entries.resize(n);
    for (auto& e : r.entries) {
      e = IInxEntry::Decode(in.bytes.data() + in.at);
      in.at += IInxEntry::kSize;
    }
  });
}

Message encode(const FrameReply& v) {
  Out o;
  o.u8(v.status);
  o.u16(v.width);
  o.u16(v.height);
  const std::size_t n = v.data.size() < kMaxFramePayload ? v.data.size() : 0;
  o.u32(static_cast<std::uint32_t>(n));
  o.raw(v.data.data(), n);
  return make(MessageType::FrameReply, std::move(o));
}

std::optional<FrameReply> decodeFrameReply(const Message& m) {
  return decodeAs<FrameReply>(m, MessageType::FrameReply, [](In& in, FrameReply& r) {
    r.status = in.u8();
    r.width = in.u16();
    r.height = in.u16();
    const std::uint32_t n = in.u32();
    if (n > kMaxFramePayload || !in.need(n)) {
      in.ok = false;
      return;
    }
    r.data.assign(in.bytes.begin() + static_cast<std::ptrdiff_t>(in.at),
                  in.bytes.begin() + static_cast<std::ptrdiff_t>(in.at + n));
    in.at += n;
  });
}

// ---- clip copies ---------------------------------------------------------------------------

Message encode(const ClipScopeRequest& v) {
  Out o;
  o.u8(v.source);
  o.u32(v.begin);
  o.u32(v.end);
  o.u32(v.cameraMask);
  return make(MessageType::ClipScope, std::move(o));
}

std::optional<ClipScopeRequest> decodeClipScope(const Message& m) {
  return decodeAs<ClipScopeRequest>(m, MessageType::ClipScope, [](In& in, ClipScopeRequest& r) {
    r.source = in.u8();
    r.begin = in.u32();
    r.end = in.u32();
    r.cameraMask = in.u32();
  });
}

Message encode(const ClipScopeReply& v) {
  Out o;
  o.u8(v.status);
  o.u32(v.begin);
  o.u32(v.end);
  return make(MessageType::ClipScopeReply, std::move(o));
}

std::optional<ClipScopeReply> decodeClipScopeReply(const Message& m) {
  return decodeAs<ClipScopeReply>(m, MessageType::ClipScopeReply, [](In& in, ClipScopeReply& r) {
    r.status = in.u8();
    r.begin = in.u32();
    r.end = in.u32();
  });
}

Message encode(const ClipMeasureRequest& v) {
  Out o;
  o.u32(v.begin);
  o.u32(v.end);
  o.u32(v.freeBytes);
  o.u8(v.textIn);
  return make(MessageType::ClipMeasure, std::move(o));
}

std::optional<ClipMeasureRequest> decodeClipMeasure(const Message& m) {
  return decodeAs<ClipMeasureRequest>(m, MessageType::ClipMeasure, [](In& in, ClipMeasureRequest& r) {
    r.begin = in.u32();
    r.end = in.u32();
    r.freeBytes = in.u32();
    r.textIn = in.u8();
  });
}

Message encode(const ClipSizeReply& v) {
  Out o;
  o.u8(v.status);
  o.u32(v.size);
  o.u32(v.nextBegin);
  return make(MessageType::ClipSizeReply, std::move(o));
}

std::optional<ClipSizeReply> decodeClipSizeReply(const Message& m) {
  return decodeAs<ClipSizeReply>(m, MessageType::ClipSizeReply, [](In& in, ClipSizeReply& r) {
    r.status = in.u8();
    r.size = in.u32();
    r.nextBegin = in.u32();
  });
}

Message encodeClipSize() { return Message{MessageType::ClipSize, {}}; }
Message encodeClipCancel() { return Message{MessageType::ClipCancel, {}}; }
Message encodeClipCancelled() { return Message{MessageType::ClipCancelled, {}}; }

Message encode(const ClipPasswordRequest& v) {
  Out o;
  o.u8(v.on);
  o.raw(v.digest.data(), v.digest.size());
  return make(MessageType::ClipPassword, std::move(o));
}

std::optional<ClipPasswordRequest> decodeClipPassword(const Message& m) {
  return decodeAs<ClipPasswordRequest>(m, MessageType::ClipPassword, [](In& in, ClipPasswordRequest& r) {
    r.on = in.u8();
    in.raw(r.digest.data(), r.digest.size());
  });
}

Message encode(const ClipDataRequest& v) {
  Out o;
  o.u8(v.first);
  return make(MessageType::ClipData, std::move(o));
}

std::optional<ClipDataRequest> decodeClipData(const Message& m) {
  return decodeAs<ClipDataRequest>(m, MessageType::ClipData, [](In& in, ClipDataRequest& r) { r.first = in.u8(); });
}

Message encode(const ClipDataReply& v) { return Message{MessageType::ClipDataReply, v.block}; }

std::optional<ClipDataReply> decodeClipDataReply(const Message& m) {
  if (m.type != MessageType::ClipDataReply || m.payload.size() > kClipAreaBytes) return std::nullopt;
  ClipBlock block;
  if (!ReadClipBlock(m.payload.data(), m.payload.size(), true, &block)) return std::nullopt;
  return ClipDataReply{m.payload};
}

bool isEmptyMessage(const Message& m, MessageType type) { return m.type == type && m.payload.empty(); }

// ---- login --------------------------------------------------------------------------------

namespace {

using Key = std::array<std::uint8_t, kProofBytes>;

Key hmac(const Key& key, const void* data, std::size_t size) {
  const vistrel::Sha256Digest d = vistrel::hmacSha256(key.data(), key.size(), data, size);
  Key k{};
  std::memcpy(k.data(), d.data(), k.size());
  return k;
}

Key hmac(const Key& key, const std::string& text) { return hmac(key, text.data(), text.size()); }

Key sha(const Key& data) {
  const vistrel::Sha256Digest d = vistrel::sha256(data.data(), data.size());
  Key k{};
  std::memcpy(k.data(), d.data(), k.size());
  return k;
}

Key saltedPassword(const std::string& digestText, const std::array<std::uint8_t, kSaltBytes>& salt,
                   std::uint32_t iterations) {
  const vistrel::Sha256Digest d =
      vistrel::pbkdf2HmacSha256(digestText.data(), digestText.size(), salt.data(), salt.size(), iterations);
  Key k{};
  std::memcpy(k.data(), d.data(), k.size());
  return k;
}

Key exclusiveOr(Key a, const Key& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

}  // namespace

LoginVerifier makeVerifier(const std::string& digestText, const std::array<std::uint8_t, kSaltBytes>& salt,
                           std::uint32_t iterations) {
  LoginVerifier v;
  v.salt = salt;
  v.iterations = iterations;
  const Key salted = saltedPassword(digestText, salt, iterations);
  v.storedKey = sha(hmac(salted, "Client Key"));
  v.serverKey = hmac(salted, "Server Key");
  return v;
}

std::vector<std::uint8_t> authMessage(std::uint16_t version, const Login& login,
                                      const std::array<std::uint8_t, kNonceBytes>& serverNonce,
                                      const Challenge& challenge) {
  Out o;
  o.u16(version);
  o.text(login.userId, kMaxUserIdBytes);
  o.raw(login.nonce.data(), login.nonce.size());
  o.raw(serverNonce.data(), serverNonce.size());
  o.raw(challenge.salt.data(), challenge.salt.size());
  o.u32(challenge.iterations);
  return std::move(o.bytes);
}

ClientProof clientProof(const std::string& digestText, const Challenge& challenge,
                        const std::vector<std::uint8_t>& auth) {
  const Key salted = saltedPassword(digestText, challenge.salt, challenge.iterations);
  const Key clientKey = hmac(salted, "Client Key");
  ClientProof out;
  out.proof = exclusiveOr(clientKey, hmac(sha(clientKey), auth.data(), auth.size()));
  out.serverSignature = hmac(hmac(salted, "Server Key"), auth.data(), auth.size());
  return out;
}

bool checkProof(const LoginVerifier& verifier, const std::vector<std::uint8_t>& auth,
                const std::array<std::uint8_t, kProofBytes>& proof,
                std::array<std::uint8_t, kProofBytes>* serverSignature) {
  const Key clientKey = exclusiveOr(proof, hmac(verifier.storedKey, auth.data(), auth.size()));
  const bool ok = proofsEqual(sha(clientKey), verifier.storedKey);
  if (ok && serverSignature) *serverSignature = hmac(verifier.serverKey, auth.data(), auth.size());
  return ok;
}

bool proofsEqual(const std::array<std::uint8_t, kProofBytes>& a, const std::array<std::uint8_t, kProofBytes>& b) {
  vistrel::Sha256Digest x{}, y{};
  std::memcpy(x.data(), a.data(), x.size());
  std::memcpy(y.data(), b.data(), y.size());
  return vistrel::digestsEqual(x, y);
}

std::array<std::uint8_t, kNonceBytes> freshNonce() {
  std::array<std::uint8_t, kNonceBytes> nonce{};
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (random.read(reinterpret_cast<char*>(nonce.data()), static_cast<std::streamsize>(nonce.size()))) return nonce;
  std::random_device device;
  for (auto& b : nonce) b = static_cast<std::uint8_t>(device());
  return nonce;
}

}  // namespace searchcore::net
