// The recorder protocol: how the search core reads a recorder's store over
// the network (tools/recorderd serves it).
//
// Version 2. TCP; every message, both ways, is
//   u32 length   bytes that follow (2 + payload), 2 .. kMaxMessageBytes
//   u16 type     one of MessageType
//   payload      the type's fields, little-endian, packed
// A peer that receives a length out of range, an unknown type, a payload of
// the wrong size or a message it does not expect at that point answers
// Refused (kRefusedBadMessage) when it is the recorder, and closes.
//
// Session (a salted challenge-response login of the SCRAM-SHA-256 kind,
// RFC 5802/7677, in binary messages):
//   client  Hello      u32 magic "VRP1", u16 lowest version, u16 highest
//   server  Welcome    u16 version chosen, u8[16] server nonce (fresh per
//                      connection)
//        or Refused    u16 kRefusedVersion when no version is shared
//   client  Login      u8 id length (0-16), id bytes, u8[16] client nonce
//   server  Challenge  u8[16] salt, u32 iterations (the user's)
//        or LoginOk / Refused for an empty id (below)
//        or Refused    u16 kRefusedLocked, then closes
//   client  Proof      u8[32] client proof
//   server  LoginOk    u8[32] server signature
//        or Refused    u16 kRefusedLogin / kRefusedLocked / kRefusedBusy,
//                      then closes
// The password the login is keyed by is the password's digest text (64
// lower-case hexadecimal digits, as the site file and the registry keep
// it):
//   SaltedPassword  = PBKDF2-HMAC-SHA-256(digest text, salt, iterations)
//   ClientKey       = HMAC(SaltedPassword, "Client Key")
//   StoredKey       = SHA-256(ClientKey)
//   ServerKey       = HMAC(SaltedPassword, "Server Key")
//   AuthMessage     = u16 version, u8 id length, id, client nonce, server
//                     nonce, salt, u32 iterations
//   ClientProof     = ClientKey XOR HMAC(StoredKey, AuthMessage)
//   ServerSignature = HMAC(ServerKey, AuthMessage)
// The recorder keeps only the salt, the iterations, StoredKey and ServerKey
// (LoginVerifier): it checks SHA-256(proof XOR HMAC(StoredKey, AuthMessage))
// against StoredKey, and what it keeps does not log in. The client checks
// the server signature, so a peer that does not hold the user's keys is
// not taken for the recorder. Neither the password nor its digest crosses
// the wire. An unknown id gets a challenge all the same (a salt of its own
// that stays the same), and is refused at the proof. An empty id asks for
// an anonymous session: LoginOk with an all-zero signature when the
// recorder grants them, else Refused kRefusedAnonymous. Nothing but Hello,
// Login and Proof is answered before the login succeeded.
//
// Requests after the login, answered one at a time in the order they came
// (a client may send the next before the answer to the last arrives):
//   Info      u8 source            -> InfoReply
//   Dates     u8 source, i32 cutoff -> DatesReply
//   DayIndex  u8 source, i32 from, i32 to, u32 after -> DayIndexReply
//   Frame     u8 source, u32 frame  -> FrameReply
//   Bye       (no answer; the recorder closes)
// source: 0 the recorder's own disk, 1 its backup store.
//
//   InfoReply      u8 status, u32 frames, titles (recorder name, site, 32
//                  camera titles, 16 sensor titles: each u8 length + bytes,
//                  at most kMaxTitleBytes), 32 x (i32 first, i32 last)
//                  picture periods per camera
//   DatesReply     u8 status, u32 count (at most kMaxDates), i32 local
//                  midnights of the days holding recordings, ascending;
//                  days ending before cutoff are left out (0: none)
//   DayIndexReply  u8 status, u32 next (0: the span is complete; else the
//                  `after` value that asks for the rest), u32 count (at
//                  most kIndexPage), count x 16-byte index entries whose
//                  data-offset field is the recorder's frame number
//   FrameReply     u8 status, u16 width, u16 height (pictures; else 0),
//                  u32 size (at most kMaxFramePayload), size bytes: a
//                  picture's access unit, an audio block's codes or a
//                  text-in transaction block, as the store holds them
// status: kStatusOk, kStatusNoSource, kStatusNoFrame, kStatusDamaged.
//
// Clip copies, built by the recorder (one copy at a time per session):
//   ClipScope     u8 source, u32 begin, u32 end (packed times), u32 camera
//                 mask (bit i: camera i)                 -> ClipScopeReply
//   ClipMeasure   u32 begin, u32 end (as the scope gave them), u32 free
//                 bytes of the output drive, u8 text-in  -> ClipSizeReply
//   ClipSize      (empty)                                -> ClipSizeReply
//   ClipPassword  u8 on, u8[16] MD5 digest of the password text (no answer;
//                 the text itself never crosses the wire)
//   ClipData      u8 first (1: the part's first block)   -> ClipDataReply
//   ClipCancel    (empty)                                -> ClipCancelled
//
//   ClipScopeReply u8 status, u32 begin, u32 end: the range the recorder
//                  will copy
//   ClipSizeReply  u8 clip status (clip_area.h), u32 size of this part's
//                  file, u32 packed begin of the next part (status 1)
//   ClipDataReply  a data block as clip_area.h lays it out, at most
//                  kClipAreaBytes, pieces within the part's size
//   ClipCancelled  (empty): the copy is dropped
// ClipScopeReply's status is kStatusOk, kStatusNoSource, or kStatusNoClips
// when the recorder does not build clips. ClipMeasure needs a scope first,
// ClipSize a measure, ClipData a size of status 1 or 2: out of turn they
// are refused as bad messages.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "searchcore/IInxData.h"
#include "searchcore/net/clip_area.h"

