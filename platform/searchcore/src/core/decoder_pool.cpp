#include "decoder_pool.h"

#include <atomic>

namespace vistrel::searchcore::engine {

DecoderPool::DecoderPool(int threads) {
  if (threads < 1) threads = 1;
  for (int c = 0; c < kCameras; ++c) decoders_.push_back(std::make_unique<H264Decoder>());
  for (int i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>());
  for (auto& w : workers_) w->thread = std::thread([this, p = w.get()] { run(*p); });
}

DecoderPool::~DecoderPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  for (auto& w : workers_) w->wake.notify_all();
  for (auto& w : workers_) w->thread.join();
}

namespace {
// Jobs kept at most: enough for every camera's pictures in flight and for
// the pictures backward play and steps hold in their jobs (backward play
// holds a group of pictures per camera). The stock grows only while every
// job it has is in use, so what it keeps is the most that was in use at
// once, which the backward budget bounds.
constexpr std::size_t kStock = 128 * DecoderPool::kCameras;
}  // namespace

std::shared_ptr<DecodeJob> DecoderPool::job(int camera) {
  std::shared_ptr<DecodeJob> job;
  {
    std::lock_guard lock(stockMutex_);
    // Only the stock hands its jobs out, so one held by the stock alone
    // stays free until it is handed out here.
    for (std::size_t k = 0; k < stock_.size() && !job; ++k) {
      std::shared_ptr<DecodeJob>& j = stock_[(stockNext_ + k) % stock_.size()];
      if (j.use_count() == 1) {
        // What its last holder did to it comes before what is done now.
        std::atomic_thread_fence(std::memory_order_acquire);
        job = j;
        stockNext_ = (stockNext_ + k + 1) % stock_.size();
      }
    }
    if (!job) {
      job = std::make_shared<DecodeJob>();
      if (stock_.size() < kStock) stock_.push_back(job);
    }
  }
  job->camera = camera;
  job->reset = false;
  job->payload.clear();
  job->result = H264Decoder::Result::NoPicture;
  job->done = false;
  job->waited = false;
  return job;
}

void DecoderPool::submit(std::shared_ptr<DecodeJob> job) {
  const int camera = job->camera & (kCameras - 1);
  Worker& w = *workers_[camera % workers_.size()];
  bool wake;
  {
    std::lock_guard lock(mutex_);
    w.queue.push_back(std::move(job));
    wake = w.idle;
    w.idle = false;
  }
  if (wake) w.wake.notify_one();
}

void DecoderPool::wait(DecodeJob& job) {
  std::unique_lock lock(mutex_);
  if (job.done) return;
  job.waited = true;
  done_.wait(lock, [&] { return job.done; });
}

void DecoderPool::run(Worker& w) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!stopping_ && w.queue.empty()) {
      w.idle = true;
      w.wake.wait(lock, [&] { return stopping_ || !w.queue.empty(); });
      w.idle = false;
    }
    if (w.queue.empty()) return;  // stopping with nothing left
    std::shared_ptr<DecodeJob> job = std::move(w.queue.front());
    w.queue.pop_front();
    lock.unlock();
    H264Decoder& dec = *decoders_[job->camera & (kCameras - 1)];
    if (job->reset) dec.reset();
    job->result = dec.decode(job->payload.data(), job->payload.size(), job->picture);
    lock.lock();
    job->done = true;
    if (job->waited) done_.notify_all();
    job.reset();
  }
}

}  // namespace vistrel::searchcore::engine
