/*
 * Plays sound without a real audio device and holds the capture code that sound devices share. In
 * HeadlessSound, a clock thread or advance() calls pullNow(), which fetches bytes from the Pull
 * function, counts them, and passes them to capture() and record_. Where both locks are held,
 * pull_mutex_ is taken before mutex_. The Pull function runs without mutex_, so that it can call
 * back into the device.
 */
#include <algorithm>
#include <chrono>

#include "sound.h"

namespace vistrel::desktop {

const std::vector<std::uint8_t>& SoundDevice::played() const {
  static const std::vector<std::uint8_t> none;
  return none;
}

void SoundDevice::mark() {
  std::lock_guard<std::mutex> lock(captureMutex_);
  marked_ = true;
  capture_ = Capture{};
}

bool SoundDevice::captured(Capture& out) const {
  std::lock_guard<std::mutex> lock(captureMutex_);
  if (!marked_) return false;
  out = capture_;
  return true;
}

void SoundDevice::capture(const std::uint8_t* data, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(captureMutex_);
  if (!marked_ || bytes == 0) return;
  Capture& c = capture_;
  if (c.sampleRate != rate_ || c.channels != channels_ || c.bits != bits_) {
    // Bytes of two formats cannot be told apart afterwards: keep the newer.
    c.sampleRate = rate_;
    c.channels = channels_;
    c.bits = bits_;
    c.pcm.clear();
  }
  // Counts bytes beyond the limit too, while pcm stops growing at kCaptureLimit.
  c.bytesSinceMark += bytes;
  const std::size_t room = kCaptureLimit - std::min(kCaptureLimit, c.pcm.size());
  c.pcm.insert(c.pcm.end(), data, data + std::min(room, bytes));
}

namespace detail {

bool soundFormatOk(int sampleRate, int channels, int bits) {
  return (bits == 8 || bits == 16) && (channels == 1 || channels == 2) && sampleRate >= 1000 && sampleRate <= 192000;
}

HeadlessSound::~HeadlessSound() { close(); }

bool HeadlessSound::open(int sampleRate, int channels, int bits, Pull pull) {
  close();
  if (!soundFormatOk(sampleRate, channels, bits) || !pull) return false;
  {
    std::lock_guard<std::recursive_mutex> pulling(pull_mutex_);
    record_.clear();
    played_bytes_ = 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  rate_ = sampleRate;
  channels_ = channels;
  bits_ = bits;
  pull_ = std::move(pull);
  open_ = true;
  if (!manual_) startClock();
  return true;
}

void HeadlessSound::close() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!open_) return;
  // Cleared first, so that a pullNow() starting from now on gives up.
  open_ = false;
  stopClock(lock);
  lock.unlock();
  // Waits for a pull in progress on another thread (advance()).
  std::lock_guard<std::recursive_mutex> pulling(pull_mutex_);
  lock.lock();
  // Another thread may have opened the device again while mutex_ was free; its new pull_ must
  // stay.
  if (!open_) pull_ = nullptr;
}

bool HeadlessSound::isOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

void HeadlessSound::setManual(bool manual) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (manual == manual_) return;
  manual_ = manual;
  if (manual)
    stopClock(lock);
  else if (open_)
    startClock();
}

bool HeadlessSound::manual() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return manual_;
}

bool HeadlessSound::advance(int bytes) {
  int frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return false;
    frame = channels_ * bits_ / 8;
  }
  // Only whole frames are pulled: with 16-bit stereo a frame is 4 bytes, and 10 becomes 8.
  if (bytes > 0) pullNow(static_cast<std::size_t>(bytes / frame) * frame);
  return true;
}

std::vector<std::uint8_t> HeadlessSound::playedCopy() const {
  std::lock_guard<std::recursive_mutex> pulling(pull_mutex_);
  return record_;
}

void HeadlessSound::pullNow(std::size_t bytes) {
  std::lock_guard<std::recursive_mutex> pulling(pull_mutex_);
  // A copy keeps the function alive during the call even if close() clears pull_ from inside it.
  Pull pull;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return;
    pull = pull_;
  }
  constexpr std::size_t kChunk = 64 * 1024;  // whole frames for every format
  while (bytes > 0) {
    const std::size_t n = std::min(bytes, kChunk);
    // Zeroed each time, so bytes the Pull function leaves unwritten hold no data from the chunk
    // before.
    buffer_.assign(n, 0);
    pull(buffer_.data(), static_cast<int>(n));
    played_bytes_ += n;
    capture(buffer_.data(), n);
    const std::size_t room = kRecordLimit - std::min(kRecordLimit, record_.size());
    record_.insert(record_.end(), buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(std::min(room, n)));
    bytes -= n;
  }
}

void HeadlessSound::startClock() {
  const std::uint64_t generation = ++generation_;
  clock_ = std::thread([this, generation] { clockLoop(generation); });
}

void HeadlessSound::stopClock(std::unique_lock<std::mutex>& lock) {
  if (!clock_.joinable()) return;
  // Makes the running clock's number stale, which ends its loop.
  ++generation_;
  wake_.notify_all();
  // Moved out because the lock is released for the join, when startClock() may need an empty
  // clock_. The release is needed since the loop takes mutex_ to finish.
  std::thread clock = std::move(clock_);
  if (clock.get_id() == std::this_thread::get_id()) {
    // Closed from inside a pull on the clock thread: it ends by itself.
    clock.detach();
    return;
  }
  lock.unlock();
  clock.join();
  lock.lock();
}

void HeadlessSound::clockLoop(std::uint64_t generation) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::uint64_t due = 0;  // bytes pulled by this clock
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint64_t perSecond = static_cast<std::uint64_t>(bytesPerSecond());
  const std::uint64_t frame = static_cast<std::uint64_t>(channels_ * bits_ / 8);
  while (generation == generation_) {
    wake_.wait_for(lock, std::chrono::milliseconds(10));
    if (generation != generation_) break;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    // Counted from the start, not per wake-up, so late wake-ups are made up for and rounding does
    // not add up. At 176400 bytes a second with 4-byte frames, 10010 microseconds give 1765, cut
    // to 1764.
    const std::uint64_t target = static_cast<std::uint64_t>(elapsed) * perSecond / 1000000 / frame * frame;
    if (target <= due) continue;
    const std::uint64_t n = target - due;
    due = target;
    // Holding the lock here would deadlock, since pullNow() locks mutex_ itself.
    lock.unlock();
    pullNow(static_cast<std::size_t>(n));
    lock.lock();
  }
}

}  // namespace detail
}  // namespace vistrel::desktop
