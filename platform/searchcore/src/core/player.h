// The play-mode machine: one run per request, on one thread kept for the
// player's life. A request replaces the running one without waiting for it: the running
// one's cancel flag is raised and the new one starts on the same thread as
// soon as the old one returns. stop() raises the flag and waits.
//
// Modes (the recorder's play-mode numbers):
//   3 play: forward from the current position at the recorded pace.
//   4 fast forward / 0 rewind: forward / backward, the recorded gaps scaled
//     by frameDelay / 4000 (1000 = 4x, 500 = 8x, 250 = 16x, 0 = as fast as
//     the main window takes pictures). Without play-all-frames only key
//     pictures are shown.
//   1 back: backward at the recorded pace.
//   2 stop: ends the run; nothing is posted.
//   5 first / 9 last: the first / last picture of each visible camera of the
//     loaded span, then the run stops; the first is the camera's first key
//     picture, the first that decodes.
//   8 next / 6 previous: one picture after / before the current position
//     (delivered with step form 3 / 4).
//   10, 11 (time + 59 s), 12, 14: play forward from a time.
//   17: play forward from a time and the millisecond in the low 11 bits of
//     the argument (below 1000).
//   22: play forward from a transaction: the argument (s << 11) + c picks
//     the s-th (from 0) transaction of the second with frame value c (its
//     millisecond, a multiple of 4); without one, from the time.
//   20 / 18: text-in search: the first transaction of a visible camera at
//     or after a time / the one after the last delivered; textInEnded()
//     when there is none. The search walks the transactions given with
//     load() (a whole recording, as a recorder searches: every day of it),
//     or the loaded span's when none are given; a 22 moves its position to
//     the transaction it chose.
// In query mode (queryMode) the play-from modes 12 and 17 deliver the one
// first picture instead of playing on, and 22 the chosen transaction's
// first picture of its camera and then the transaction; 8 and 6 step as
// always. A step keeps its camera's decoder where the last step left it,
// so stepping through a camera decodes each picture once.
// Backward play decodes each group of pictures from its key picture and
// delivers the decoded pictures last first. The pictures held for that are
// bounded by backwardBudgetBytes, shared by the visible cameras: when a
// camera's group does not fit its share (a long group, large pictures), an
// evenly spread part of it is kept, always with the group's last picture,
// and the rest is passed over (counted as skippedMemory). Decoding runs at
// most a few pictures ahead of what is kept.
//
// A request whose store can no longer be read (ItemStore::lastReadLost)
// ends through PlayOutput::aborted; a request that the program replaces or
// stops ends silently.
//
// Pacing: a picture is due at start + (recorded time - start time) x scale.
// A picture already more than kLateMs past due when it comes up is skipped
// (counted): a main window slower than the recording sees fewer pictures,
// never a growing queue. Audio is never skipped. setSkip(n) shows one of
// every n + 1 pictures of each camera.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "decoder_pool.h"
#include "frames.h"
#include "play_clock.h"
#include "ring.h"

namespace vistrel::searchcore::engine {

// Where runs hand their results. Each call returns once the main window
// can take what it announced (or `cancel` is raised: false); by default
// once the main window has consumed it.
class PlayOutput {
 public:
  virtual ~PlayOutput() = default;
  // `picture` is empty when decoding is off. stepForm: 0 a single picture,
  // 3 forward (steps and moving play), 4 backward.
  virtual bool picture(const IndexItem& item, const YuvPicture& picture, int stepForm, Cancel& cancel) = 0;
  // The player hands its pictures over through this one, with their owner
  // (null when decoding is off): an output that shows a picture after it
  // returned keeps the owner until then, and the decoder's buffer stays out
  // of the pool's stock meanwhile. `handedOver` says whether the main window
  // gets the picture: false when the run was cancelled before it went out,
  // which leaves the play position on the last picture handed over.
  virtual bool heldPicture(const IndexItem& item, std::shared_ptr<const YuvPicture> picture, int stepForm,
                           Cancel& cancel, bool& handedOver) {
    static const YuvPicture none;
    handedOver = true;
    return this->picture(item, picture ? *picture : none, stepForm, cancel);
  }
  // Returns once the main window has consumed everything handed over (false
  // when `cancel` is raised). Play settles before each item of another
  // recorded time than the last one handed over: the pictures of one moment
  // (one per camera) go over together, and a setting the main window writes
  // while it shows them holds from the next moment on.
  virtual bool settle(Cancel& cancel) { return !cancel.cancelled(); }
  // Whether a picture without its payload (decoding off) can go over now
  // from the thread that asks, without waiting for the main window: a
  // query's next step is then served on that thread (Player::request).
  virtual bool handsOverAtOnce() { return false; }
  // PCM of one audio block; newRun for the first block of a run.
  virtual bool audio(const IndexItem& item, const std::int16_t* pcm, std::size_t samples, bool newRun,
                     Cancel& cancel) = 0;
  virtual bool textIn(const IndexItem& item, const std::vector<std::uint8_t>& block, Cancel& cancel) = 0;
  // A text-in search step (modes 18, 20) found no further transaction.
  virtual void textInEnded(Cancel& cancel) { (void)cancel; }
  // Whether a text-in payload is a readable block; a search passes over
  // one that is not (counted as damaged).
  virtual bool textInReadable(const std::vector<std::uint8_t>& block) const {
    (void)block;
    return true;
  }
  // End of playback: ranOut true when the data ran out during continuous
  // play, false when a one-picture request found nothing to show.
  virtual void ended(bool ranOut, Cancel& cancel) = 0;
  // The request was cut off because the store can no longer be read; no
  // ended() follows.
  virtual void aborted() = 0;
  // A run's cancel flag was raised from another thread: an output that
  // waits for the main window on its own wakes up to see it.
  virtual void cancelled() {}
};

struct PlayStats {
  std::atomic<std::uint64_t> delivered{0};   // pictures handed over
  std::atomic<std::uint64_t> skippedLate{0};  // pictures passed over because the main window was behind
  std::atomic<std::uint64_t> damaged{0};     // frames that did not read or decode
  std::atomic<std::uint64_t> audioBlocks{0};
  std::atomic<std::uint64_t> skippedMemory{0};  // backward play: pictures of a group beyond the memory budget
  std::atomic<std::uint64_t> heldPeakBytes{0};  // backward play: most picture bytes held at once
  std::atomic<std::uint64_t> aborts{0};         // requests cut off by an unreadable store
};

class Player {
 public:
  static constexpr std::int64_t kLateMs = 100;

