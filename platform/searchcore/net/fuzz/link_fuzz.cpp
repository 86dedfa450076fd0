// Fuzz target of the core's side of the recorder protocol: a recorder in
// memory answers the link's hello, login (challenge and signature) and
// requests with the input's bytes after the first, all sent at once, then
// hangs up; it
// takes one connection, so dialling again finds nobody. Whatever it sends,
// the link must end in an error or a well-formed answer, never read past
// what arrived. Nothing waits on a socket or a clock, so an input costs
// what the link's own work costs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"

namespace net = searchcore::net;

namespace {

class InputRecorder final : public net::MessageChannel {
 public:
  InputRecorder(const std::uint8_t* data, std::size_t size) { reader_.feed(data, size); }

  // What the link says is encoded as on the wire, and not read: the
  // recorder's answers are the input whatever it is asked.
  bool send(const std::vector<net::Message>& messages, net::NetError* error) override {
    for (const net::Message& m : messages) net::encode(m);
    if (error) *error = hungUp_ ? net::NetError::kClosed : net::NetError::kNone;
    return !hungUp_;
  }

  // The next whole message of the input; past it, or at a broken length,
  // the recorder has hung up. A well-formed challenge asks for the fewest
  // iterations: the count only sets how long the link derives its key
  // (up to kMaxIterations, many seconds a login under the sanitizers),
  // which would leave no time for the rest.
  std::optional<net::Message> receive(int, net::NetError* error) override {
    if (auto m = reader_.take()) {
      if (auto challenge = net::decodeChallenge(*m)) {
        challenge->iterations = net::kMinIterations;
        m = net::encode(*challenge);
      }
      if (error) *error = net::NetError::kNone;
      return m;
    }
    hungUp_ = true;
    if (error) *error = reader_.broken() ? net::NetError::kBroken : net::NetError::kClosed;
    return std::nullopt;
  }

  void shutdown() override { hungUp_ = true; }

 private:
  net::MessageReader reader_;
  bool hungUp_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // An odd first byte logs in as a user (the challenge and the signature
  // are then fuzzed, and a forged signature ends the link); an even one
  // asks for an anonymous session, so the requests behind it are reached.
  net::RecorderLink::LoginFields login;
  login.use = data[0] & 1;
  login.userId = "user";
  login.digest = std::string(64, 'a');
  ++data;
  --size;
  bool dialled = false;
  net::RecorderLink link([&](const std::string&, int, int, net::NetError* error) -> std::unique_ptr<net::MessageChannel> {
    if (dialled) {
      *error = net::NetError::kUnreachable;
      return nullptr;
    }
    dialled = true;
    return std::make_unique<InputRecorder>(data, size);
  });
  if (link.open("recorder", 1, login, 200) == net::LinkError::kNone) {
    net::InfoReply info;
    link.info(0, &info);
    std::vector<std::int32_t> days;
    link.dates(0, 0, &days);
    std::vector<IInxEntry> entries;
    link.dayIndex(0, 0, 86400, &entries);
    net::FrameReply frame;
    link.frame(0, 0, &frame);
  }
  link.close();
  return 0;
}
