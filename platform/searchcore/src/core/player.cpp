#include "player.h"

#include <algorithm>

#include "audio_decoders.h"

namespace vistrel::searchcore::engine {

namespace {

constexpr std::size_t kWindowPerThread = 6;
static_assert(kWindowPerThread > DecoderPool::kWakeBatch, "streaming submits keep more than a wake batch in flight");

// A decoded picture with its job as owner; null without one.
std::shared_ptr<const YuvPicture> heldOf(const std::shared_ptr<DecodeJob>& job) {
  return job ? std::shared_ptr<const YuvPicture>(job, &job->picture) : nullptr;
}

}  // namespace

Player::Player(DecoderPool& pool, PlayOutput& out, PlayClock& clock) : pool_(pool), out_(out), clock_(clock) {
  for (auto& v : visible) v.store(true);
}

Player::~Player() {
  stop();
  dropAhead();
  {
    std::lock_guard lock(jobMutex_);
    quit_ = true;
  }
  jobCv_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Player::workerMain() {
  // Between requests the thread sleeps on the job condition: a query asks
  // for its next picture only once the main window has tested the last,
  // which takes longer than a wake-up, so waiting on the processor for it
  // would only take time from the main window.
  std::unique_lock lock(jobMutex_);
  for (;;) {
    jobCv_.wait(lock, [&] { return quit_ || hasJob_; });
    if (quit_) return;
    const Job j = std::move(job_);
    job_ = Job{};
    hasJob_ = false;
    running_ = true;
    current_ = j.run;
    lock.unlock();
    active_ = j.run.get();
    runShown_ = j.shown ? &*j.shown : nullptr;
    runMain(j.mode, j.timeMs, j.arg, j.run->cancel);
    runShown_ = nullptr;
    active_ = nullptr;
    lock.lock();
    running_ = false;
    current_.reset();
    // Playing ends with the latest request's run.
    if (j.run->generation == generation_) continuous_ = false;
    jobCv_.notify_all();
  }
}

std::size_t Player::sortIndex(std::vector<IndexItem>& items) {
  const std::size_t before = items.size();
  std::erase_if(items, [](const IndexItem& it) { return it.camera < 0 || it.camera >= 32; });
  std::stable_sort(items.begin(), items.end(), [](const IndexItem& a, const IndexItem& b) { return a.timeMs < b.timeMs; });
  return before - items.size();
}

void Player::load(ItemIndex index, std::shared_ptr<ItemStore> store, Transactions transactions) {
  stop();
  dropAhead();  // the thread is idle: its own state may be touched here
  index_ = std::move(index);
  store_ = std::move(store);
  positionIdx_ = -1;
  if (!transactions || transactions != transactions_) textPositionIdx_ = -1;
  transactions_ = std::move(transactions);
  transactionIndex_ = ItemIndex(transactions_);
  stepDecoded_.fill(-1);
  positionMs_ = index_.empty() ? 0 : index_.front().timeMs;
}

void Player::supersede() {
  std::shared_ptr<RunState> running, queued;
  {
    std::lock_guard jobLock(jobMutex_);
    running = current_;
    if (hasJob_) queued = std::move(job_.run);
    hasJob_ = false;  // not started yet: dropped
    job_ = Job{};
  }
  {
    std::lock_guard abortLock(abortMutex_);
    if (running) running->superseded = true;  // the run ends silently from here on
    if (queued) queued->superseded = true;
  }
  if (running) {
    running->cancel.cancel();
    out_.cancelled();
  }
}

void Player::waitIdle() {
  std::unique_lock jobLock(jobMutex_);
  jobCv_.wait(jobLock, [&] { return !running_ && !hasJob_; });
}

void Player::stop() {
  std::lock_guard lock(runMutex_);
  supersede();
  waitIdle();
  continuous_ = false;
}

void Player::supersedeRuns() {
  std::lock_guard lock(runMutex_);
  supersede();
}

bool Player::playing() const { return continuous_.load(); }

void Player::request(int mode, std::int64_t timeMs, int arg) {
  std::lock_guard lock(runMutex_);
  supersede();
  mode_ = mode;
  if (mode == 2) {
    waitIdle();
    continuous_ = false;
    return;
  }
  if (stepHere(mode)) return;
  // Continuous play counts as playing from the request on.
  const bool single = mode == 5 || mode == 6 || mode == 8 || mode == 9 || mode == 18 || mode == 20 ||
                      (queryMode.load() && (mode == 12 || mode == 17 || mode == 22));
  auto run = std::make_shared<RunState>();
  if (!worker_.joinable()) worker_ = std::thread([this] { workerMain(); });
  {
    std::lock_guard jobLock(jobMutex_);
    run->generation = ++generation_;
    continuous_ = !single && !index_.empty();
    job_ = Job{mode, timeMs, arg, std::move(run), std::nullopt};
    if (single) {
      job_.shown.emplace();
      for (std::size_t c = 0; c < job_.shown->size(); ++c) (*job_.shown)[c] = visible[c].load();
    }
    hasJob_ = true;
  }
  jobCv_.notify_one();
}

bool Player::stepHere(int mode) {
  if (mode != 8 || !queryMode.load() || decode.load() || stepsHere_ >= kStepsHere) {
    stepsHere_ = 0;
    return false;
  }
  {
    std::lock_guard jobLock(jobMutex_);
    if (running_ || hasJob_ || index_.empty()) return false;
  }
  if (!out_.handsOverAtOnce()) return false;
  // The worker is idle and stays so: requests start under runMutex_.
  std::array<bool, 32> shown;
  for (std::size_t c = 0; c < shown.size(); ++c) shown[c] = visible[c].load();
  runShown_ = &shown;
  const std::size_t target = nextPicture(positionIdx_.load());
  bool served = false;
  if (target != SIZE_MAX) {
    {
      std::lock_guard jobLock(jobMutex_);
      ++generation_;
      continuous_ = false;
    }
    Cancel cancel;
    handOver(target, nullptr, 3, cancel);
    served = true;
  }
  runShown_ = nullptr;
  if (served) ++stepsHere_;
  return served;
}

std::size_t Player::nextPicture(std::int64_t pos) const {
  for (std::size_t i = pos < 0 ? 0 : static_cast<std::size_t>(pos) + 1; i < index_.size(); ++i)
    if (isPicture(index_[i].kind) && isVisible(index_[i].camera)) return i;
  return SIZE_MAX;
}

double Player::fastScale() const {
  const int d = frameDelay ? frameDelay->load(std::memory_order_relaxed) : 1000;
  return std::clamp(d, 0, 2047) / 4000.0;
}

std::size_t Player::indexAt(std::int64_t timeMs) const {
  return index_.lowerBound(timeMs);
}

std::size_t Player::keyBefore(std::size_t idx) const {
  const int cam = index_[idx].camera;
  for (std::size_t i = idx + 1; i-- > 0;)
    if (index_[i].camera == cam && index_[i].kind == ItemKind::KeyPicture) return i;
  return SIZE_MAX;
}

bool Player::readItem(const IndexItem& item, std::vector<std::uint8_t>& out) {
  out.clear();
  if (store_ && store_->read(item, out)) return true;
  if (store_ && store_->lastReadLost()) {
    // The store went away under the run: end it.
    if (active_) {
      active_->lost = true;
      active_->cancel.cancel();
    }
    return false;
  }
  ++stats.damaged;
  return false;
}

void Player::runMain(int mode, std::int64_t timeMs, int arg, Cancel& cancel) {
  momentMs_ = INT64_MIN;  // a run's first moment waits for what the last run handed over
  runMode(mode, timeMs, arg, cancel);
  if (active_ && active_->lost.load()) {
    std::lock_guard lock(abortMutex_);
    if (!active_->superseded) {
      ++stats.aborts;
      out_.aborted();
    }
  }
}

void Player::runMode(int mode, std::int64_t timeMs, int arg, Cancel& cancel) {
  const bool query = queryMode.load();
  if (mode == 18 || mode == 20) {
    const std::int64_t tpos = textPositionIdx_.load();
    textInStep(mode == 20 ? textAt(timeMs) : (tpos < 0 ? 0 : static_cast<std::size_t>(tpos) + 1), cancel);
    return;
  }
  if (index_.empty()) {
    out_.ended(mode == 3 || mode == 4 || mode == 0 || mode == 1 || (mode >= 10 && !query), cancel);
    return;
  }
  const bool stepping = mode == 5 || mode == 6 || mode == 8 || mode == 9 ||
                        (query && (mode == 12 || mode == 17 || mode == 22));
  aheadWanted_ = query && (mode == 8 || mode == 12 || mode == 17 || mode == 22);
  if (!stepping) {  // continuous play resets the decoders
    dropAhead();
    stepDecoded_.fill(-1);
  }
  const std::int64_t pos = positionIdx_.load();
  const bool keyOnly = !playAllFrames.load();
  // Where a play-from request starts.
  std::int64_t t = timeMs;
  std::size_t transaction = SIZE_MAX;
  if (mode == 11) t += 59'000;
  if (mode == 17 && (arg & 0x7FF) < 1000) t += arg & 0x7FF;
  if (mode == 22) {
    transaction = transactionAt(timeMs, arg);
    if (transaction != SIZE_MAX) t = index_[transaction].timeMs;
  }
  if (query && (mode == 12 || mode == 17 || mode == 22)) {
    // The first picture of a visible camera (of the transaction's camera
    // for 22) at or after the start, then for 22 the transaction.
    const int cam = transaction != SIZE_MAX ? index_[transaction].camera : -1;
    std::size_t target = SIZE_MAX;
    for (std::size_t i = indexAt(t); i < index_.size(); ++i)
      if (isPicture(index_[i].kind) && isVisible(index_[i].camera) && (cam < 0 || index_[i].camera == cam)) {
        target = i;
        break;
      }
    bool any = target != SIZE_MAX && deliverOne(target, 0, cancel);
    if (cancel.cancelled()) return;
    if (transaction != SIZE_MAX && isVisible(cam))
      any = deliverText(index_[transaction], textPositionOf(transaction), cancel) || any;
    if (!any && !cancel.cancelled()) out_.ended(false, cancel);
    return;
  }
  switch (mode) {
    case 3:
      playForward(pos < 0 ? 0 : pos + 1, 1.0, false, cancel, true);
      break;
    case 4:
      playForward(pos < 0 ? 0 : pos + 1, -1.0, keyOnly, cancel, true);
      break;
    case 1:
      playBackward(pos < 0 ? index_.size() : pos, 1.0, false, cancel);
      break;
    case 0:
      playBackward(pos < 0 ? index_.size() : pos, -1.0, keyOnly, cancel);
      break;
    case 8:
    case 6: {
      // The nearest picture of a visible camera after / before the position.
      std::size_t target = SIZE_MAX;
      if (mode == 8) {
        target = nextPicture(pos);
      } else {
        for (std::size_t i = pos < 0 ? 0 : pos; i-- > 0;)
          if (isPicture(index_[i].kind) && isVisible(index_[i].camera)) {
            target = i;
            break;
          }
      }
      if (target == SIZE_MAX || !deliverOne(target, mode == 8 ? 3 : 4, cancel)) {
        if (!cancel.cancelled()) out_.ended(false, cancel);
      }
      break;
    }
    case 5:
    case 9: {
      // First / last picture of every visible camera, in time order. The
      // first is the camera's first key picture: pictures before it cannot
      // be decoded (a span whose earlier part was left out, such as a
      // damaged bank, can start inside a group of pictures).
      // The walk ends once every visible camera that has pictures in the
      // span has its pick: over a month's index it reads the few items at
      // its end, not every item.
      std::vector<std::size_t> picks;
      std::array<bool, 32> seen{};
      const std::uint32_t recorded = index_.pictureCameras();
      std::size_t wanted = 0;
      for (int c = 0; c < 32; ++c) wanted += isVisible(c) && (recorded >> c & 1u);
      if (mode == 5) {
        for (std::size_t i = 0; i < index_.size() && picks.size() < wanted; ++i) {
          const IndexItem it = index_[i];
          if (it.kind == ItemKind::KeyPicture && isVisible(it.camera) && !seen[it.camera])
            seen[it.camera] = true, picks.push_back(i);
        }
      } else {
        for (std::size_t i = index_.size(); i-- > 0 && picks.size() < wanted;) {
          const IndexItem it = index_[i];
          if (isPicture(it.kind) && isVisible(it.camera) && !seen[it.camera]) seen[it.camera] = true, picks.push_back(i);
        }
        std::reverse(picks.begin(), picks.end());
      }
      bool any = false;
      for (std::size_t i : picks) {
        if (cancel.cancelled()) return;
        any |= deliverOne(i, 0, cancel);
      }
      if (!any && !cancel.cancelled()) out_.ended(false, cancel);
      break;
    }
    default:
      playForward(transaction != SIZE_MAX ? transaction : indexAt(t), 1.0, false, cancel, true);
      break;
  }
}

bool Player::settleBefore(const IndexItem& item, Cancel& cancel) {
  if (item.timeMs == momentMs_) return true;
  momentMs_ = item.timeMs;
  return out_.settle(cancel);
}

// Decodes the target's group of pictures up to it and hands it over.
bool Player::deliverOne(std::size_t target, int stepForm, Cancel& cancel) {
  const IndexItem& item = index_[target];
  // The job that decoded the target: its picture is handed over from the
  // job itself, which stays out of the pool's stock until it is let go.
  std::shared_ptr<DecodeJob> last;
  bool have = false;
  if (decode.load() && !ahead_.empty() && ahead_.front().idx == target) {
    // Decoded ahead while the main window looked at the last picture.
    Ahead a = ahead_.take_front();
    pool_.wait(*a.job);
    if (a.job->result != H264Decoder::Result::Picture) {
      if (a.job->result == H264Decoder::Result::Error) ++stats.damaged;
      dropAhead();  // what follows it in the group cannot decode right
      stepDecoded_[item.camera & 31] = -1;
      return false;
    }
    stepDecoded_[item.camera & 31] = static_cast<std::int64_t>(target);
    last = std::move(a.job);
    have = true;
  } else if (decode.load()) {
    dropAhead();
    const std::size_t key = keyBefore(target);
    if (key == SIZE_MAX) {
      ++stats.damaged;
      return false;
    }
    // Go on from the camera's last step when it lies in the same group
    // before the target; otherwise start the group afresh.
    std::int64_t& done = stepDecoded_[item.camera & 31];
    std::size_t begin = key;
    bool first = true;
    if (done >= static_cast<std::int64_t>(key) && done < static_cast<std::int64_t>(target)) {
      begin = static_cast<std::size_t>(done) + 1;
      first = false;
    }
    done = -1;
    bool broken = false;
    for (std::size_t i = begin; i <= target && !cancel.cancelled(); ++i) {
      const IndexItem& it = index_[i];
      if (it.camera != item.camera || !isPicture(it.kind)) continue;
      auto job = pool_.job(it.camera);
      job->reset = first;
      first = false;
      if (!readItem(it, job->payload)) {
        broken = true;  // the pictures after it do not decode right
        continue;
      }
      pool_.submit(job);
      pool_.wait(*job);
      if (job->result == H264Decoder::Result::Picture) {
        if (i == target) {
          last = std::move(job);
          have = true;
        }
      } else if (job->result == H264Decoder::Result::Error) {
        ++stats.damaged;
      }
    }
    if (have && !broken && !cancel.cancelled()) done = static_cast<std::int64_t>(target);
    if (!have) return false;
  }
  if (cancel.cancelled()) return false;
  if (have && aheadWanted_ && stepForm != 4) decodeAhead(target);
  // A single picture goes over once the main window has taken the last
  // notice: a request made and replaced inside its handler shows nothing.
  if (!out_.settle(cancel)) return false;
  return handOver(target, heldOf(last), stepForm, cancel);
}

bool Player::handOver(std::size_t idx, std::shared_ptr<const YuvPicture> picture, int stepForm, Cancel& cancel) {
  const IndexItem& item = index_[idx];
  const std::int64_t lastIdx = positionIdx_.load(), lastMs = positionMs_.load();
  positionIdx_ = static_cast<std::int64_t>(idx);
  positionMs_ = item.timeMs;
  bool handed = true;
  const bool goOn = out_.heldPicture(item, std::move(picture), stepForm, cancel, handed);
  if (!handed) {
    // Stopped before the picture went out: the screen still shows the one
    // before, which a step or play goes on from.
    positionIdx_ = lastIdx;
    positionMs_ = lastMs;
    return false;
  }
  ++stats.delivered;
  return goOn;
}

void Player::decodeAhead(std::size_t after) {
  // Where each camera's decoder will stand once what is queued is decoded.
  std::array<std::int64_t, 32> fed = stepDecoded_;
  for (std::size_t k = 0; k < ahead_.size(); ++k) fed[index_[ahead_[k].idx].camera & 31] = static_cast<std::int64_t>(ahead_[k].idx);
  // Bounds on the look (the next pictures of a visible camera are normally
  // a few items away).
  constexpr std::size_t kLook = 4096;
  std::size_t i = ahead_.empty() ? after + 1 : ahead_.back().idx + 1;
  const std::size_t end = std::min(index_.size(), i + kLook);
  for (; i < end && ahead_.size() < kAheadPictures; ++i) {
    const IndexItem& it = index_[i];
    const int cam = it.camera & 31;
    if (!isPicture(it.kind) || !isVisible(cam)) continue;
    // The next step asks for this picture: it decodes on from the camera's
    // last picture, or afresh from a key picture; otherwise stop here.
    bool reset = it.kind == ItemKind::KeyPicture;
    if (!reset) {
      if (fed[cam] < 0 || i - static_cast<std::size_t>(fed[cam]) > kLook) break;
      bool between = false;
      for (std::size_t k = i; k-- > static_cast<std::size_t>(fed[cam]) + 1;)
        if (index_[k].camera == it.camera && isPicture(index_[k].kind)) {
          between = true;
          break;
        }
      if (between) break;
    }
    // A frame that does not read is left to the step itself, which counts
    // it (the job goes back to the stock unused).
    auto job = pool_.job(cam);
    if (!store_ || !store_->read(it, job->payload)) break;
    job->reset = reset;
    pool_.submit(job);
    ahead_.push_back({i, std::move(job)});
    fed[cam] = static_cast<std::int64_t>(i);
  }
}

void Player::dropAhead() {
  if (ahead_.empty()) return;
  // Each camera's decoder stands after its last queued picture when every
  // one of them decoded.
  std::array<bool, 32> ok{}, touched{};
  std::array<std::int64_t, 32> lastIdx{};
  for (std::size_t k = 0; k < ahead_.size(); ++k) {
    const Ahead& a = ahead_[k];
    pool_.wait(*a.job);
    const int cam = a.job->camera & 31;
    if (!touched[cam]) ok[cam] = true;
    touched[cam] = true;
    ok[cam] = ok[cam] && a.job->result == H264Decoder::Result::Picture;
    lastIdx[cam] = static_cast<std::int64_t>(a.idx);
  }
  for (int c = 0; c < 32; ++c)
    if (touched[c]) stepDecoded_[c] = ok[c] ? lastIdx[c] : -1;
  ahead_.clear();
}

std::size_t Player::transactionAt(std::int64_t timeMs, int arg) const {
  const int frame = arg & 0x7FF;
  int nth = (arg >> 11) & 0x1F;
  const std::int64_t second = timeMs / 1000 * 1000;
  for (std::size_t i = indexAt(second); i < index_.size() && index_[i].timeMs < second + 1000; ++i) {
    const IndexItem& it = index_[i];
    if (it.kind != ItemKind::TextIn || (it.timeMs - second) / 4 * 4 != frame) continue;
    if (nth-- == 0) return i;
  }
  return SIZE_MAX;
}

std::size_t Player::textAt(std::int64_t timeMs) const {
  return textList().lowerBound(timeMs);
}

std::int64_t Player::textPositionOf(std::size_t spanIdx) const {
  if (!transactions_) return static_cast<std::int64_t>(spanIdx);
  const IndexItem& item = index_[spanIdx];
  const ItemIndex& list = transactionIndex_;
  std::size_t i = textAt(item.timeMs);
  for (std::size_t j = i; j < list.size() && list[j].timeMs == item.timeMs; ++j)
    if (list[j].handle == item.handle) return static_cast<std::int64_t>(j);
  return static_cast<std::int64_t>(i) - 1;
}

bool Player::deliverText(const IndexItem& item, std::int64_t position, Cancel& cancel) {
  std::vector<std::uint8_t> buf;
  if (!readItem(item, buf)) return false;
  if (!out_.textInReadable(buf)) {
    ++stats.damaged;
    return false;
  }
  // The position moves first: the main window asks for the next one while
  // it handles this one, which ends the waiting run.
  textPositionIdx_ = position;
  return out_.textIn(item, buf, cancel);
}

void Player::textInStep(std::size_t from, Cancel& cancel) {
  const ItemIndex& list = textList();
  for (std::size_t i = from; i < list.size() && !cancel.cancelled(); ++i) {
    const IndexItem& it = list[i];
    if (it.kind != ItemKind::TextIn || !isVisible(it.camera)) continue;
    if (deliverText(it, static_cast<std::int64_t>(i), cancel)) return;
    if (!cancel.cancelled()) textPositionIdx_ = static_cast<std::int64_t>(i);  // damaged: passed over
  }
  if (!cancel.cancelled()) out_.textInEnded(cancel);
}

void Player::playForward(std::size_t from, double scale, bool keyOnly, Cancel& cancel, bool paced) {
  (void)paced;
  if (from >= index_.size()) {
    if (!cancel.cancelled()) out_.ended(true, cancel);
    return;
  }
  const bool decoding = decode.load();
  // Decoding starts at each visible camera's key picture at or before the
  // starting point; pictures before it are decoded but not shown.
  std::size_t begin = from;
  if (decoding) {
    // Scan back until every camera met has its key picture, and no further
    // than kMaxGroupMs before the start.
    constexpr std::int64_t kMaxGroupMs = 120'000;
    std::array<bool, 32> seen{}, done{};
    const std::int64_t startMs = index_[from].timeMs;
    for (std::size_t i = from + 1; i-- > 0;) {
      const IndexItem& it = index_[i];
      const int cam = it.camera & 31;
      if (startMs - it.timeMs > kMaxGroupMs) break;
      if (!isPicture(it.kind) || !isVisible(cam) || done[cam]) continue;
      seen[cam] = true;
      if (it.kind == ItemKind::KeyPicture) {
        done[cam] = true;
        begin = i;
        if (seen == done) break;
      }
    }
  }

  struct Pending {
    std::size_t idx;
    std::shared_ptr<DecodeJob> job;  // null: nothing decoded
    bool show;
  };
  Ring<Pending> pending;
  const std::size_t window = kWindowPerThread * pool_.threads() + 2;
  std::array<bool, 32> synced{};
  std::array<bool, 32> fresh;
  fresh.fill(true);
  std::array<int, 32> skipCount{};
  AudioDecoders audio;
  std::vector<std::int16_t> pcm;
  std::vector<std::uint8_t> buf;
  bool firstAudio = true;

  std::size_t next = begin;
  double curScale = scale < 0 ? fastScale() : scale;
  std::int64_t anchorWall = clock_.nowMs();
  std::int64_t anchorRec = index_[from].timeMs;

  while (!cancel.cancelled()) {
    // Read and queue decoding ahead.
    while (next < index_.size() && pending.size() < window) {
      const std::size_t i = next++;
      const IndexItem& it = index_[i];
      const int cam = it.camera & 31;
      if (isPicture(it.kind)) {
        if (!isVisible(cam)) {
          synced[cam] = false;
          continue;
        }
        if (keyOnly && it.kind != ItemKind::KeyPicture) continue;
        if (it.kind == ItemKind::KeyPicture) synced[cam] = true;
        const bool show = i >= from;
        if (!decoding) {
          if (show) pending.push_back({i, nullptr, true});
          continue;
        }
        if (!synced[cam]) continue;  // no key picture yet: cannot decode
        auto job = pool_.job(cam);
        job->reset = fresh[cam] || keyOnly;
        fresh[cam] = false;
        if (!readItem(it, job->payload)) {
          synced[cam] = false;  // wait for the next key picture
          continue;
        }
        pool_.submit(job, true);  // the window keeps every thread fed
        pending.push_back({i, std::move(job), show});
      } else if (i >= from && (it.kind == ItemKind::Audio || it.kind == ItemKind::TextIn)) {
        if (scale < 0) continue;  // fast play carries no audio or text
        pending.push_back({i, nullptr, true});
      }
    }
    if (pending.empty()) break;
    Pending p = pending.take_front();
    const IndexItem& it = index_[p.idx];
    if (p.job) {
      // Unpaced, the pictures go out as fast as they decode: when the next
      // one is not decoded yet, the player sleeps until its thread has also
      // decoded the next few queued to it, so it wakes once per few
      // pictures rather than once for each, and the decoder's thread tells
      // a waiter as seldom.
      if (curScale <= 0 && !DecoderPool::done(*p.job)) {
        DecodeJob* last = nullptr;
        std::size_t later = 0;
        for (std::size_t k = 0; k < pending.size() && later < DecoderPool::kWakeBatch; ++k)
          if (pending[k].job && pool_.sameThread(*pending[k].job, *p.job)) {
            last = pending[k].job.get();
            ++later;
          }
        if (last) pool_.wait(*last);
      }
      pool_.wait(*p.job);
      if (p.job->result == H264Decoder::Result::Error) {
        ++stats.damaged;
        continue;
      }
      if (p.job->result != H264Decoder::Result::Picture) continue;
    }
    if (!p.show) continue;
    if (!settleBefore(it, cancel)) break;

    if (scale < 0) {
      const double s = fastScale();
      if (s != curScale) {  // speed changed: go on from here at the new pace
        curScale = s;
        anchorWall = clock_.nowMs();
        anchorRec = it.timeMs;
      }
    }
    const std::int64_t due = anchorWall + static_cast<std::int64_t>((it.timeMs - anchorRec) * curScale);
    if (isPicture(it.kind)) {
      const int cam = it.camera & 31;
      if (!isVisible(cam)) continue;
      if (skipCount[cam]++ % (std::clamp(skip.load(), 0, 10) + 1) != 0) continue;
      if (curScale > 0 && clock_.nowMs() > due + kLateMs) {
        ++stats.skippedLate;
        continue;
      }
      if (curScale > 0 && !clock_.sleepUntil(due, cancel)) break;
      // Moving play draws each picture into its camera's tile: the forward step form.
      if (!handOver(p.idx, heldOf(p.job), 3, cancel)) break;
    } else if (it.kind == ItemKind::Audio) {
      if (!audioOn.load() || !isVisible(it.camera)) continue;
      if (!readItem(it, buf)) continue;
      if (!audio.decode(it.camera, it.audioRate, buf, pcm)) {
        ++stats.damaged;
        continue;
      }
      if (curScale > 0 && !clock_.sleepUntil(due, cancel)) break;
      if (!out_.audio(it, pcm.data(), pcm.size(), firstAudio, cancel)) break;
      firstAudio = false;
      ++stats.audioBlocks;
    } else if (it.kind == ItemKind::TextIn) {
      if (!isVisible(it.camera)) continue;
      if (!readItem(it, buf)) continue;
      if (curScale > 0 && !clock_.sleepUntil(due, cancel)) break;
      if (!out_.textIn(it, buf, cancel)) break;
    }
  }
  // Let queued decoding finish before the pool's cameras are reused.
  for (std::size_t k = 0; k < pending.size(); ++k)
    if (pending[k].job) pool_.wait(*pending[k].job);
  if (!cancel.cancelled()) {
    positionIdx_ = static_cast<std::int64_t>(index_.size());  // past the end: back play starts at the last
    out_.ended(true, cancel);
  }
}

void Player::playBackward(std::size_t before, double scale, bool keyOnly, Cancel& cancel) {
  // Per visible camera: the decoded pictures kept of its current group, the
  // latest last, and the index where its next earlier group ends. A kept
  // picture stays in the job that decoded it (null: decoding is off), out
  // of the pool's stock until it has been shown or dropped.
  struct Decoded {
    std::size_t idx;
    std::shared_ptr<DecodeJob> job;
    std::size_t bytes() const { return job && !job->picture.empty() ? job->picture.bytes() : 0; }
  };
  struct Cam {
    std::vector<Decoded> stack;
    std::size_t bound;  // pictures of this camera below `bound` are not yet taken
    bool exhausted = false;
  };
  std::array<Cam, 32> cams;
  for (auto& c : cams) c.bound = before;
  const bool decoding = decode.load();
  std::uint64_t held = 0;  // picture bytes in every stack
  auto noteHeld = [&] {
    std::uint64_t peak = stats.heldPeakBytes.load();
    while (held > peak && !stats.heldPeakBytes.compare_exchange_weak(peak, held)) {
    }
  };

  // Fills every empty camera with its previous group. The cameras' groups
  // decode together (the pool runs cameras in parallel), at most `window`
  // pictures ahead of the one being kept or dropped. A camera's plan and
  // the queue of pictures in flight are kept from group to group, so that
  // going on to the next group allocates nothing.
  struct Plan {
    std::vector<std::size_t> items;  // the group's pictures, in order
    std::size_t submitted = 0;
    bool readFailed = false;
    std::size_t stride = 0;  // keep every stride-th picture counted from the last; 0: not known yet
  };
  std::array<Plan, 32> plans;
  std::vector<int> planned;  // the cameras being filled, in order
  planned.reserve(32);
  struct InFlight {
    int cam;
    std::size_t pos;
    std::shared_ptr<DecodeJob> job;
  };
  Ring<InFlight> inFlight;
  auto refill = [&] {
    planned.clear();
    int holding = 0;  // cameras whose pictures share the budget
    for (int c = 0; c < 32; ++c) {
      Cam& cam = cams[c];
      if (!isVisible(c) || cam.exhausted) continue;
      ++holding;
      if (!cam.stack.empty()) continue;
      // The camera's last picture below the bound, and its key picture.
      std::size_t last = SIZE_MAX;
      for (std::size_t i = cam.bound; i-- > 0;)
        if (index_[i].camera == c && isPicture(index_[i].kind) && (!keyOnly || index_[i].kind == ItemKind::KeyPicture)) {
          last = i;
          break;
        }
      if (last == SIZE_MAX) {
        cam.exhausted = true;
        --holding;
        continue;
      }
      const std::size_t key = keyOnly ? last : keyBefore(last);
      if (key == SIZE_MAX) {  // no key picture to start from
        cam.exhausted = true;
        --holding;
        continue;
      }
      cam.bound = key;
      Plan& plan = plans[c];
      plan.items.clear();
      plan.submitted = 0;
      plan.readFailed = false;
      plan.stride = 0;
      for (std::size_t i = key; i <= last; ++i) {
        const IndexItem& it = index_[i];
        if (it.camera != c || !isPicture(it.kind)) continue;
        if (keyOnly && it.kind != ItemKind::KeyPicture) continue;
        plan.items.push_back(i);
      }
      if (!decoding) {
        for (std::size_t i : plan.items) cam.stack.push_back({i, nullptr});
        continue;
      }
      planned.push_back(c);
    }
    if (planned.empty()) return;
    const std::size_t share = backwardBudgetBytes.load() / static_cast<std::size_t>(std::max(holding, 1));
    const std::size_t window = kWindowPerThread * pool_.threads() + 2;
    auto submitMore = [&] {
      // One picture of each camera in turn, so every decoder thread has work.
      bool added = true;
      while (added && inFlight.size() < window) {
        added = false;
        for (std::size_t k = 0; k < planned.size() && inFlight.size() < window; ++k) {
          const int c = planned[k];
          Plan& pl = plans[c];
          if (pl.readFailed || pl.submitted >= pl.items.size()) continue;
          auto job = pool_.job(c);
          job->reset = pl.submitted == 0;
          if (!readItem(index_[pl.items[pl.submitted]], job->payload)) {
            pl.readFailed = true;  // later pictures cannot decode
            continue;
          }
          pool_.submit(job, true);
          inFlight.push_back({c, pl.submitted++, std::move(job)});
          added = true;
        }
      }
    };
    submitMore();
    while (!inFlight.empty()) {
      InFlight f = inFlight.take_front();
      pool_.wait(*f.job);
      if (!cancel.cancelled()) submitMore();
      Plan& pl = plans[f.cam];
      if (f.job->result == H264Decoder::Result::Error) {
        ++stats.damaged;
        continue;
      }
      if (f.job->result != H264Decoder::Result::Picture) continue;
      if (pl.stride == 0) {
        const std::size_t bytes = std::max<std::size_t>(f.job->picture.bytes(), 1);
        const std::size_t fits = std::max<std::size_t>(share / bytes, 1);
        pl.stride = (pl.items.size() + fits - 1) / fits;
      }
      const std::size_t fromLast = pl.items.size() - 1 - f.pos;
      if (fromLast % pl.stride != 0) {
        ++stats.skippedMemory;
        continue;
      }
      Decoded kept{pl.items[f.pos], std::move(f.job)};
      held += kept.bytes();
      noteHeld();
      cams[f.cam].stack.push_back(std::move(kept));
    }
  };

  double curScale = scale < 0 ? fastScale() : scale;
  std::int64_t anchorWall = clock_.nowMs();
  std::int64_t anchorRec = before < index_.size() ? index_[before].timeMs
                                                  : (index_.empty() ? 0 : index_.back().timeMs);
  std::array<int, 32> skipCount{};
  while (!cancel.cancelled()) {
    refill();
    if (cancel.cancelled()) break;
    int best = -1;
    for (int c = 0; c < 32; ++c)
      if (!cams[c].stack.empty() && (best < 0 || cams[c].stack.back().idx > cams[best].stack.back().idx)) best = c;
    if (best < 0) break;
    Decoded d = std::move(cams[best].stack.back());
    cams[best].stack.pop_back();
    held -= d.bytes();
    const IndexItem& it = index_[d.idx];
    if (!settleBefore(it, cancel)) break;
    if (!isVisible(best)) continue;
    if (skipCount[best]++ % (std::clamp(skip.load(), 0, 10) + 1) != 0) continue;
    if (scale < 0) {
      const double s = fastScale();
      if (s != curScale) {
        curScale = s;
        anchorWall = clock_.nowMs();
        anchorRec = it.timeMs;
      }
    }
    const std::int64_t due = anchorWall + static_cast<std::int64_t>((anchorRec - it.timeMs) * curScale);
    if (curScale > 0 && clock_.nowMs() > due + kLateMs) {
      ++stats.skippedLate;
      continue;
    }
    if (curScale > 0 && !clock_.sleepUntil(due, cancel)) break;
    if (!handOver(d.idx, heldOf(d.job), 4, cancel)) break;  // backward step form
  }
  if (!cancel.cancelled()) {
    positionIdx_ = -1;
    out_.ended(true, cancel);
  }
}

}  // namespace vistrel::searchcore::engine
