// Find-all runs over one camera of sixteen, as the main window drives them,
// each against decoding that camera's frames alone in the same iteration:
// - motion: every picture decoded and handed to the motion page's detector
//   (area over the whole grid, successive frames);
//   counter motion_findall_vs_decoding = find-all time / decoding time;
// - event kind: decoding off, every picture's on-screen data tested by the
//   event-kind page; counter event_findall_speedup = decoding time /
//   find-all time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "query/MotionDlg.h"
#include "query/SensorDlg.h"
#include "query_pass_fixture.h"

namespace {

namespace eng = vistrel::searchcore::engine;

eng::testing::QueryStreams& streams() {
  static eng::testing::QueryStreams s;
  return s;
}

void BM_FindAll(benchmark::State& state) {
  auto& s = streams();
  double anchor = 0, motion = 0, events = 0;
  int pictures = 0, motionHits = 0;
  for (auto _ : state) {
    anchor += s.decodeCamera();

    CORNO_SensorMotion::ForgetLastFrameSize();
    CMotionDlg page;
    std::memset(page.m_sensor.m_abArea, 1, sizeof page.m_sensor.m_abArea);
    page.ApplySettings();
    std::vector<std::uint8_t> packed;  // the picture as the search hands it to the detector
    const double m = eng::testing::queryPass(s, true, &pictures, [&](const eng::IndexItem&, const eng::YuvPicture& pic) {
      if (pic.empty()) return;
      packed.resize(pic.bytes());
      pic.copyTo(packed.data());
      if (page.Detect(packed.data(), pic.width, pic.height) >= 0) ++motionHits;
    });
    motion += m;

    CSensorDlg kinds;
    events += eng::testing::queryPass(s, false, &pictures, [&](const eng::IndexItem& item, const eng::YuvPicture&) {
      searchcore::OSDData osd;
      osd.time = static_cast<LONG>(item.timeMs / 1000);
      osd.status = static_cast<BYTE>(item.marks);
      osd.flags = item.flags;
      benchmark::DoNotOptimize(kinds.MatchEvent(&osd));
    });
    state.SetIterationTime(m);
  }
  state.counters["pictures"] = pictures;
  state.counters["motion_hits"] = motionHits / static_cast<double>(state.iterations());
  const double n = static_cast<double>(state.iterations());
  state.counters["decoding_ms"] = anchor / n * 1e3;
  state.counters["motion_ms"] = motion / n * 1e3;
  state.counters["event_ms"] = events / n * 1e3;
  state.counters["motion_findall_vs_decoding"] = motion / anchor;
  state.counters["event_findall_speedup"] = anchor / events;
}
BENCHMARK(BM_FindAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
