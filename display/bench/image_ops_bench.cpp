// The image operations beside libyuv (the anchor), each pair measured in the
// same run at 352x288, 704x576 and 1920x1200. The run ends with two tables of
// ratios, time of ours / time of the anchor: by real time and by CPU time
// (the latter leaves out the time the process waited for a core, which on a
// shared machine is most of the noise). With --benchmark_repetitions the
// medians are compared; --benchmark_enable_random_interleaving=true spreads
// the repetitions of the two sides over the same stretch of the run.
#include <benchmark/benchmark.h>

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/image_ops.h"
#include "ipp/ippi.h"

namespace {

using Bytes = std::vector<unsigned char>;

// These sizes are used twice: main registers a run for each, and printRatios rebuilds the run
// names from them. The column headings in printRatios are fixed text in this same order, so a
// change here needs one there. Width and height must be even, because the chroma steps are taken
// as w / 2.
const int kSizes[][2] = {{352, 288}, {704, 576}, {1920, 1200}};

// The generator starts from the same seed on every call, so two buffers of equal length hold equal
// bytes. This gives both sides of a pair the same input, and gives repeated runs the same input
// too.
Bytes randomBytes(std::size_t n) {
  Bytes b(n);
  std::mt19937 rng(5);
  for (auto& c : b) c = static_cast<unsigned char>(rng());
  return b;
}

// One block holds the planes in the order Y, V, U, each chroma plane a quarter of the luma. At
// 352x288, V starts at byte 101376, U at 126720, and the block ends at 152064. Our functions take
// the block's start and find the planes themselves; libyuv is handed the three pointers, so this
// order must match the one in image_ops.cpp.
struct Frame {
  int w, h;
  Bytes data;
  // The cast comes first so that the whole product is worked out in size_t rather than int.
  Frame(int w_, int h_) : w(w_), h(h_), data(randomBytes(static_cast<std::size_t>(w_) * h_ * 3 / 2)) {}
  unsigned char* y() { return data.data(); }
  unsigned char* v() { return data.data() + w * h; }
  unsigned char* u() { return data.data() + w * h + w * h / 4; }
};

// W and H read the two values main passes to Args: index 0 is the width, index 1 the height.
int W(const benchmark::State& s) { return static_cast<int>(s.range(0)); }
int H(const benchmark::State& s) { return static_cast<int>(s.range(1)); }

// ---- conversions -------------------------------------------------------------

void ToBgrOurs(benchmark::State& s) {
  // Buffers are made before the loop, so neither the allocation nor the random fill is timed.
  Frame f(W(s), H(s));
  Bytes out(3 * f.w * f.h);
  for (auto _ : s) {
    ImageI420ToBGR(out.data(), f.data.data(), f.w, f.h);
    // The barrier makes the compiler assume the output is read, so the writes of an iteration
    // cannot be dropped or moved past its end.
    benchmark::ClobberMemory();
  }
}
void ToBgrAnchor(benchmark::State& s) {
  Frame f(W(s), H(s));
  Bytes out(3 * f.w * f.h);
  for (auto _ : s) {
    // libyuv wants U before V while the frame stores V first, hence f.u() ahead of f.v(). Swapping
    // them would still run but exchange the two colour planes.
    libyuv::I420ToRGB24(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, out.data(), 3 * f.w, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

void ToRgb32Ours(benchmark::State& s) {
  Frame f(W(s), H(s));
  Bytes out(4 * f.w * f.h);
  for (auto _ : s) {
    ImageI420ToRGB32(out.data(), f.data.data(), f.w, f.h);
    benchmark::ClobberMemory();
  }
}
void ToRgb32Anchor(benchmark::State& s) {
  Frame f(W(s), H(s));
  Bytes out(4 * f.w * f.h);
  for (auto _ : s) {
    libyuv::I420ToARGB(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, out.data(), 4 * f.w, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

void FromBgrOurs(benchmark::State& s) {
  Frame f(W(s), H(s));
  const Bytes in = randomBytes(3 * f.w * f.h);
  for (auto _ : s) {
    // Here the frame is the destination: its random content is overwritten and only the packed
    // input matters.
    ImageBGRToI420(f.data.data(), in.data(), f.w, f.h);
    benchmark::ClobberMemory();
  }
}
void FromBgrAnchor(benchmark::State& s) {
  Frame f(W(s), H(s));
  const Bytes in = randomBytes(3 * f.w * f.h);
  for (auto _ : s) {
    libyuv::RGB24ToI420(in.data(), 3 * f.w, f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

void PackOurs(benchmark::State& s) {
  Frame f(W(s), H(s));
  Bytes out(2 * f.w * f.h);
  for (auto _ : s) {
    // The source comes first in this call, unlike the Image conversions above, which take the
    // destination first.
    PackI420ToYUY2(f.data.data(), out.data(), f.w, f.h);
    benchmark::ClobberMemory();
  }
}
void PackAnchor(benchmark::State& s) {
  Frame f(W(s), H(s));
  Bytes out(2 * f.w * f.h);
  for (auto _ : s) {
    libyuv::I420ToYUY2(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, out.data(), 2 * f.w, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

// ---- scaling: to three quarters of the size, linear; into a tile of a 6 x 6
// view (about 0.3 of the size), nearest ----------------------------------------

int even(int v) { return v & ~1; }

// Both resize templates take the same argument list, so that a pair in kPairs names one scale and
// the filter of each library together.
template <int kNum, int kDen, int kIpp, libyuv::FilterMode kLibyuv>
void ResizeOurs(benchmark::State& s) {
  Frame f(W(s), H(s));
  // The product is formed before the division, since 3 / 4 alone would be 0 in integers. Rounding
  // down to even keeps the chroma planes at exactly half size: 352x288 at 3/10 gives 105x86, which
  // becomes 104x86.
  const int dw = even(f.w * kNum / kDen), dh = even(f.h * kNum / kDen);
  Frame d(dw, dh);
  for (auto _ : s) {
    // Both rectangles cover their whole image, so nothing is clipped and the factors are simply dw
    // / f.w and dh / f.h.
    ImageResizeI420(d.data.data(), f.data.data(), kIpp, {dw, dh}, {0, 0, dw, dh}, {f.w, f.h}, {0, 0, f.w, f.h});
    benchmark::ClobberMemory();
  }
}
template <int kNum, int kDen, int kIpp, libyuv::FilterMode kLibyuv>
void ResizeAnchor(benchmark::State& s) {
  Frame f(W(s), H(s));
  const int dw = even(f.w * kNum / kDen), dh = even(f.h * kNum / kDen);
  Frame d(dw, dh);
  for (auto _ : s) {
    libyuv::I420Scale(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, f.w, f.h, d.y(), dw, d.u(), dw / 2,
                      d.v(), dw / 2, dw, dh, kLibyuv);
    benchmark::ClobberMemory();
  }
}

void ResizeBgrOurs(benchmark::State& s) {
  const int w = W(s), h = H(s), dw = even(w * 3 / 4), dh = even(h * 3 / 4);
  const Bytes in = randomBytes(3 * w * h);
  Bytes out(3 * dw * dh);
  for (auto _ : s) {
    ImageResizeBGR(out.data(), {dw, dh}, {0, 0, dw, dh}, in.data(), {w, h}, {0, 0, w, h},
                   IPPI_INTER_LINEAR);
    benchmark::ClobberMemory();
  }
}
// ARGBScale works on four bytes a pixel where ImageResizeBGR works on three, so this side handles
// a third more data for the same picture size.
void ResizeBgrAnchor(benchmark::State& s) {
  const int w = W(s), h = H(s), dw = even(w * 3 / 4), dh = even(h * 3 / 4);
  const Bytes in = randomBytes(4 * w * h);
  Bytes out(4 * dw * dh);
  for (auto _ : s) {
    libyuv::ARGBScale(in.data(), 4 * w, w, h, out.data(), 4 * dw, dw, dh, libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
}

// ---- copies into and out of a frame of twice the size ------------------------

void CopyInOutOurs(benchmark::State& s) {
  // The large frame has four times the area, so the small one fills exactly its bottom right
  // quarter when placed at (small.w, small.h).
  Frame small(W(s), H(s)), large(2 * W(s), 2 * H(s));
  for (auto _ : s) {
    ImageCopyI420In(large.data.data(), small.data.data(), small.w, small.h, {large.w, large.h},
                    {small.w, small.h});
    ImageCopyI420Out(small.data.data(), large.data.data(), {small.w, small.h}, 2, 2,
                     {large.w, large.h});
    benchmark::ClobberMemory();
  }
}
void CopyInOutAnchor(benchmark::State& s) {
  Frame small(W(s), H(s)), large(2 * W(s), 2 * H(s));
  const int L = large.w, w = small.w, h = small.h;
  for (auto _ : s) {
    // Offsets of the corner (w, h), in luma and then in chroma, where position and step are
    // halved. At 352x288, L is 704, so at = 288 * 704 + 352 = 203104 and cat = 144 * 352 + 176 =
    // 50864.
    const int at = h * L + w, cat = (h / 2) * (L / 2) + w / 2;
    libyuv::I420Copy(small.y(), w, small.u(), w / 2, small.v(), w / 2, large.y() + at, L,
                     large.u() + cat, L / 2, large.v() + cat, L / 2, w, h);
    // The corner (2, 2) for the copy out: two luma rows and two pixels, which is one chroma row
    // and one sample. Odd coordinates would have no whole chroma sample to start from.
    const int at2 = 2 * L + 2, cat2 = L / 2 + 1;
    libyuv::I420Copy(large.y() + at2, L, large.u() + cat2, L / 2, large.v() + cat2, L / 2, small.y(), w,
                     small.u(), w / 2, small.v(), w / 2, w, h);
    benchmark::ClobberMemory();
  }
}

// ---- filters: the anchor is the chain to pixels, the filter, and back ----------

template <void (*Op)(unsigned char*, const unsigned char*, int, int)>
void FilterOurs(benchmark::State& s) {
  Frame f(W(s), H(s)), d(W(s), H(s));
  for (auto _ : s) {
    Op(d.data.data(), f.data.data(), f.w, f.h);
    benchmark::ClobberMemory();
  }
}
// This stands apart from FilterOurs because ImageEqualizeI420 takes an extra variant argument and
// so does not fit the Op signature. Variant 0 selects histogram equalisation; other values select
// a stretch between minimum and maximum.
void EqualiseOurs(benchmark::State& s) {
  Frame f(W(s), H(s)), d(W(s), H(s));
  for (auto _ : s) {
    ImageEqualizeI420(d.data.data(), f.data.data(), 0, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

void BlurAnchor(benchmark::State& s) {
  Frame f(W(s), H(s)), d(W(s), H(s));
  Bytes rgb(3 * f.w * f.h), argb(4 * f.w * f.h), argb2(4 * f.w * f.h);
  // ARGBBlur keeps a running sum for each of the four channels, over one row more than the picture
  // has. At 352x288 that is 352 * 289 * 4 + 16 = 406928 elements. Its step, 4 * f.w, is counted in
  // 32-bit elements and not in bytes.
  std::vector<std::int32_t> cumsum(static_cast<std::size_t>(f.w) * (f.h + 1) * 4 + 16);
  for (auto _ : s) {
    libyuv::I420ToRGB24(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, rgb.data(), 3 * f.w, f.w, f.h);
    // Radius 1 means a window of 3x3, the mask size ImageBlurI420 uses.
    libyuv::ARGBBlur(argb.data(), 4 * f.w, argb2.data(), 4 * f.w, cumsum.data(), 4 * f.w, f.w, f.h, 1);
    libyuv::RGB24ToI420(rgb.data(), 3 * f.w, d.y(), f.w, d.u(), f.w / 2, d.v(), f.w / 2, f.w, f.h);
    benchmark::ClobberMemory();
  }
}
void TableAnchor(benchmark::State& s) {
  Frame f(W(s), H(s)), d(W(s), H(s));
  // The table has 256 entries of four bytes, one byte for each channel. It is filled before the
  // loop, whereas ImageEqualizeI420 counts the pixels and builds its tables on every call, and
  // that work is part of the ratio.
  Bytes rgb(3 * f.w * f.h), argb(4 * f.w * f.h), table = randomBytes(1024);
  for (auto _ : s) {
    libyuv::I420ToRGB24(f.y(), f.w, f.u(), f.w / 2, f.v(), f.w / 2, rgb.data(), 3 * f.w, f.w, f.h);
    libyuv::ARGBColorTable(argb.data(), 4 * f.w, table.data(), 0, 0, f.w, f.h);
    libyuv::RGB24ToI420(rgb.data(), 3 * f.w, d.y(), f.w, d.u(), f.w / 2, d.v(), f.w / 2, f.w, f.h);
    benchmark::ClobberMemory();
  }
}

// ---- plain routines against memcpy and memset --------------------------------

void CopyOurs(benchmark::State& s) {
  const int w = W(s), h = H(s);
  Bytes a = randomBytes(w * h), b(w * h);
  for (auto _ : s) {
    ippiCopy_8u_C1R(a.data(), w, b.data(), w, {w, h});
    benchmark::ClobberMemory();
  }
}
void MirrorOurs(benchmark::State& s) {
  const int w = W(s), h = H(s);
  Bytes a = randomBytes(3 * w * h);
  for (auto _ : s) {
    // The mirror works in place, so each iteration flips what the previous one left; the amount of
    // work stays the same.
    ippiMirror_8u_C3IR(a.data(), 3 * w, {w, h}, ippAxsHorizontal);
    benchmark::ClobberMemory();
  }
}
void AddOurs(benchmark::State& s) {
  const int w = W(s), h = H(s);
  Bytes a = randomBytes(w * h), b(w * h);
  for (auto _ : s) {
    // The last argument is the scale factor; 0 leaves the sums unscaled, and they saturate, so 250
    // + 20 gives 255.
    ippiAddC_8u_C1RSfs(a.data(), w, 20, b.data(), w, {w, h}, 0);
    benchmark::ClobberMemory();
  }
}
void SetOurs(benchmark::State& s) {
  const int w = W(s), h = H(s);
  Bytes a(w * h);
  for (auto _ : s) {
    ippsSet_8u(128, a.data(), w * h);
    benchmark::ClobberMemory();
  }
}
template <int kBytesPerPixel>
void MemcpyAnchor(benchmark::State& s) {
  // The template argument must match the channels of the routine compared: 3 for the C3 mirror, 1
  // for the single-channel ones.
  const std::size_t n = static_cast<std::size_t>(W(s)) * H(s) * kBytesPerPixel;
  Bytes a = randomBytes(n), b(n);
  for (auto _ : s) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::ClobberMemory();
  }
}
void MemsetAnchor(benchmark::State& s) {
  const std::size_t n = static_cast<std::size_t>(W(s)) * H(s);
  Bytes a(n);
  for (auto _ : s) {
    std::memset(a.data(), 128, n);
    benchmark::ClobberMemory();
  }
}

// The name is the key that joins registration and ratio table, so it must be unique among the
// pairs.
struct Pair {
  const char* name;
  void (*ours)(benchmark::State&);
  void (*anchor)(benchmark::State&);
};

// The order here is that of the table's rows. Names should stay within the 22 characters of the
// first column; the longest, with the cubic suffix, has 21.
const Pair kPairs[] = {
    {"ImageI420ToBGR", ToBgrOurs, ToBgrAnchor},
    {"ImageI420ToRGB32", ToRgb32Ours, ToRgb32Anchor},
    {"ImageBGRToI420", FromBgrOurs, FromBgrAnchor},
    {"PackI420ToYUY2", PackOurs, PackAnchor},
    {"ImageResizeI420", ResizeOurs<3, 4, IPPI_INTER_LINEAR, libyuv::kFilterBilinear>,
     ResizeAnchor<3, 4, IPPI_INTER_LINEAR, libyuv::kFilterBilinear>},
    {"ImageResizeBGR", ResizeBgrOurs, ResizeBgrAnchor},
    {"ImageResizeI420 tile", ResizeOurs<3, 10, IPPI_INTER_NN, libyuv::kFilterNone>,
     ResizeAnchor<3, 10, IPPI_INTER_NN, libyuv::kFilterNone>},
    // The big tile of the 32-camera layout: cubic, against libyuv's bilinear.
    {"ImageResizeI420 cubic", ResizeOurs<3, 4, IPPI_INTER_CUBIC, libyuv::kFilterBilinear>,
     ResizeAnchor<3, 4, IPPI_INTER_CUBIC, libyuv::kFilterBilinear>},
    {"ImageCopyI420InOut", CopyInOutOurs, CopyInOutAnchor},
    {"ImageBlurI420", FilterOurs<&ImageBlurI420>, BlurAnchor},
    {"ImageSharpenI420", FilterOurs<&ImageSharpenI420>, BlurAnchor},
    {"ImageEqualizeI420", EqualiseOurs, TableAnchor},
    {"ippiCopy_8u_C1R", CopyOurs, MemcpyAnchor<1>},
    {"ippiMirror_8u_C3IR", MirrorOurs, MemcpyAnchor<3>},
    {"ippiAddC_8u_C1RSfs", AddOurs, MemcpyAnchor<1>},
    {"ippsSet_8u", SetOurs, MemsetAnchor},
};

// Keeps the real time of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The times stored are per iteration in the unit of the run. Both sides are registered in
  // microseconds, so the unit cancels in the ratio.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
        times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    // Without this call to the base class the usual console lines would not appear.
    ConsoleReporter::ReportRuns(runs);
  }
  void printRatios() const {
    printRatios("real time", &Times::real);
    printRatios("CPU time", &Times::cpu);
  }

 private:
  // Zero stands for a time that was not measured.
  struct Times {
    double real = 0, cpu = 0;
  };

  void printRatios(const char* title, double Times::*which) const {
    std::printf("\nratio ours/anchor, %s\n", title);
    std::printf("%-22s %12s %12s %12s\n", "", "352x288", "704x576", "1920x1200");
    for (const Pair& p : kPairs) {
      std::printf("%-22s", p.name);
      for (const auto& sz : kSizes) {
        // This must spell the arguments as the library does when it names a run, for example
        // ImageI420ToBGR/ours/352/288.
        const std::string suffix = "/" + std::to_string(sz[0]) + "/" + std::to_string(sz[1]);
        const double a = find(std::string(p.name) + "/ours" + suffix).*which;
        const double b = find(std::string(p.name) + "/anchor" + suffix).*which;
        // A side left out, say by --benchmark_filter, has time zero and yields a dash rather than
        // a division by zero. Otherwise 30 against 20 microseconds prints 1.50: above 1 ours is
        // slower, below 1 faster.
        if (a > 0 && b > 0)
          std::printf(" %12.2f", a / b);
        else
          std::printf(" %12s", "-");
      }
      std::printf("\n");
    }
  }

  Times find(const std::string& prefix) const {
    for (const auto& [name, t] : times_)
      if (name.rfind(prefix, 0) == 0) return t;
    return {};
  }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  // The image library is set up before any benchmark can call into it.
  ippStaticInit();
  for (const Pair& p : kPairs) {
    for (const auto& sz : kSizes) {
      // The two sides are registered next to each other, so in the default order they run one
      // after the other under similar conditions.
      benchmark::RegisterBenchmark((std::string(p.name) + "/ours").c_str(), p.ours)->Args({sz[0], sz[1]})->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((std::string(p.name) + "/anchor").c_str(), p.anchor)->Args({sz[0], sz[1]})->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // The reporter passed here takes the place of the default console one. The ratios can be printed
  // only after this returns, when the times have been collected.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
