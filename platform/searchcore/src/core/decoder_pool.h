// Decoder threads shared by every camera: camera c is decoded by thread
// c % threads, so each camera's pictures stay in order while several
// cameras decode at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frames.h"
#include "h264_decoder.h"

namespace vistrel::searchcore::engine {

struct DecodeJob {
  int camera = 0;
  bool reset = false;  // start the camera's stream afresh (a key picture follows)
  std::vector<std::uint8_t> payload;
  // Filled by the pool.
  H264Decoder::Result result = H264Decoder::Result::NoPicture;
  YuvPicture picture;
  bool done = false;
};

class DecoderPool {
 public:
  static constexpr int kCameras = 32;
  // `threads` below 1 means 1.
  explicit DecoderPool(int threads);
  ~DecoderPool();  // finishes the queued jobs' threads and joins them
  DecoderPool(const DecoderPool&) = delete;
  DecoderPool& operator=(const DecoderPool&) = delete;

  int threads() const { return static_cast<int>(workers_.size()); }
  void submit(std::shared_ptr<DecodeJob> job);
  void wait(const DecodeJob& job);

 private:
  struct Worker {
    std::deque<std::shared_ptr<DecodeJob>> queue;
    std::condition_variable wake;
    std::thread thread;
  };
  void run(Worker& w);

  std::mutex mutex_;
  std::condition_variable done_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<H264Decoder>> decoders_;  // one per camera
};

}  // namespace vistrel::searchcore::engine
