// The Cinepak compressor. Colour is Cinepak's own: Y = (2R + 4G + B) / 7 per
// pixel, U = (B - Y) / 2 and V = (R - Y) / 2 per 2 x 2 block (the decoder
// makes R = Y + 2V, G = Y - U/2 - V, B = Y + 2U). The encoder works on
// vectors of six numbers, four luma values and the doubled colour pair
// (B - Y, R - Y), so that squared differences weigh about as the RGB
// picture's. A codebook is cut from its training vectors by splitting the
// cell of largest error along its widest component, then refined by
// passes of nearest-code assignment; nearest codes are searched outwards
// from the code of closest luma sum, which bounds the distance from below.
#include "cinepak_encode.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace vistrel::vfw {
namespace {

struct Vec {
  std::int16_t c[6];
};

inline int Distance(const Vec& a, const Vec& b) {
  int d = 0;
  for (int i = 0; i < 6; ++i) {
    const int e = a.c[i] - b.c[i];
    d += e * e;
  }
  return d;
}

inline int LumaSum(const Vec& v) { return v.c[0] + v.c[1] + v.c[2] + v.c[3]; }

inline int DivRound(int sum, int n) { return sum >= 0 ? (sum + n / 2) / n : -((-sum + n / 2) / n); }

// A code as the decoder will have it: luma 0 to 255, colour a signed byte
// (kept doubled).
inline void Quantise(Vec& v) {
  for (int i = 0; i < 4; ++i) v.c[i] = static_cast<std::int16_t>(std::clamp<int>(v.c[i], 0, 255));
  for (int i = 4; i < 6; ++i) v.c[i] = static_cast<std::int16_t>(2 * std::clamp(DivRound(v.c[i], 2), -128, 127));
}

// Bytes of a code in the stream.
inline void PutCode(const Vec& v, std::uint8_t* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v.c[i]);
  out[4] = static_cast<std::uint8_t>(static_cast<std::int8_t>(v.c[4] / 2));
  out[5] = static_cast<std::uint8_t>(static_cast<std::int8_t>(v.c[5] / 2));
}

// Nearest codes by full search, eight codes at a time: the codes' numbers
// are kept as pairs (components 0 and 1, 2 and 3, 4 and 5) so that one
// multiply-add gives two squared differences of each of eight codes.
constexpr int kLanes = 8;
constexpr std::int16_t kFarCode = 12000;  // padding: never nearest, no overflow

__attribute__((target("avx2"))) int NearestWide(const std::int16_t* pairs, int blocks, const Vec& v, int& dist) {
  const __m256i p01 = _mm256_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(v.c[1])) << 16) |
                                                         static_cast<std::uint16_t>(v.c[0])));
  const __m256i p23 = _mm256_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(v.c[3])) << 16) |
                                                         static_cast<std::uint16_t>(v.c[2])));
  const __m256i p45 = _mm256_set1_epi32(static_cast<int>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(v.c[5])) << 16) |
                                                         static_cast<std::uint16_t>(v.c[4])));
  __m256i best = _mm256_set1_epi32(INT_MAX), bestAt = _mm256_setzero_si256();
  __m256i at = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step = _mm256_set1_epi32(kLanes);
  for (int b = 0; b < blocks; ++b, pairs += 3 * 2 * kLanes) {
    const __m256i d0 = _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(pairs)), p01);
    const __m256i d1 = _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + 16)), p23);
    const __m256i d2 = _mm256_sub_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(pairs + 32)), p45);
    const __m256i d = _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(d0, d0), _mm256_madd_epi16(d1, d1)),
                                       _mm256_madd_epi16(d2, d2));
    const __m256i closer = _mm256_cmpgt_epi32(best, d);
    best = _mm256_min_epi32(best, d);
    bestAt = _mm256_blendv_epi8(bestAt, at, closer);
    at = _mm256_add_epi32(at, step);
  }
  alignas(32) int bd[kLanes], bi[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bd), best);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bi), bestAt);
  int k = 0;
  for (int i = 1; i < kLanes; ++i)
    if (bd[i] < bd[k] || (bd[i] == bd[k] && bi[i] < bi[k])) k = i;
  dist = bd[k];
  return bi[k];
}