namespace searchcore::net {

constexpr std::uint32_t kMagic = 0x31505256;  // "VRP1"
// Version 1 keyed its proof by the digest text itself, which the recorder
// then had to keep as it stands; it is not spoken any more.
constexpr std::uint16_t kVersion = 2;
constexpr std::uint16_t kLowestVersion = 2;

constexpr std::size_t kNonceBytes = 16;
constexpr std::size_t kProofBytes = 32;
constexpr std::size_t kSaltBytes = 16;
// The iterations a verifier may take: at least what RFC 7677 asks for; at
// most what a client computes in well under a second.
constexpr std::uint32_t kMinIterations = 4096;
constexpr std::uint32_t kMaxIterations = 1000000;
constexpr std::uint32_t kDefaultIterations = 10000;
constexpr std::size_t kMaxUserIdBytes = 16;
constexpr std::size_t kMaxTitleBytes = 255;
constexpr std::size_t kCameras = 32;
constexpr std::size_t kSensors = 16;
constexpr std::uint32_t kMaxDates = 100000;
constexpr std::uint32_t kIndexPage = 65536;
constexpr std::uint32_t kMaxFramePayload = kFramePayloadSizeMask;
constexpr std::size_t kPasswordDigestBytes = 16;
// Largest message: a full index page.
constexpr std::uint32_t kMaxMessageBytes = 2 + 9 + kIndexPage * 16;
static_assert(2 + kClipAreaBytes <= kMaxMessageBytes, "a full clip block must fit one message");

enum class MessageType : std::uint16_t {
  Hello = 1,
  Welcome = 2,
  Login = 3,
  LoginOk = 4,
  Refused = 5,
  Challenge = 6,
  Proof = 7,
  Info = 16,
  InfoReply = 17,
  Dates = 18,
  DatesReply = 19,
  DayIndex = 20,
  DayIndexReply = 21,
  Frame = 22,
  FrameReply = 23,
  Bye = 24,
  ClipScope = 32,
  ClipScopeReply = 33,
  ClipMeasure = 34,
  ClipSizeReply = 35,
  ClipSize = 36,
  ClipPassword = 37,
  ClipData = 38,
  ClipDataReply = 39,
  ClipCancel = 40,
  ClipCancelled = 41,
};

enum RefusedCode : std::uint16_t {
  kRefusedVersion = 1,
  kRefusedLogin = 2,      // unknown id or wrong proof
  kRefusedAnonymous = 3,  // this recorder wants a login
  kRefusedBadMessage = 4,
  kRefusedBusy = 5,
  kRefusedLocked = 6,  // too many failed logins of the id or from the address: later
};

enum Status : std::uint8_t {
  kStatusOk = 0,
  kStatusNoSource = 1,
  kStatusNoFrame = 2,
  kStatusDamaged = 3,
  kStatusNoClips = 4,  // the recorder does not build clips
};

enum Source : std::uint8_t { kSourceDisk = 0, kSourceBackup = 1 };

// One message: its type and payload.
struct Message {
  MessageType type{};
  std::vector<std::uint8_t> payload;
};

// Frames messages on a byte stream: feed what arrived, take whole messages.
class MessageReader {
 public:
  // False when the stream is broken (a length out of range); the connection
  // must then be closed. Bytes past a whole message stay for the next take.
  bool feed(const std::uint8_t* data, std::size_t size);
  // The next whole message, if one has arrived.
  std::optional<Message> take();
  bool broken() const { return broken_; }
  // Bytes of a message begun but not complete.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// The bytes of a message on the wire.
std::vector<std::uint8_t> encode(const Message& m);

// ---- the messages' fields -----------------------------------------------------

struct Hello {
  std::uint16_t lowest = kLowestVersion, highest = kVersion;
};
struct Welcome {
  std::uint16_t version = kVersion;
  std::array<std::uint8_t, kNonceBytes> nonce{};
};
struct Login {
  std::string userId;  // at most kMaxUserIdBytes
  std::array<std::uint8_t, kNonceBytes> nonce{};
};
struct Challenge {
  std::array<std::uint8_t, kSaltBytes> salt{};
  std::uint32_t iterations = kDefaultIterations;
};
struct Proof {
  std::array<std::uint8_t, kProofBytes> proof{};
};
struct LoginOk {
  std::array<std::uint8_t, kProofBytes> signature{};
};
struct Refused {
  std::uint16_t code = kRefusedBadMessage;
};
struct SourceRequest {  // Info
  std::uint8_t source = kSourceDisk;
};
struct DatesRequest {
  std::uint8_t source = kSourceDisk;
  std::int32_t cutoff = 0;
};
struct DayIndexRequest {
  std::uint8_t source = kSourceDisk;
  std::int32_t from = 0, to = 0;
  std::uint32_t after = 0;
};
struct FrameRequest {
  std::uint8_t source = kSourceDisk;
  std::uint32_t frame = 0;
};
struct Titles {
  std::string recorderName, site;
  std::array<std::string, kCameras> cameras;
  std::array<std::string, kSensors> sensors;
};
struct InfoReply {
  std::uint8_t status = kStatusOk;
  std::uint32_t frames = 0;
  Titles titles;
  std::array<std::pair<std::int32_t, std::int32_t>, kCameras> periods{};
};
struct DatesReply {
  std::uint8_t status = kStatusOk;
  std::vector<std::int32_t> days;
};
struct DayIndexReply {
  std::uint8_t status = kStatusOk;
  std::uint32_t next = 0;
  std::vector<IInxEntry> entries;  // dataOffset = the recorder's frame number
};
struct FrameReply {
  std::uint8_t status = kStatusOk;
  std::uint16_t width = 0, height = 0;
  std::vector<std::uint8_t> data;
};

struct ClipScopeRequest {
  std::uint8_t source = kSourceDisk;
  std::uint32_t begin = 0, end = 0, cameraMask = 0;
};
struct ClipScopeReply {
  std::uint8_t status = kStatusOk;
  std::uint32_t begin = 0, end = 0;
};
struct ClipMeasureRequest {
  std::uint32_t begin = 0, end = 0, freeBytes = 0;
  std::uint8_t textIn = 0;
};
struct ClipSizeReply {
  std::uint8_t status = kClipMeasuring;
  std::uint32_t size = 0, nextBegin = 0;
};
struct ClipPasswordRequest {
  std::uint8_t on = 0;
  std::array<std::uint8_t, kPasswordDigestBytes> digest{};
};
struct ClipDataRequest {
  std::uint8_t first = 0;
};
struct ClipDataReply {
  std::vector<std::uint8_t> block;  // the data block, checked by ReadClipBlock
};

Message encode(const Hello& v);
Message encode(const Welcome& v);
Message encode(const Login& v);
Message encode(const Challenge& v);
Message encode(const Proof& v);
Message encode(const LoginOk& v);
Message encode(const Refused& v);
Message encodeInfo(const SourceRequest& v);
Message encode(const DatesRequest& v);
Message encode(const DayIndexRequest& v);
Message encode(const FrameRequest& v);
Message encodeBye();
Message encode(const InfoReply& v);
Message encode(const DatesReply& v);
Message encode(const DayIndexReply& v);
Message encode(const FrameReply& v);
Message encode(const ClipScopeRequest& v);
Message encode(const ClipScopeReply& v);
Message encode(const ClipMeasureRequest& v);
Message encode(const ClipSizeReply& v);
Message encodeClipSize();
Message encode(const ClipPasswordRequest& v);
Message encode(const ClipDataRequest& v);
Message encode(const ClipDataReply& v);
Message encodeClipCancel();
Message encodeClipCancelled();

// Each decoder takes a message of its type; nullopt when the type differs or
// the payload is not exactly what the type holds (lengths past the payload,
// bytes left over, counts over their limits).
std::optional<Hello> decodeHello(const Message& m);
std::optional<Welcome> decodeWelcome(const Message& m);
std::optional<Login> decodeLogin(const Message& m);
std::optional<Challenge> decodeChallenge(const Message& m);
std::optional<Proof> decodeProof(const Message& m);
std::optional<LoginOk> decodeLoginOk(const Message& m);
std::optional<Refused> decodeRefused(const Message& m);
std::optional<SourceRequest> decodeInfo(const Message& m);
std::optional<DatesRequest> decodeDates(const Message& m);
std::optional<DayIndexRequest> decodeDayIndex(const Message& m);
std::optional<FrameRequest> decodeFrame(const Message& m);
std::optional<InfoReply> decodeInfoReply(const Message& m);
std::optional<DatesReply> decodeDatesReply(const Message& m);
std::optional<DayIndexReply> decodeDayIndexReply(const Message& m);
std::optional<FrameReply> decodeFrameReply(const Message& m);
std::optional<ClipScopeRequest> decodeClipScope(const Message& m);
std::optional<ClipScopeReply> decodeClipScopeReply(const Message& m);
std::optional<ClipMeasureRequest> decodeClipMeasure(const Message& m);
std::optional<ClipSizeReply> decodeClipSizeReply(const Message& m);
std::optional<ClipPasswordRequest> decodeClipPassword(const Message& m);
std::optional<ClipDataRequest> decodeClipData(const Message& m);
std::optional<ClipDataReply> decodeClipDataReply(const Message& m);
// The empty messages (Bye, ClipSize, ClipCancel, ClipCancelled):
// true when `m` is of `type` and carries nothing.
bool isEmptyMessage(const Message& m, MessageType type);

// What a recorder keeps of a user: enough to check a login, not to make one.
struct LoginVerifier {
  std::array<std::uint8_t, kSaltBytes> salt{};
  std::uint32_t iterations = kDefaultIterations;
  std::array<std::uint8_t, kProofBytes> storedKey{}, serverKey{};
};

// The verifier of a digest text under `salt`.
LoginVerifier makeVerifier(const std::string& digestText, const std::array<std::uint8_t, kSaltBytes>& salt,
                           std::uint32_t iterations = kDefaultIterations);

// The bytes both sides sign: the version, the id, both nonces and the
// challenge.
std::vector<std::uint8_t> authMessage(std::uint16_t version, const Login& login,
                                      const std::array<std::uint8_t, kNonceBytes>& serverNonce,
                                      const Challenge& challenge);

// The client's side: the proof and the signature it expects back, from the
// digest text (SaltedPassword computed once for both).
struct ClientProof {
  std::array<std::uint8_t, kProofBytes> proof{}, serverSignature{};
};
ClientProof clientProof(const std::string& digestText, const Challenge& challenge,
                        const std::vector<std::uint8_t>& auth);

// The recorder's side: true when `proof` was made from the verifier's
// digest text; `serverSignature` then receives what the client expects.
bool checkProof(const LoginVerifier& verifier, const std::vector<std::uint8_t>& auth,
                const std::array<std::uint8_t, kProofBytes>& proof,
                std::array<std::uint8_t, kProofBytes>* serverSignature);

bool proofsEqual(const std::array<std::uint8_t, kProofBytes>& a, const std::array<std::uint8_t, kProofBytes>& b);

// A fresh nonce (or salt) from the system's random source.
std::array<std::uint8_t, kNonceBytes> freshNonce();

}  // namespace searchcore::net