  Player(DecoderPool& pool, PlayOutput& out, PlayClock& clock);
  ~Player();  // stops the run

  // The span to play (sorted by time; see sortIndex), in memory or read
  // from the store as the run reaches its items, and the
  // transactions text-in searches walk (sorted the same way, read through
  // the same store; null: those of the span). Stops any run. The search
  // position is kept when the same transactions come again (another span
  // of one recording), and starts over otherwise.
  using Transactions = std::shared_ptr<const std::vector<IndexItem>>;
  void load(ItemIndex index, std::shared_ptr<ItemStore> store, Transactions transactions = nullptr);
  // Starts a request (stops the running one first).
  void request(int mode, std::int64_t timeMs, int arg);
  void stop();  // ends the run and waits for its thread
  // Ends the running and the queued request without waiting: from its
  // return on, neither posts another notice (their ends included).
  void supersedeRuns();

  int mode() const { return mode_.load(); }
  bool playing() const;  // continuous play in progress
  std::int64_t positionMs() const { return positionMs_.load(); }

  // Settings read live by the running request.
  // ms, 0..2047, written by the UI while the run reads it; null reads as 1000.
  const std::atomic<std::int32_t>* frameDelay = nullptr;
  std::atomic<int> skip{0};
  std::atomic<bool> playAllFrames{false};
  std::atomic<bool> decode{true};
  std::atomic<bool> audioOn{false};
  std::atomic<bool> queryMode{false};
  // Picture bytes backward play may hold for all cameras together (at least
  // one picture per camera is always held).
  std::atomic<std::size_t> backwardBudgetBytes{kDefaultBackwardBudget};
  static constexpr std::size_t kDefaultBackwardBudget = 128u << 20;
  // The cameras shown: continuous play reads them live, a single request
  // as they stood when it was asked for.
  std::array<std::atomic<bool>, 32> visible{};
  PlayStats stats;

  // Pure helpers shared with the loader.
  // Orders items by time (stable) and drops those of no camera 0-31;
  // returns how many were dropped.
  static std::size_t sortIndex(std::vector<IndexItem>& items);

