// Shared pieces of the library's tests: a recorded line on a fresh machine,
// a configured channel of the operation entry, and waiting for its worker.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "entry.h"
#include "os/dr_comm.h"
#include "ornoptz.h"
#include "test_home.h"
#include "testing/comm_recorder.h"
#include "virtual.h"

namespace ptz_test {

inline PTZ_INFO128 Record(int protocol, int port, int address) {
  PTZ_INFO128 info;
  std::memset(&info, 0, sizeof info);
  info.protocol = protocol;
  info.port = port;
  info.address = address;
  return info;
}

// Waits until channel ch has run everything queued (the worker takes a
// command under the device lock, so an empty ring and a free lock mean the
// last command has returned).
inline void Drain(int ch = 0) {
  DrPTZ_Virtual* channel = ptz::ChannelForTest(ch);
  ASSERT_NE(channel, nullptr);
  for (int i = 0; i < 5000 && !channel->RingEmpty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(channel->RingEmpty());
  channel->DeviceLock().Lock();
  channel->DeviceLock().Unlock();
}

// The recording back end with a port manager of its own, so every test
// starts with closed ports.
struct RecordedLine : ptz::testing::CommRecorder {
  RecordedLine() { DrPTZ::SetCommMan(&manager); }
  // The manager's ports close before the recorder uninstalls itself.
  ~RecordedLine() override { DrPTZ::SetCommMan(nullptr); }
  DrComm& Port(int index = 0) { return *manager.Port(index); }
  DrCommMan manager;
};

// A recorded line and a channel array of `channels` on it; channel 0 speaks
// `protocol` at address 1 on COM1, its worker started and settled.
class Channels : public ::testing::Test {
 protected:
  void Open(int protocol, int channels = 1, int address = 1) {
    RunPTZOperation(1000, channels, 0, 0, 0, 0, nullptr);
    PTZ_INFO128 info = Record(protocol, 0, address);
    ASSERT_EQ(RunPTZOperation(1042, 0, 1, 0, 0, reinterpret_cast<intptr_t>(&info), nullptr), 1);
    // A code outside the vocabulary starts the worker and sends nothing.
    RunPTZOperation(1003, 0, 0x01, 0, 0, 0, nullptr);
    Drain();
  }
  void TearDown() override {
    RunPTZOperation(1144, 0, 0, 0, 0, 0, nullptr);
    RunPTZOperation(1002, 0, 0, 0, 0, 0, nullptr);
  }
  // Runs one operation on channel 0 and returns the frames it sent.
  std::vector<std::string> Run(int op, int a = 0, int b = 0, int c = 0) {
    line.ClearLog();
    RunPTZOperation(op, 0, a, b, c, 0, nullptr);
    Drain();
    return line.Frames();
  }

  vistrel::test::TempHome home;
  RecordedLine line;
};

}  // namespace ptz_test
