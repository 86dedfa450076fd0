#include "decoder_pool.h"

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

void DecoderPool::submit(std::shared_ptr<DecodeJob> job) {
  const int camera = job->camera & (kCameras - 1);
  Worker& w = *workers_[camera % workers_.size()];
  {
    std::lock_guard lock(mutex_);
    w.queue.push_back(std::move(job));
  }
  w.wake.notify_one();
}

void DecoderPool::wait(const DecodeJob& job) {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return job.done; });
}

void DecoderPool::run(Worker& w) {
  std::unique_lock lock(mutex_);
  for (;;) {
    w.wake.wait(lock, [&] { return stopping_ || !w.queue.empty(); });
    if (w.queue.empty()) return;  // stopping with nothing left
    std::shared_ptr<DecodeJob> job = std::move(w.queue.front());
    w.queue.pop_front();
    lock.unlock();
    H264Decoder& dec = *decoders_[job->camera & (kCameras - 1)];
    if (job->reset) dec.reset();
    job->result = dec.decode(job->payload.data(), job->payload.size(), job->picture);
    lock.lock();
    job->done = true;
    done_.notify_all();
  }
}

}  // namespace vistrel::searchcore::engine