int NearestNarrow(const std::int16_t* pairs, int blocks, const Vec& v, int& dist) {
  int best = INT_MAX, found = 0;
  for (int b = 0; b < blocks; ++b, pairs += 3 * 2 * kLanes)
    for (int l = 0; l < kLanes; ++l) {
      int d = 0;
      for (int j = 0; j < 3; ++j) {
        const int e0 = pairs[j * 2 * kLanes + 2 * l] - v.c[2 * j], e1 = pairs[j * 2 * kLanes + 2 * l + 1] - v.c[2 * j + 1];
        d += e0 * e0 + e1 * e1;
      }
      if (d < best) best = d, found = b * kLanes + l;
    }
  dist = best;
  return found;
}

const bool kWide = __builtin_cpu_supports("avx2");

class Book {
 public:
  std::vector<Vec> code;

  // Lays the codes out for the search; call after `code` changes.
  void Index() {
    const int n = static_cast<int>(code.size());
    blocks_ = (n + kLanes - 1) / kLanes;
    pairs_.assign(static_cast<std::size_t>(blocks_) * 3 * 2 * kLanes, kFarCode);
    for (int i = 0; i < n; ++i) {
      std::int16_t* block = &pairs_[static_cast<std::size_t>(i / kLanes) * 3 * 2 * kLanes];
      const int l = i % kLanes;
      for (int j = 0; j < 3; ++j) {
        block[j * 2 * kLanes + 2 * l] = code[i].c[2 * j];
        block[j * 2 * kLanes + 2 * l + 1] = code[i].c[2 * j + 1];
      }
    }
  }

  // The nearest code's number; `dist` receives its squared distance.
  int Nearest(const Vec& v, int& dist) const {
    return kWide ? NearestWide(pairs_.data(), blocks_, v, dist) : NearestNarrow(pairs_.data(), blocks_, v, dist);
  }

 private:
  struct alignas(32) Lane {
    std::int16_t n[16];
  };
  // 32-byte aligned storage of the pairs.
  class Pairs {
   public:
    void assign(std::size_t n, std::int16_t value) {
      store_.resize((n + 15) / 16);
      std::int16_t* p = data();
      std::fill(p, p + n, value);
    }
    std::int16_t* data() { return store_.empty() ? nullptr : store_[0].n; }
    const std::int16_t* data() const { return store_.empty() ? nullptr : store_[0].n; }
    std::int16_t& operator[](std::size_t i) { return data()[i]; }

   private:
    std::vector<Lane> store_;
  };
  Pairs pairs_;
  int blocks_ = 0;
};

struct Cell {
  int begin, end;
  long long sum[6], square[6];
  double error;
  int dim;
};

// A cell's error (the sum of its components' variances times its count)
// and its widest component, from its sums.
void Weigh(Cell& c) {
  const double count = c.end - c.begin;
  c.error = 0;
  double widest = -1;
  c.dim = 0;
  for (int j = 0; j < 6; ++j) {
    const double var = static_cast<double>(c.square[j]) - static_cast<double>(c.sum[j]) * c.sum[j] / count;
    c.error += var;
    if (var > widest) widest = var, c.dim = j;
  }
}