 private:
  struct Run;
  void runMain(int mode, std::int64_t timeMs, int arg, Cancel& cancel);
  void runMode(int mode, std::int64_t timeMs, int arg, Cancel& cancel);
  void playForward(std::size_t from, double scale, bool keyOnly, Cancel& cancel, bool paced);
  void playBackward(std::size_t before, double scale, bool keyOnly, Cancel& cancel);
  bool deliverOne(std::size_t target, int stepForm, Cancel& cancel);
  // The first picture of a shown camera after index position `pos`
  // (SIZE_MAX: none).
  std::size_t nextPicture(std::int64_t pos) const;
  // A query's next picture with decoding off, served on the asking thread
  // while the worker is idle: the picture's notice goes out without a
  // wake of the worker and a wait for the main window, which a search
  // would otherwise pay for every picture it tests. Every kStepsHere-th
  // step, and the step that finds none, is the worker's, so the main
  // window's queue runs empty now and then (its painting and timers wait
  // for that). False when the worker is to serve the request (under
  // runMutex_).
  bool stepHere(int mode);
  static constexpr int kStepsHere = 32;
  int stepsHere_ = 0;  // steps served here in a row (under runMutex_)
  // Hands picture `idx` over; the position is the last picture the main
  // window got. It moves before the hand-over (a handler may ask for the
  // next step while the run still waits) and back when the picture did not
  // go out.
  bool handOver(std::size_t idx, std::shared_ptr<const YuvPicture> picture, int stepForm, Cancel& cancel);
  // Text-in search and transaction choice.
  void textInStep(std::size_t from, Cancel& cancel);
  std::size_t transactionAt(std::int64_t timeMs, int arg) const;  // SIZE_MAX: none
  // Delivers a transaction; `position` is where a later 18 goes on from
  // in textList().
  bool deliverText(const IndexItem& item, std::int64_t position, Cancel& cancel);
  // What text-in searches walk, and where in it a span's item stands (the
  // last one before it when it is not there).
  const ItemIndex& textList() const { return transactions_ ? transactionIndex_ : index_; }
  std::int64_t textPositionOf(std::size_t spanIdx) const;
  std::size_t textAt(std::int64_t timeMs) const;  // first transaction at or after
  std::size_t keyBefore(std::size_t idx) const;  // key picture of idx's camera at or before idx
  bool readItem(const IndexItem& item, std::vector<std::uint8_t>& out);
  // Play's items: before the first of another recorded time than the last
  // one's, the main window takes what was handed over (PlayOutput::settle).
  bool settleBefore(const IndexItem& item, Cancel& cancel);
  std::int64_t momentMs_ = INT64_MIN;  // the recorded time of the last moment settled (the run's thread)
  // Continuous play reads the cameras shown live; a single request (a step,
  // a first or last picture, a query's picture, a text-in search) looks with
  // the cameras shown when it was asked for, so the main window telling the
  // core its cameras anew meanwhile (all off, then the shown ones on) cannot
  // make it pass over a shown camera's pictures.
  bool isVisible(int camera) const {
    return camera >= 0 && camera < 32 && (runShown_ ? (*runShown_)[camera] : visible[camera].load());
  }
  double fastScale() const;
  std::size_t indexAt(std::int64_t timeMs) const;  // first item at or after

  DecoderPool& pool_;
  PlayOutput& out_;
  PlayClock& clock_;
  ItemIndex index_;
  std::shared_ptr<ItemStore> store_;
  Transactions transactions_;
  ItemIndex transactionIndex_;  // transactions_ as an index
  std::mutex runMutex_;  // serialises request/stop
  // One request's state, owned jointly by the player and the thread that
  // runs it: a request that replaces a running one raises the old one's
  // flag and queues itself without waiting, and the old run, still holding
  // its flag, ends on its own before the new one starts.
  struct RunState {
    Cancel cancel;
    std::uint64_t generation = 0;
    std::atomic<bool> lost{false};  // the store became unreadable under the run
    bool superseded = false;        // replaced or stopped: ends silently (under abortMutex_)
  };
  // Requests run one at a time on one thread kept for the player's life
  // (a query asks for one picture at a time, and starting a thread per
  // request would cost more than the picture).
  struct Job {
    int mode = 2;
    std::int64_t timeMs = 0;
    int arg = 0;
    std::shared_ptr<RunState> run;
    // A single request's cameras, as they were shown when it was asked for.
    std::optional<std::array<bool, 32>> shown;
  };
  const std::array<bool, 32>* runShown_ = nullptr;  // the running single request's cameras (its thread)
  void workerMain();
  // Raises the running and the queued request's flags and drops the queued
  // one (under runMutex_).
  void supersede();
  void waitIdle();
  std::thread worker_;
  std::mutex jobMutex_;
  std::condition_variable jobCv_;
  bool hasJob_ = false, running_ = false, quit_ = false;  // under jobMutex_
  Job job_;                                // the queued request (under jobMutex_)
  std::shared_ptr<RunState> current_;      // the running request (under jobMutex_)
  std::uint64_t generation_ = 0;           // of the latest request (under jobMutex_)
  RunState* active_ = nullptr;             // the running request, for its own thread
  std::mutex abortMutex_;
  std::atomic<int> mode_{2};
  std::atomic<bool> continuous_{false};
  std::atomic<std::int64_t> positionMs_{0};
  std::atomic<std::int64_t> positionIdx_{-1};
  std::atomic<std::int64_t> textPositionIdx_{-1};  // last transaction a text-in search delivered
  // Per camera: the index of the last picture a step fed to the camera's
  // decoder, -1 when its decoder state is unknown (another run used it).
  std::array<std::int64_t, 32> stepDecoded_ = [] {
    std::array<std::int64_t, 32> a{};
    a.fill(-1);
    return a;
  }();
  // Query steps decode ahead: while the main window tests a picture, the
  // pictures the next forward steps will ask for are decoding. Each entry
  // continues its camera's decoder from the one before it (or from the
  // camera's last step); a step that asks for another picture, or any other
  // request, waits for them and goes on from where the decoders stand.
  static constexpr std::size_t kAheadPictures = 4;
  struct Ahead {
    std::size_t idx;
    std::shared_ptr<DecodeJob> job;
  };
  Ring<Ahead> ahead_;
  bool aheadWanted_ = false;  // the running request steps forward in a query
  void decodeAhead(std::size_t after);
  void dropAhead();
};

}  // namespace vistrel::searchcore::engine
