// Fuzz target over the recorder protocol. The input is a byte stream as a
// peer would send it: it is framed, every message is given to every decoder
// (a decoded message must encode back to the same payload) and to a
// recorder session with an empty store and a small clip builder, as the
// recorder would answer it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "searchcore/net/recorder_link.h"
#include "searchcore/net/recorder_protocol.h"

namespace net = searchcore::net;

namespace {

// Clips of a few bytes, cut into parts on odd camera masks, so the session's
// clip copy is driven through all its steps.
class TinyClips : public net::ClipBuilder {
 public:
  net::ClipPart Build(const searchcore::store::BankStore&, const net::ClipJob& job) override {
    net::ClipPart p;
    p.nothing = job.cameraMask == 0;
    p.cut = (job.cameraMask & 1) != 0;
    p.nextBegin = job.end;
    p.file.assign(job.begin % 4096, static_cast<std::uint8_t>(job.end));
    return p;
  }
};

template <class Decode>
void roundTrip(const net::Message& m, Decode decode) {
  if (auto v = decode(m)) {
    const net::Message again = net::encode(*v);
    if (again.type != m.type || again.payload != m.payload) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const net::RecorderConfig config = [] {
    net::RecorderConfig c;
    c.users["user"] = net::makeVerifier(std::string(64, 'a'), {}, net::kMinIterations);
    c.allowAnonymous = true;
    c.disk = searchcore::store::BankStore::FromRecords(searchcore::store::StoreKind::kRecorderDisk, {}, {});
    c.clips = std::make_shared<TinyClips>();
    return c;
  }();
  net::MessageReader reader;
  net::RecorderSession session(config);
  // Fed in uneven pieces, as a socket would deliver it.
  std::size_t at = 0, piece = 1;
  while (at < size) {
    const std::size_t n = piece < size - at ? piece : size - at;
    if (!reader.feed(data + at, n)) break;
    at += n;
    piece = piece * 3 % 17 + 1;
    while (auto m = reader.take()) {
      roundTrip(*m, net::decodeHello);
      roundTrip(*m, net::decodeWelcome);
      roundTrip(*m, net::decodeRefused);
      roundTrip(*m, net::decodeChallenge);
      roundTrip(*m, net::decodeProof);
      roundTrip(*m, net::decodeLoginOk);
      roundTrip(*m, net::decodeDates);
      roundTrip(*m, net::decodeDayIndex);
      roundTrip(*m, net::decodeFrame);
      roundTrip(*m, net::decodeDatesReply);
      roundTrip(*m, net::decodeDayIndexReply);
      roundTrip(*m, net::decodeFrameReply);
      roundTrip(*m, net::decodeClipScope);
      roundTrip(*m, net::decodeClipScopeReply);
      roundTrip(*m, net::decodeClipMeasure);
      roundTrip(*m, net::decodeClipSizeReply);
      roundTrip(*m, net::decodeClipPassword);
      roundTrip(*m, net::decodeClipData);
      roundTrip(*m, net::decodeClipDataReply);
      (void)net::decodeLogin(*m);
      (void)net::decodeInfo(*m);
      (void)net::decodeInfoReply(*m);
      bool close = false;
      session.handle(*m, &close);
      if (close) return 0;
    }
  }
  return 0;
}
