// Fuzz target of the core's side of the recorder protocol: a fake recorder
// on the loopback address answers the link's hello, login (challenge and signature) and requests with
// the input's bytes, then hangs up. Whatever it sends, the link must end in
// an error or a well-formed answer, never read past what arrived.
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "searchcore/net/connection.h"
#include "searchcore/net/recorder_link.h"

namespace net = searchcore::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static net::Listener listener;
  static const bool listening = listener.listenOn(0, true);
  if (!listening) return 0;
  std::thread recorder([&] {
    net::Connection c = listener.accept(2000);
    if (!c.isOpen()) return;
    std::size_t sent = 0;
    while (sent < size) {
      const ssize_t n = ::send(c.fd(), data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    c.close();
  });
  net::RecorderLink link;
  link.requestTimeoutMs = 200;
  net::RecorderLink::LoginFields login;
  // An odd first byte logs in as a user (the challenge and the signature
  // are then fuzzed, and a forged signature ends the link); an even one
  // asks for an anonymous session, so the requests behind it are reached.
  login.use = size > 0 && (data[0] & 1);
  login.userId = "user";
  login.digest = std::string(64, 'a');
  if (link.open("127.0.0.1", listener.port(), login, 200) == net::LinkError::kNone) {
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
  recorder.join();
  return 0;
}