// Fills `book` with up to `k` codes for `data`, then refines it `passes` times.
void Train(const std::vector<Vec>& data, int k, int passes, Book& book, std::vector<int>& perm,
           std::vector<Cell>& cells) {
  const int n = static_cast<int>(data.size());
  book.code.clear();
  if (n == 0) return;
  perm.resize(n);
  for (int i = 0; i < n; ++i) perm[i] = i;
  auto measure = [&](Cell& c) {
    std::fill(c.sum, c.sum + 6, 0);
    std::fill(c.square, c.square + 6, 0);
    for (int i = c.begin; i < c.end; ++i) {
      const Vec& v = data[perm[i]];
      for (int j = 0; j < 6; ++j) {
        c.sum[j] += v.c[j];
        c.square[j] += v.c[j] * v.c[j];
      }
    }
    Weigh(c);
  };
  cells.clear();
  cells.push_back(Cell{0, n, {}, {}, 0, 0});
  measure(cells[0]);
  while (static_cast<int>(cells.size()) < k) {
    int pick = 0;
    for (int i = 1; i < static_cast<int>(cells.size()); ++i)
      if (cells[i].error > cells[pick].error) pick = i;
    Cell& c = cells[pick];
    if (c.error <= 0.5) break;
    const long long count = c.end - c.begin, s = c.sum[c.dim];
    const int dim = c.dim;
    const auto mid = std::partition(perm.begin() + c.begin, perm.begin() + c.end,
                                    [&](int i) { return data[i].c[dim] * count < s; });
    const int m = static_cast<int>(mid - perm.begin());
    if (m == c.begin || m == c.end) {
      c.error = 0;
      continue;
    }
    // The smaller half is summed, the other is what remains of the whole.
    Cell lower{c.begin, m, {}, {}, 0, 0}, upper{m, c.end, {}, {}, 0, 0};
    Cell& small = m - c.begin <= c.end - m ? lower : upper;
    Cell& large = &small == &lower ? upper : lower;
    measure(small);
    for (int j = 0; j < 6; ++j) {
      large.sum[j] = c.sum[j] - small.sum[j];
      large.square[j] = c.square[j] - small.square[j];
    }
    Weigh(large);
    c = lower;
    cells.push_back(upper);
  }
  book.code.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int count = cells[i].end - cells[i].begin;
    for (int j = 0; j < 6; ++j)
      book.code[i].c[j] = static_cast<std::int16_t>(DivRound(static_cast<int>(cells[i].sum[j]), count));
    Quantise(book.code[i]);
  }
  book.Index();
  std::vector<int> sums;
  for (int pass = 0; pass < passes; ++pass) {
    const int codes = static_cast<int>(book.code.size());
    sums.assign(static_cast<std::size_t>(codes) * 7, 0);
    for (const Vec& v : data) {
      int d;
      int* s = &sums[static_cast<std::size_t>(book.Nearest(v, d)) * 7];
      for (int j = 0; j < 6; ++j) s[j] += v.c[j];
      ++s[6];
    }
    for (int i = 0; i < codes; ++i) {
      const int* s = &sums[static_cast<std::size_t>(i) * 7];
      if (s[6] == 0) continue;
      for (int j = 0; j < 6; ++j) book.code[i].c[j] = static_cast<std::int16_t>(DivRound(s[j], s[6]));
      Quantise(book.code[i]);
    }
    book.Index();
  }
}

// Flag words, most significant bit first, placed in the stream where the
// decoder reads them: before the data of the block that needs their first bit.
class FlagWriter {
 public:
  explicit FlagWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(bool bit) {
    if (mask_ == 0) {
      at_ = out_.size();
      out_.insert(out_.end(), 4, 0);
      word_ = 0;
      mask_ = 0x80000000u;
    }
    if (bit) word_ |= mask_;
    mask_ >>= 1;
    Store();
  }

 private:
  void Store() {
    out_[at_] = static_cast<std::uint8_t>(word_ >> 24);
    out_[at_ + 1] = static_cast<std::uint8_t>(word_ >> 16);
    out_[at_ + 2] = static_cast<std::uint8_t>(word_ >> 8);
    out_[at_ + 3] = static_cast<std::uint8_t>(word_);
  }
  std::vector<std::uint8_t>& out_;
  std::size_t at_ = 0;
  std::uint32_t word_ = 0, mask_ = 0;
};

void Put16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void Put24(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v >> 16);
  Put16(p + 1, v);
}

constexpr int kFrameHeader = 10, kStripHeader = 12, kChunkHeader = 4;
constexpr int kMaxStrips = 32;
// The most 4 x 4 blocks a strip may hold: all of them V4 with both full
// codebooks stays within the strip's 16-bit length.
constexpr int kMaxStripBlocks = (65535 - kStripHeader - 3 * kChunkHeader - 2 * 256 * 6) * 8 / 34;
// Blocks per strip aimed at: more strips give more codebooks (a better
// picture) for some codebook bytes.
constexpr int kBlocksPerStrip = 3200;

}  // namespace

