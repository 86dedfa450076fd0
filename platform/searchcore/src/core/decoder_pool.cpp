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
  for (auto& w : workers_) {
    {
      std::lock_guard lock(w->mutex);
      w->stopping = true;
    }
    w->wake.notify_all();
  }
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
  job->state.store(DecodeJob::kQueued, std::memory_order_relaxed);
  return job;
}

void DecoderPool::submit(std::shared_ptr<DecodeJob> job, bool streaming) {
  Worker& w = workerOf(*job);
  bool wake;
  {
    std::lock_guard lock(w.mutex);
    w.queue.push_back(std::move(job));
    wake = w.idle && (!streaming || w.queue.size() >= kWakeBatch);
    if (wake) w.idle = false;
  }
  if (wake) w.wake.notify_one();
}

void DecoderPool::wait(DecodeJob& job) {
  int s = DecodeJob::kQueued;
  if (!job.state.compare_exchange_strong(s, DecodeJob::kWaited, std::memory_order_acquire) &&
      s == DecodeJob::kDone)
    return;
  // The job may wait in the queue of a thread left asleep by streaming
  // submits.
  Worker& w = workerOf(job);
  bool wake;
  {
    std::lock_guard lock(w.mutex);
    wake = w.idle && !w.queue.empty();
    if (wake) w.idle = false;
  }
  if (wake) w.wake.notify_one();
  while (job.state.load(std::memory_order_acquire) != DecodeJob::kDone)
    job.state.wait(DecodeJob::kWaited, std::memory_order_acquire);
}

void DecoderPool::run(Worker& w) {
  std::unique_lock lock(w.mutex);
  for (;;) {
    if (!w.stopping && w.queue.empty()) {
      w.idle = true;
      w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
      w.idle = false;
    }
    if (w.queue.empty()) return;  // stopping with nothing left
    std::shared_ptr<DecodeJob> job = w.queue.take_front();
    lock.unlock();
    H264Decoder& dec = *decoders_[job->camera & (kCameras - 1)];
    if (job->reset) dec.reset();
    job->result = dec.decode(job->payload.data(), job->payload.size(), job->picture);
    if (job->state.exchange(DecodeJob::kDone, std::memory_order_acq_rel) == DecodeJob::kWaited)
      job->state.notify_all();
    job.reset();
    lock.lock();
  }
}

}  // namespace vistrel::searchcore::engine
