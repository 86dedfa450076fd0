// The protocol tests' table of messages, each with the decoder that must take
// it whole and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "searchcore/net/recorder_protocol.h"

namespace net_test {

struct DecodeCase {
  const char* name;
  searchcore::net::Message message;
  std::function<bool(const searchcore::net::Message&)> decodes;
};

// Each message decodes as encoded; cut short by a byte, one byte longer or
// carrying another type it does not.
template <std::size_t N>
void ExpectStrictDecoding(const DecodeCase (&cases)[N]) {
  namespace net = searchcore::net;
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.decodes(c.message));
    net::Message cut = c.message;
    cut.payload.pop_back();
    EXPECT_FALSE(c.decodes(cut));
    net::Message longer = c.message;
    longer.payload.push_back(0);
    EXPECT_FALSE(c.decodes(longer));
    net::Message other = c.message;
    other.type = c.message.type == net::MessageType::Bye ? net::MessageType::Hello : net::MessageType::Bye;
    EXPECT_FALSE(c.decodes(other));
  }
}

}  // namespace net_test