// Work shared out to helper threads and the caller, one round at a time.
class CinepakEncoder::Crew {
 public:
  explicit Crew(int helpers) {
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Loop(); });
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
    }
    go_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Run(int tasks, const std::function<void(int)>& fn) {
    if (threads_.empty() || tasks <= 1) {
      for (int i = 0; i < tasks; ++i) fn(i);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_);
      fn_ = &fn;
      tasks_ = tasks;
      next_ = 0;
      pending_ = tasks;
      ++round_;
    }
    go_.notify_all();
    Work(fn, tasks);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [&] { return pending_ == 0 && active_ == 0; });
    tasks_ = 0;
    fn_ = nullptr;
  }

 private:
  void Work(const std::function<void(int)>& fn, int tasks) {
    for (;;) {
      const int t = next_.fetch_add(1);
      if (t >= tasks) return;
      fn(t);
      if (pending_.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(m_);
        done_.notify_one();
      }
    }
  }
  void Loop() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      go_.wait(lock, [&] { return quit_ || round_ != seen; });
      if (quit_) return;
      seen = round_;
      if (!fn_ || tasks_ == 0) continue;
      const std::function<void(int)>* fn = fn_;
      const int tasks = tasks_;
      ++active_;
      lock.unlock();
      Work(*fn, tasks);
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable go_, done_;
  const std::function<void(int)>* fn_ = nullptr;
  int tasks_ = 0, active_ = 0;
  std::atomic<int> next_{0}, pending_{0};
  std::uint64_t round_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

struct CinepakEncoder::Strip {
  int top = 0, rows = 0, mbw = 0, mbh = 0;
  std::vector<Vec> src, recon;  // four V4 vectors a block: top left, top right, bottom left, bottom right
  std::vector<Vec> half;        // a block's V1 vector
  std::vector<int> skipError, error1, error4, mode;
  std::vector<int> index1, index4;
  std::vector<int> wants4;      // blocks whose V4 vectors train the V4 codebook
  std::vector<Vec> train;
  std::vector<int> trainBlocks;
  Book book1, book4;
  std::vector<int> perm;
  std::vector<Cell> cells;
  std::vector<int> remap1, remap4;
  std::vector<std::uint8_t> bytes;

  // Pixels past the picture's right or bottom edge (its sides rounded up
  // to 4) repeat the edge's.
  void Convert(const std::uint8_t* topRow, std::ptrdiff_t step, int width, int height) {
    for (int by = 0; by < mbh; ++by)
      for (int bx = 0; bx < mbw; ++bx) {
        Vec* q = &src[(static_cast<std::size_t>(by) * mbw + bx) * 4];
        int hu = 0, hv = 0;
        for (int k = 0; k < 4; ++k) {
          const int x0 = bx * 4 + (k & 1) * 2, y0 = top + by * 4 + (k >> 1) * 2;
          int sy = 0, sb = 0, sr = 0;
          for (int p = 0; p < 4; ++p) {
            const std::uint8_t* px =
                topRow + step * std::min(y0 + (p >> 1), height - 1) + 3 * std::min(x0 + (p & 1), width - 1);
            const int b = px[0], g = px[1], r = px[2];
            const int y = ((2 * r + 4 * g + b) * 9362 + 32768) >> 16;
            q[k].c[p] = static_cast<std::int16_t>(y);
            sy += y;
            sb += b;
            sr += r;
          }
          q[k].c[4] = static_cast<std::int16_t>(DivRound(sb - sy, 4));
          q[k].c[5] = static_cast<std::int16_t>(DivRound(sr - sy, 4));
          hu += q[k].c[4];
          hv += q[k].c[5];
        }
        Vec& h = half[static_cast<std::size_t>(by) * mbw + bx];
        for (int k = 0; k < 4; ++k) h.c[k] = static_cast<std::int16_t>(DivRound(LumaSum(q[k]), 4));
        h.c[4] = static_cast<std::int16_t>(DivRound(hu, 4));
        h.c[5] = static_cast<std::int16_t>(DivRound(hv, 4));
      }
  }

  // The V4 vector quadrant `k` of a block coded with V1 code `c`.
  static Vec Expand(const Vec& c, int k) {
    Vec v;
    for (int i = 0; i < 4; ++i) v.c[i] = c.c[k];
    v.c[4] = c.c[4];
    v.c[5] = c.c[5];
    return v;
  }

