// CString::Format on the per-frame on-screen texts, beside plain snprintf of
// the same text.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "afx.h"

namespace {

// The string is declared outside the loop, so every pass formats into the same object.
void BM_FormatOsdLine(benchmark::State& state) {
  CString title("Camera");
  LONG event = 123456;
  CString s;
  for (auto _ : state) {
    s.Format("%s %02d %04d/%02d/%02d %02d:%02d:%02d %ld", title, 7, 2024, 3, 5, 12, 34, 56, event);
    benchmark::DoNotOptimize(s.GetString());
  }
}
BENCHMARK(BM_FormatOsdLine);

// Formats the same values into a fixed buffer on the stack, as the baseline for BM_FormatOsdLine.
void BM_SnprintfOsdLine(benchmark::State& state) {
  const char* title = "Camera";
  long event = 123456;
  char buf[128];
  for (auto _ : state) {
    std::snprintf(buf, sizeof buf, "%s %02d %04d/%02d/%02d %02d:%02d:%02d %ld", title, 7, 2024, 3, 5, 12, 34, 56,
                  event);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_SnprintfOsdLine);

// A single short number, so the fixed cost of a Format call weighs more. The number grows with
// each pass, so the text changes.
void BM_FormatEventNumber(benchmark::State& state) {
  LONG event = 0;
  CString s;
  for (auto _ : state) {
    s.Format("%ld", ++event);
    benchmark::DoNotOptimize(s.GetString());
  }
}
BENCHMARK(BM_FormatEventNumber);

}  // namespace

BENCHMARK_MAIN();
