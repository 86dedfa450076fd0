// Decoder threads shared by every camera: camera c is decoded by thread
// c % threads, so each camera's pictures stay in order while several
// cameras decode at once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "frames.h"
#include "h264_decoder.h"
#include "ring.h"

namespace vistrel::searchcore::engine {

struct DecodeJob {
  int camera = 0;
  bool reset = false;  // start the camera's stream afresh (a key picture follows)
  std::vector<std::uint8_t> payload;
  // Filled by the pool.
  H264Decoder::Result result = H264Decoder::Result::NoPicture;
  YuvPicture picture;
  // Where the job stands: kQueued, kWaited (queued, and someone waits for
  // it) or kDone. A waiter sleeps on the word itself, and the thread tells
  // it only when it said it waits: the job's end wakes no one else, takes
  // no lock, and makes no system call when no one waits.
  static constexpr int kQueued = 0, kWaited = 1, kDone = 2;
  std::atomic<int> state{kQueued};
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
  // one holds it any more, so a job that still shows or keeps a picture is
  // never handed out again): its payload and picture keep their buffers,
  // so decoding allocates and clears nothing once the stock has grown.
  std::shared_ptr<DecodeJob> job(int camera);
  // Queues the job; its camera's thread is woken only when it sleeps. With
  // `streaming` the submitter keeps more than kWakeBatch jobs per thread in
  // flight and queues more as it takes them back: a sleeping thread is then
  // woken once kWakeBatch jobs wait for it, or when one of them is waited
  // for, so a thread that decodes faster than the submitter reads wakes
  // once per few pictures rather than for each.
  void submit(std::shared_ptr<DecodeJob> job, bool streaming = false);
  static constexpr std::size_t kWakeBatch = 3;
  void wait(DecodeJob& job);
  // Whether the job is decoded (nothing waits).
  static bool done(const DecodeJob& job) { return job.state.load(std::memory_order_acquire) == DecodeJob::kDone; }
  // Whether the two jobs go to one thread, which decodes its jobs in the
  // order they were queued: once the later one is done the earlier is too.
  bool sameThread(const DecodeJob& a, const DecodeJob& b) { return &workerOf(a) == &workerOf(b); }

 private:
  // A thread with its own lock, so that threads and the submitter meet only
  // over one thread's queue: a lock that all of them shared would make them
  // wake each other on every hand-over. A job's end takes no lock.
  struct Worker {
    std::mutex mutex;
    Ring<std::shared_ptr<DecodeJob>> queue;  // under mutex
    std::condition_variable wake;  // the thread sleeps on it
    bool idle = false;
    bool stopping = false;
    std::thread thread;
  };
  Worker& workerOf(const DecodeJob& job) {
    return *workers_[(job.camera & (kCameras - 1)) % workers_.size()];
  }
  void run(Worker& w);

  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::unique_ptr<H264Decoder>> decoders_;  // one per camera
  std::mutex stockMutex_;
  std::vector<std::shared_ptr<DecodeJob>> stock_;
  std::size_t stockNext_ = 0;
};

}  // namespace vistrel::searchcore::engine
