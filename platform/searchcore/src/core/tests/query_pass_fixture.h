// A query's find-all over one camera of sixteen CIF cameras (30 pictures/s,
// 5 s each, camera noise in every picture), driven as the main window drives
// it: mode 12, then mode 8 after every picture, the picture handed to a
// tester on the driving thread. The anchor is that camera's frames through
// one decoder, in order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "decoder_pool.h"
#include "h264_decoder.h"
#include "h264_fixture.h"
#include "play_clock.h"
#include "player.h"

namespace vistrel::searchcore::engine::testing {

struct QueryStreams {
  static constexpr int kCameras = 16, kFrames = 150, kGop = 30, kQueryCamera = 5;
  std::vector<IndexItem> index;
  std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
  TempDir dir;

  QueryStreams() {
    for (int c = 0; c < kCameras; ++c) {
      auto units = encodeStream(352, 288, kFrames, kGop, c + 1, 48);
      std::ofstream f(dir.path() / ("cam" + std::to_string(c) + ".h264"), std::ios::binary);
      for (int n = 0; n < kFrames; ++n) {
        f.write(reinterpret_cast<const char*>(units[n].data()), static_cast<std::streamsize>(units[n].size()));
        IndexItem it;
        it.timeMs = 1'700'000'000'000 + n * 1000 / 30 + c;
        it.camera = static_cast<std::int16_t>(c);
        it.kind = n % kGop == 0 ? ItemKind::KeyPicture : ItemKind::Picture;
        it.handle = store->add(std::move(units[n]));
        index.push_back(it);
      }
    }
    Player::sortIndex(index);
  }

  // The query camera's frames through one decoder; wall seconds.
  double decodeCamera() {
    H264Decoder dec;
    YuvPicture pic;
    std::vector<std::uint8_t> buf;
    const auto t0 = std::chrono::steady_clock::now();
    for (const IndexItem& it : index) {
      if (it.camera != kQueryCamera) continue;
      store->read(it, buf);
      dec.decode(buf.data(), buf.size(), pic);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

// An output that takes everything at once and tells when the run ended.
class NullPlayOutput : public PlayOutput {
 public:
  bool picture(const IndexItem&, const YuvPicture&, int, Cancel&) override { return true; }
  bool audio(const IndexItem&, const std::int16_t*, std::size_t, bool, Cancel&) override { return true; }
  bool textIn(const IndexItem&, const std::vector<std::uint8_t>&, Cancel&) override { return true; }
  void aborted() override { finish(); }
  void ended(bool, Cancel&) override { finish(); }
  void finish() {
    std::lock_guard lock(m);
    done = true;
    cv.notify_all();
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
};

// Hands every picture to the driving thread, which tests it and asks for
// the next one.
class QueryStepOutput : public NullPlayOutput {
 public:
  bool picture(const IndexItem& item, const YuvPicture& pic, int, Cancel&) override {
    std::unique_lock lock(m);
    last = pic;
    lastItem = item;
    ++pictures;
    cv.notify_all();
    return true;
  }
  int pictures = 0;
  YuvPicture last;
  IndexItem lastItem;
};

// One find-all pass; each picture goes to `test` (may be empty) before the
// next is asked for. Wall seconds; the pictures seen in *pictures.
inline double queryPass(QueryStreams& s, bool decode, int* pictures,
                        const std::function<void(const IndexItem&, const YuvPicture&)>& test = {}) {
  DecoderPool pool(1);
  SteadyClock clock;
  QueryStepOutput out;
  Player player(pool, out, clock);
  player.decode = decode;
  player.queryMode = true;
  for (int c = 0; c < 32; ++c) player.visible[c] = c == QueryStreams::kQueryCamera;
  player.load(s.index, s.store);
  const auto t0 = std::chrono::steady_clock::now();
  player.request(12, 0, 0);
  int seen = 0;
  YuvPicture pic;
  for (;;) {
    std::unique_lock lock(out.m);
    out.cv.wait(lock, [&] { return out.done || out.pictures > seen; });
    if (out.done) break;
    seen = out.pictures;
    std::swap(pic, out.last);  // both keep their buffers from step to step
    const IndexItem item = out.lastItem;
    lock.unlock();
    if (test) test(item, pic);
    player.request(8, 0, 0);
  }
  *pictures = seen;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace vistrel::searchcore::engine::testing