  void Encode(bool key, int lambda, int passes, int width, int height) {
    const int blocks = mbw * mbh;
    mode.assign(blocks, 0);
    skipError.assign(blocks, 0);
    error1.assign(blocks, INT_MAX);
    error4.assign(blocks, INT_MAX);
    index1.assign(blocks, 0);
    index4.assign(static_cast<std::size_t>(blocks) * 4, 0);
    // Blocks worth coding: all in a key picture; in a delta picture those
    // whose change costs more than coding them could.
    trainBlocks.clear();
    train.clear();
    for (int b = 0; b < blocks; ++b) {
      if (!key) {
        int e = 0;
        for (int k = 0; k < 4; ++k) e += Distance(src[b * 4 + k], recon[b * 4 + k]);
        skipError[b] = e;
        if (e <= 9 * lambda) continue;
      }
      trainBlocks.push_back(b);
      train.push_back(half[b]);
    }
    Train(train, 256, passes, book1, perm, cells);
    wants4.clear();
    train.clear();
    for (int b : trainBlocks) {
      int d;
      const int c = book1.Nearest(half[b], d);
      index1[b] = c;
      int e = 0;
      for (int k = 0; k < 4; ++k) e += Distance(src[b * 4 + k], Expand(book1.code[c], k));
      error1[b] = e;
      if (e > 24 * lambda) {
        wants4.push_back(b);
        for (int k = 0; k < 4; ++k) train.push_back(src[b * 4 + k]);
      }
    }
    Train(train, 256, passes, book4, perm, cells);
    for (int b : wants4) {
      int e = 0;
      for (int k = 0; k < 4; ++k) {
        int d;
        index4[b * 4 + k] = book4.Nearest(src[b * 4 + k], d);
        e += d;
      }
      error4[b] = e;
    }
    // The cheapest of leaving, V1 and V4 for each block, at `lambda` per bit.
    const int skipBits = 1, v1Bits = key ? 9 : 10, v4Bits = key ? 33 : 34;
    remap1.assign(book1.code.size(), -1);
    remap4.assign(book4.code.size(), -1);
    int used1 = 0, used4 = 0;
    for (int b : trainBlocks) {
      long long best = key ? LLONG_MAX : static_cast<long long>(skipError[b]) + skipBits * lambda;
      int m = 0;
      const long long c1 = static_cast<long long>(error1[b]) + v1Bits * lambda;
      if (c1 < best) best = c1, m = 1;
      if (error4[b] != INT_MAX && static_cast<long long>(error4[b]) + v4Bits * lambda < best) m = 2;
      mode[b] = m;
      if (m == 1 && remap1[index1[b]] < 0) remap1[index1[b]] = used1++;
      if (m == 2)
        for (int k = 0; k < 4; ++k)
          if (remap4[index4[b * 4 + k]] < 0) remap4[index4[b * 4 + k]] = used4++;
    }
    // The strip: its header, the codes in use, the blocks.
    bytes.assign(kStripHeader, 0);
    bytes[0] = key ? 0x10 : 0x11;
    Put16(&bytes[4], static_cast<unsigned>(top));
    Put16(&bytes[6], 0);
    Put16(&bytes[8], static_cast<unsigned>(std::min(top + rows, height)));
    Put16(&bytes[10], static_cast<unsigned>(width));
    auto putBook = [&](std::uint8_t id, const Book& book, const std::vector<int>& remap, int used) {
      if (used == 0) return;
      const std::size_t at = bytes.size();
      bytes.resize(at + kChunkHeader + static_cast<std::size_t>(used) * 6);
      bytes[at] = id;
      Put24(&bytes[at + 1], static_cast<unsigned>(kChunkHeader + used * 6));
      for (std::size_t i = 0; i < remap.size(); ++i)
        if (remap[i] >= 0) PutCode(book.code[i], &bytes[at + kChunkHeader + static_cast<std::size_t>(remap[i]) * 6]);
    };
    putBook(0x20, book4, remap4, used4);
    putBook(0x22, book1, remap1, used1);
    const std::size_t chunk = bytes.size();
    bytes.resize(chunk + kChunkHeader);
    bytes[chunk] = key ? 0x30 : 0x31;
    FlagWriter flags(bytes);
    for (int b = 0; b < blocks; ++b) {
      const int m = mode[b];
      if (!key) flags.Put(m != 0);
      if (m == 0) continue;
      flags.Put(m == 2);
      Vec* r = &recon[static_cast<std::size_t>(b) * 4];
      if (m == 1) {
        bytes.push_back(static_cast<std::uint8_t>(remap1[index1[b]]));
        for (int k = 0; k < 4; ++k) r[k] = Expand(book1.code[index1[b]], k);
      } else {
        for (int k = 0; k < 4; ++k) {
          const int c = index4[b * 4 + k];
          bytes.push_back(static_cast<std::uint8_t>(remap4[c]));
          r[k] = book4.code[c];
        }
      }
    }
    Put24(&bytes[chunk + 1], static_cast<unsigned>(bytes.size() - chunk));
    Put16(&bytes[2], static_cast<unsigned>(bytes.size()));
  }
};

