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
  bool waited = false;  // someone waits for it: its end wakes them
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
  // A job for `camera`, taken from the pool's stock where one is free (no
  // one holds it any more): its payload and picture keep their buffers, so
  // decoding allocates and clears nothing once the stock has grown.
  std::shared_ptr<DecodeJob> job(int camera);
  // Queues the job; its camera's thread is woken only when it sleeps.
  void submit(std::shared_ptr<DecodeJob> job);
  void wait(DecodeJob& job);

 private:
  struct Worker {
    std::deque<std::shared_ptr<DecodeJob>> queue;
    std::condition_variable wake;
    bool idle = false;
    std::thread thread;
  };
  void run(Worker& w);

  std::mutex mutex_;
  std::condition_variable done_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<H264Decoder>> decoders_;  // one per camera
  std::mutex stockMutex_;
  std::vector<std::shared_ptr<DecodeJob>> stock_;
  std::size_t stockNext_ = 0;
};

}  // namespace vistrel::searchcore::engine
