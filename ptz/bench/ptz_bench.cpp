// Hot paths of the library: posting a command into a channel's ring (what
// every host call costs) and building and sending one Pelco-D frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "drivers/pelco_d.h"
#include "os/dr_comm.h"
#include "testing/comm_recorder.h"
#include "virtual.h"

namespace {

void BM_PostCommand(benchmark::State& state) {
  DrPTZ_Virtual channel;
  channel.ConfigureNone(true);  // no port: the worker consumes and skips
  for (auto _ : state) channel.PostCommand(0x0b, 0, -1, -1, 0);
  channel.Shutdown();
}
BENCHMARK(BM_PostCommand);

void BM_PelcoDMoveFrame(benchmark::State& state) {
  ptz::testing::CommRecorder line;
  DrCommMan manager;
  DrPTZ::SetCommMan(&manager);
  DrPTZ_PelcoD pelco;
  PTZ_INFO128 info;
  std::memset(&info, 0, sizeof info);
  info.protocol = 3;
  info.address = 1;
  pelco.SetInfo(info);
  int n = 0;
  for (auto _ : state) {
    pelco.MoveToN(false);
    if (++n % 1024 == 0) line.ClearLog();
  }
  DrPTZ::SetCommMan(nullptr);
}
BENCHMARK(BM_PelcoDMoveFrame);

}  // namespace

BENCHMARK_MAIN();