bool CinepakEncoder::Fits(int width, int height) {
  if (width <= 0 || height <= 0 || width > 65532 || height > 65532) return false;
  const int mbw = (width + 3) / 4, mbh = (height + 3) / 4;
  const int rowsPerStrip = (mbh + kMaxStrips - 1) / kMaxStrips;
  return static_cast<long long>(rowsPerStrip) * mbw <= kMaxStripBlocks;
}

CinepakEncoder::CinepakEncoder(int width, int height, int keyEvery, std::uint32_t quality, const Settings& settings)
    : width_(width), height_(height), keyEvery_(keyEvery) {
  if (quality > 10000) quality = 7500;
  // Squared error a bit of the stream is worth.
  lambda_ = 1 + static_cast<int>((10000 - quality) * 30 / 10000);
  passes_ = std::max(0, settings.codebookPasses);
  const int mbw = (width + 3) / 4, mbh = (height + 3) / 4;
  int strips = settings.strips > 0 ? settings.strips : (mbw * mbh + kBlocksPerStrip / 2) / kBlocksPerStrip;
  strips = std::clamp(strips, 1, std::min(kMaxStrips, mbh));
  int rowsPer = (mbh + strips - 1) / strips;
  while (rowsPer * mbw > kMaxStripBlocks) {
    ++strips;
    rowsPer = (mbh + strips - 1) / strips;
  }
  for (int row = 0; row < mbh; row += rowsPer) {
    auto s = std::make_unique<Strip>();
    s->top = row * 4;
    s->mbw = mbw;
    s->mbh = std::min(rowsPer, mbh - row);
    s->rows = s->mbh * 4;
    const std::size_t blocks = static_cast<std::size_t>(s->mbw) * s->mbh;
    s->src.resize(blocks * 4);
    s->recon.resize(blocks * 4);
    s->half.resize(blocks);
    strips_.push_back(std::move(s));
  }
  int threads = settings.threads > 0 ? settings.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::clamp(threads, 1, static_cast<int>(strips_.size()));
  crew_ = std::make_unique<Crew>(threads - 1);
}

CinepakEncoder::~CinepakEncoder() = default;

bool CinepakEncoder::Encode(const std::uint8_t* top, std::ptrdiff_t step, std::vector<std::uint8_t>& out) {
  const bool key = frames_ == 0 || (keyEvery_ > 0 && frames_ % keyEvery_ == 0);
  ++frames_;
  const std::function<void(int)> job = [&](int i) {
    Strip& s = *strips_[i];
    s.Convert(top, step, width_, height_);
    s.Encode(key, lambda_, passes_, width_, height_);
  };
  crew_->Run(static_cast<int>(strips_.size()), job);
  std::size_t size = kFrameHeader;
  for (const auto& s : strips_) size += s->bytes.size();
  out.resize(size);
  out[0] = key ? 0x00 : 0x01;
  Put24(&out[1], static_cast<unsigned>(size));
  Put16(&out[4], static_cast<unsigned>(width_));
  Put16(&out[6], static_cast<unsigned>(height_));
  Put16(&out[8], static_cast<unsigned>(strips_.size()));
  std::size_t at = kFrameHeader;
  for (const auto& s : strips_) {
    std::memcpy(&out[at], s->bytes.data(), s->bytes.size());
    at += s->bytes.size();
  }
  return key;
}

}  // namespace vistrel::vfw
