/*
 * Builds a part of a clip copy from a recording store into a work file that the caller then sends
 * block by block. StoreClipBuilder::Build lets PartRun go over the store twice: Measure finds what
 * fits the size limit, and Write repeats the pass into a file made at that size, so Measure has to
 * come first and leaves its range end and sizes for Write. Within a pass, a stream's answer
 * becomes pending, WriteItem has Merge choose what comes next, and the outcome is one further
 * request or the end of the pass. The finished file belongs to a WorkFile, which deletes it when
 * it is let go.
 */
#include "store_clips.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "ClipBuilder.h"
#include "ClipFile.h"
#include "date_time.h"
#include "orno/bank_pool.h"
#include "orno/file_pool.h"
#include "orno/date_time.h"
#include "orno/share_one_file.h"
#include "searchcore/ISearchCore.h"
#include "searchcore/Transaction.h"
#include "searchcore/store/clip_items.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/process.h"

namespace net = searchcore::net;
namespace st = searchcore::store;

namespace {

// A tick is 4 ms, so an item with ticks 25 lies 100 ms into its second.
std::int32_t ItemMs(const IInxData& item) { return 4 * static_cast<std::int32_t>(item.ticks); }

// The key is made from the local calendar fields of the second, with its first and last parts 0.
Orno::RecordKey SecondKey(std::int32_t time) {
  const clipbuild::Fields f = clipbuild::LocalFields(time);
  return Orno::RecordKey(0, Orno::packDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 0);
}

// One part of a clip copy: the two passes over the store, stream by
// stream, with each answer handled as the program handles the core's
// notice of it. Every handler asks for exactly one next item, so the passes
// run as a loop over one pending request.
class PartRun {
 public:
  // kRunning holds only while Run loops: a pass that stops without another outcome is turned into
  // kFailed. kCut is a success too, with more parts to follow.
  enum class Outcome { kRunning, kEnded, kNothing, kNoRoom, kCut, kFailed };

  // Bit c of the job's mask selects camera c: a mask of 5 shows cameras 0 and 2. The range is kept
  // as whole seconds, both ends included.
  PartRun(std::shared_ptr<const st::BankStore> store, const net::ClipJob& job, std::uint64_t limit)
      : items_(std::move(store)), job_(job), limit_(limit) {
    for (int c = 0; c < 32; ++c) shown_[c] = (job.cameraMask >> c) & 1u;
    tBegin_ = static_cast<std::int32_t>(PackedTime(job.begin).ToTime());
    tEnd_ = static_cast<std::int32_t>(PackedTime(job.end).ToTime());
    disk_ = std::make_unique<Orno::FjordDisk>(new Orno::PFileManagerShareOneFile);
  }
  // Write can return early with the clip still open, and a measuring that fails does not close it
  // either; the closing for these is done here.
  ~PartRun() { clipbuild::CloseClip(writer_, set_, storage_, disk_.get()); }

  // The measuring pass; kEnded when the file's size is known (total()),
  // kCut when the part ends before the second cutAt(), where the next part
  // begins.
  Outcome Measure(std::uint32_t playerSize) {
    playerSize_ = playerSize;
    std::uint32_t frames = 0;
    std::int32_t first = 0;
    BankSpace(&frames, &first);
    // BankSpace counts pictures alone, so a range that holds only audio or text gives kNothing.
    if (frames == 0) return Outcome::kNothing;
    // The clip's header: the range asked for, the cameras and their titles.
    Orno::ClipHeader& header = storage_.clipHeader;
    header.clear();
    // Has to come before tBegin_ is moved to the first item further down, or the header would show
    // that second instead.
    header.range.set(SecondKey(tBegin_), SecondKey(tEnd_));
    std::uint32_t mask = 0;
    for (int c = 0; c < 32; ++c) {
      if (!shown_[c]) continue;
      mask |= 1u << c;
      const std::string& title = items_.Title(c);
      std::memcpy(header.titles[c], title.data(), std::min<std::size_t>(title.size(), 31));
    }
    header.cameraMask = mask;
    if (!clipbuild::BeginMeasuring(writer_, header, measured_, playerSize_, limit_)) return Outcome::kFailed;
    measuring_ = true;
    // Kept apart from tBegin_, which WriteItem may lower during the pass: Write has to seek its
    // first picture from the same second as this pass.
    firstTime_ = first;
    ResetPass();
    textInLastId_ = 0;
    textInLastSeq_ = -1;
    textInLastCamera_ = -1;
    tBegin_ = first;
    Run({Stream::kVideo, true, first});
    if (outcome_ == Outcome::kEnded || outcome_ == Outcome::kCut) {
      // Pictures were counted in the range, yet none may have been taken, as when no chosen camera
      // has a key picture before the end.
      if (videoFrames_ == 0) return Outcome::kNothing;
      // The last transaction is still held back at this point and must be counted before the sizes
      // are closed.
      WriteEventData();
      total_ = clipbuild::EndMeasuring(writer_, measured_, written_, playerSize_);
      measuring_ = false;
    }
    return outcome_;
  }
  std::uint64_t total() const { return total_; }
  const Orno::ClipCopyFileSizes& measuredSizes() const { return measured_; }
  std::int32_t cutAt() const { return cutAt_; }

  // The writing pass into `file`, made at the measured size; the player's
  // bytes go at its head.
  bool Write(const std::string& file, const std::string& player,
             const std::array<std::uint8_t, net::kPasswordDigestBytes>& digest) {
    // Needs a Measure that returned kEnded or kCut. After a cut, tEnd_ is already the second
    // before the next part, so this pass stops there by itself.
    const bool passwordSet = digest != net::PasswordDigest("");
    storage_.password.set = passwordSet ? 1 : 0;
    std::memcpy(storage_.password.digest, digest.data(), sizeof storage_.password.digest);
    const Orno::PackedDateTime now = Orno::packTime(static_cast<std::int32_t>(std::time(nullptr)));
    storage_.clipHeader.creationKey = Orno::RecordKey(0, now, 0);
    char user[Orno::ClipHeader::userIdSize] = "No_Login";
    std::memcpy(storage_.clipHeader.userId, user, sizeof user);
    if (!clipbuild::CreateClipStorage(*disk_, storage_, set_, writer_, file.c_str(), measured_, 110)) return false;
    writing_ = true;
    ResetPass();
    // Measuring leaves items pending and streams ended, and ResetPass does not touch these; left
    // as they are, an old item would be merged ahead of the first new one.
    framePending_ = audioPending_ = textInPending_ = false;
    audioEnded_ = textInEnded_ = false;
    frame_ = audio_ = nullptr;
    textInLastId_ = 0;
    textInLastSeq_ = -1;
    textInLastCamera_ = -1;
    outcome_ = Outcome::kRunning;
    Run({Stream::kVideo, true, firstTime_});
    if (outcome_ != Outcome::kEnded) return false;
    WriteEventData();
    // The player program goes in last: it closes the clip (see clip_open).
    const bool flushed = writer_.flush();
    const bool playerOk = clipbuild::CopyPlayer(storage_, player.c_str());
    // Reached whatever the flush and the player's copy returned, so the clip is closed before a
    // failure is reported.
    clipbuild::CloseClip(writer_, set_, storage_, disk_.get());
    writing_ = false;
    return playerOk && flushed;
  }

 private:
  using Stream = clipbuild::Stream;
  struct Request {
    Stream stream;
    bool seek;
    std::int32_t time;
  };

  // Adds to *frames, so the caller starts it at 0, and leaves *first alone when nothing matches.
  // The first second may be that of an audio or text item: with audio at 100 and the first picture
  // at 102, *first is 100.
  void BankSpace(std::uint32_t* frames, std::int32_t* first) const {
    const auto& all = items_.store().frames();
    bool any = false;
    for (std::size_t i = items_.store().Seek(tBegin_); i < all.size() && all[i].time <= tEnd_; ++i) {
      const IInxData& r = all[i];
      const int c = r.GetCamID();
      if (c < 0 || c >= 32 || !shown_[c]) continue;
      const std::uint8_t k = r.Kind();
      if (IsPictureKind(k))
        ++*frames;
      else if (k != kFrameKindAudio && k != kFrameKindText)
        continue;
      if (!any) *first = r.time;
      any = true;
    }
  }

  // Both passes start from this state. The writing pass must produce what was measured, so a new
  // flag that steers a pass has to be reset here or in Write.
  void ResetPass() {
    for (bool& seen : keyFrameSeen_) seen = false;
    converter_.ResetPass();
    audioRequestPending_ = textInRequestPending_ = true;
    audioSeen_ = audioRetried_ = false;
    startPlayback_ = true;
    videoFrames_ = 0;
  }

  // Serves requests until the pass ends; the bound only stops a run that a
  // fault would keep going.
  void Run(Request first) {
    outcome_ = Outcome::kRunning;
    next_ = first;
    hasNext_ = true;
    // A store of 100 records allows 16 * 100 + 1000 = 2600 steps; going beyond that ends the pass
    // as kFailed.
    const std::size_t bound = 16 * items_.store().frames().size() + 1000;
    for (std::size_t steps = 0; hasNext_ && outcome_ == Outcome::kRunning; ++steps) {
      if (steps > bound) {
        outcome_ = Outcome::kFailed;
        return;
      }
      hasNext_ = false;
      // A copy, because the handler called below overwrites next_ when it asks for its next item.
      const Request r = next_;
      switch (r.stream) {
        case Stream::kVideo: OnVideo(items_.NextPicture(shown_, r.seek, r.time)); break;
        case Stream::kAudio: OnAudio(items_.NextAudio(shown_, r.seek, r.time)); break;
        case Stream::kTextIn: OnTextIn(items_.NextTextIn(shown_, r.seek, r.time)); break;
      }
    }
    // Reached when a handler neither asked for an item nor set an outcome.
    if (outcome_ == Outcome::kRunning) outcome_ = Outcome::kFailed;
  }
  void Ask(Stream s, bool seek = false, std::int32_t time = 0) {
    next_ = {s, seek, time};
    hasNext_ = true;
  }

  void OnVideo(IInxData* frame) {
    if (!frame) {
      // The first empty answer of a pass is met with one more request; the second one ends the
      // pass.
      if (startPlayback_) {
        startPlayback_ = false;
        Ask(Stream::kVideo);
        return;
      }
      outcome_ = Outcome::kEnded;
      return;
    }
    lastVideo_ = frame;
    const int camera = frame->GetCamID();
    if (camera < 0 || camera >= 32) {
      Ask(Stream::kVideo);
      return;
    }
    // Pictures ahead of a camera's first key picture are left out, since they build on pictures
    // the clip would not have. Their time still goes to itemTime_ and itemMs_, which
    // TextInUnusable compares with.
    if (!keyFrameSeen_[camera]) {
      if (IsKeyPictureKind(frame->Kind())) {
        keyFrameSeen_[camera] = true;
      } else {
        itemTime_ = frame->time;
        itemMs_ = ItemMs(*frame);
        Ask(Stream::kVideo);
        return;
      }
    }
    // A picture past the end stops the whole pass at once: audio still pending is not merged any
    // more, and the transaction held back is left to WriteEventData.
    if (frame->time > tEnd_) {
      outcome_ = Outcome::kEnded;
      return;
    }
    frame_ = frame;
    framePending_ = true;
    itemTime_ = frame->time;
    itemMs_ = ItemMs(*frame);
    WriteItem(frame->time);
  }

  void OnAudio(IInxData* block) {
    if (!block) {
      // Until a block in range has been seen, one empty answer is allowed and asked again. After
      // that, an empty answer ends the audio, and the merge goes on with the other streams.
      if (audioSeen_ || audioRetried_) {
        audioEnded_ = true;
        WriteItem(tBegin_);
        return;
      }
      audioPending_ = false;
      audioRetried_ = true;
      Ask(Stream::kAudio);
      return;
    }
    // One block with a camera other than 0 switches audio to per-camera handling for the rest of
    // this PartRun; the flag is not cleared between the passes.
    if (block->GetCamID() != 0) audioTagged_ = true;
    if (block->time > tEnd_) {
      audioEnded_ = true;
      WriteItem(tBegin_);
      return;
    }
    audio_ = block;
    if (block->time < tBegin_) {
      audioPending_ = false;
    } else {
      // The shift is made in the item itself and after both range checks, which therefore see the
      // recorded time while the merge sees the shifted one.
      block->time -= clipbuild::AudioArrivalShift(audioTagged_, false);
      audioSeen_ = true;
      audioPending_ = true;
    }
    WriteItem(tBegin_);
  }

  bool TextInUnusable() const {
    // Three things rule a transaction out: its second stamp lies before the range, the stamp lies
    // before the last item's time, or it was already handed to WriteTransaction (textInTaken_ is
    // 0).
    return transaction_.m_secondStamp.seconds < tBegin_ ||
           clipbuild::StampBeforeLast(transaction_.m_secondStamp.seconds, transaction_.m_secondStamp.ms, itemTime_,
                                      itemMs_) ||
           textInTaken_ == 0;
  }

  // 1: a new transaction taken; 2: one already taken, seen by another
  // camera; 0: nothing new.
  int TakeTextIn(int camera) {
    const std::vector<std::uint8_t>& block = items_.TextBytes();
    searchcore::TextInBlock view;
    view.bytes = block.data();
    view.size = static_cast<DWORD>(block.size());
    if (!view.valid()) return 0;
    const TransactionHeader header = view.header();
    // The same time with a lower key means the transaction is known. With time 5000 and key 7
    // taken from camera 2, a record of time 5000 and key 6 from camera 3 only adds bit 3 to the
    // mask and returns 2; from camera 2 again it returns 0.
    if (header.time == textInLastId_ && header.key < textInLastSeq_) {
      if (camera == textInLastCamera_) return 0;
      textInLastCamera_ = camera;
      if (camera >= 0 && camera < 32) textInCameraMask_ |= 1u << camera;
      return 2;
    }
    view.LoadInto(transaction_);
    textInLastId_ = header.time;
    textInLastSeq_ = header.key;
    textInLastCamera_ = camera;
    textInTaken_ = 1;
    textInCamera_ = camera;
    textInRetried_ = false;
    return 1;
  }

  void OnTextIn(IInxData* record) {
    // A job without text ends this stream at its first answer, whatever that answer holds.
    if (!job_.textIn) {
      textInEnded_ = true;
      WriteItem(tBegin_);
      return;
    }
    if (record) {
      const int taken = TakeTextIn(record->GetCamID());
      if (taken == 1) {
        textInPending_ = true;
        if (transaction_.m_firstStamp.seconds > tEnd_) textInEnded_ = true;
        if (TextInUnusable()) textInPending_ = false;
        WriteItem(tBegin_);
      } else if (taken == 0) {
        // One record with nothing new is passed over by asking again. A second one before a new
        // transaction is taken, or one after the pictures have passed the end, ends the stream.
        if ((lastVideo_ && lastVideo_->time > tEnd_) || textInRetried_) {
          textInEnded_ = true;
          WriteItem(tBegin_);
        } else {
          textInRetried_ = true;
          textInPending_ = false;
          Ask(Stream::kTextIn);
        }
      } else {
        textInPending_ = false;
        Ask(Stream::kTextIn);
      }
      return;
    }
    if (!textInEnded_) {
      textInPending_ = true;
      if (TextInUnusable()) textInPending_ = false;
      WriteItem(tBegin_);
      // Set after WriteItem, so that this merge still sees the stream as open and can place a
      // transaction that is waiting.
      textInEnded_ = true;
    } else {
      WriteItem(tBegin_);
    }
  }

  // Shows Merge what is pending in the three streams and carries out its answer: request, skip or
  // write. The time passed in serves only as the place where the first audio or text request of a
  // pass seeks.
  void WriteItem(std::int32_t time) {
    const bool perCamera = audioTagged_;
    clipbuild::MergeInput in;
    in.videoPending = framePending_ && frame_;
    if (in.videoPending) in.video = {frame_->time, static_cast<std::uint32_t>(ItemMs(*frame_))};
    in.withAudio = true;
    in.audioEnded = audioEnded_;
    in.audioPending = audioPending_ && audio_;
    if (in.audioPending) in.audio = {audio_->time, static_cast<std::uint32_t>(ItemMs(*audio_))};
    in.perCameraAudio = perCamera;
    in.withTextIn = job_.textIn;
    in.textInEnded = textInEnded_;
    in.textInPending = textInPending_;
    in.textIn = {transaction_.m_firstStamp.seconds, transaction_.m_firstStamp.ms};
    in.rangeEnd = tEnd_;
    const clipbuild::MergeStep step = clipbuild::Merge(in);
    if (step.clearsAudioFraction && audio_) audio_->ticks = 0;
    if (step.action == clipbuild::MergeAction::kRequest) {
      switch (step.stream) {
        case Stream::kVideo: Ask(Stream::kVideo); break;
        case Stream::kAudio:
          // The first request of a pass seeks; later ones go on without a seek.
          if (Take(audioRequestPending_))
            Ask(Stream::kAudio, true, time + clipbuild::FirstAudioOffset(perCamera, false));
          else
            Ask(Stream::kAudio);
          break;
        case Stream::kTextIn:
          if (Take(textInRequestPending_))
            Ask(Stream::kTextIn, true, time);
          else
            Ask(Stream::kTextIn);
          break;
      }
      return;
    }
    itemTime_ = step.key.seconds;
    if (!step.keepsMilliseconds) itemMs_ = static_cast<std::int32_t>(step.key.ms);
    // An item may lie ahead of the range's start, as shifted audio can: with tBegin_ 1000 and a
    // key at 998, tBegin_ becomes 998. Later range checks use the lower value.
    if (step.key.seconds < tBegin_) tBegin_ = step.key.seconds;
    // Nothing is written and the pass is not ended here; that is left to OnVideo, once it gets a
    // picture past tEnd_ or no more pictures.
    if (step.action == clipbuild::MergeAction::kPastEnd) {
      Ask(Stream::kVideo);
      return;
    }
    if (step.action == clipbuild::MergeAction::kDropAudio) {
      audioPending_ = false;
      Ask(Stream::kAudio);
      return;
    }
    bool written = false;
    switch (step.stream) {
      case Stream::kVideo:
        written = WriteFrame(*frame_, items_.PictureBytes(), false);
        if (written) {
          // Cleared only after a successful write. A refused picture stays in frame_, where
          // Refused reads the second to cut at.
          framePending_ = false;
          Ask(Stream::kVideo);
        }
        break;
      case Stream::kAudio:
        written = WriteFrame(*audio_, items_.AudioBytes(), perCamera);
        if (written) {
          audioPending_ = false;
          Ask(Stream::kAudio);
        }
        break;
      case Stream::kTextIn:
        written = WriteTransaction(textInCamera_);
        if (written) {
          textInTaken_ = 0;
          textInPending_ = false;
          Ask(Stream::kTextIn);
        }
        break;
    }
    if (!written) Refused();
  }

  // A write the sizes refused. Measuring, the part ends before the second
  // of the pending picture and the next part begins there; writing, the
  // part was sized by its measuring and cannot outgrow it.
  void Refused() {
    if (!measuring_) {
      outcome_ = Outcome::kFailed;
      return;
    }
    const std::int32_t v = frame_ ? frame_->time : tEnd_;
    // A cut needs at least one whole second in front of it: with tBegin_ and the pending picture
    // both at 1500, 1499 is before the start and the part cannot be made smaller.
    if (videoFrames_ == 0 || v - 1 < tBegin_) {
      outcome_ = Outcome::kNoRoom;
      return;
    }
    // With the pending picture at 1500 the part now ends at 1499 and the next begins at 1500.
    // Pictures of 1500 that were already measured are left to the next part, so the writing pass
    // needs no more room for pictures than was measured.
    tEnd_ = v - 1;
    cutAt_ = v;
    outcome_ = Outcome::kCut;
  }

  // Gives the flag's value and clears it, so it is true once after each ResetPass.
  static bool Take(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
  }

  // False means the record was refused, and leads to Refused. An item that Convert makes no record
  // of returns true: it is dropped and the pass goes on. With `once`, an audio block is written a
  // single time instead of once for each camera.
  bool WriteFrame(IInxData& frame, const std::vector<std::uint8_t>& payload, bool once) {
    frame.secondWord = 0;
    Orno::FrameRecord record;
    record.clear();
    const std::string& title = items_.Title(frame.GetCamID());
    char recorded[17] = {};
    // At most 16 of the 17 bytes are filled, which keeps the name zero-terminated.
    std::memcpy(recorded, title.data(), std::min<std::size_t>(title.size(), 16));
    if (!converter_.Convert(frame, payload.data(), static_cast<std::uint32_t>(payload.size()), recorded, nullptr,
                            record))
      return true;
    if (!record.key.isValid()) return false;
    if (!once && frame.Kind() == kFrameKindAudio) {
      // A shared channel: the block goes to every chosen camera that has
      // pictures in the clip.
      for (int c = 0; c < 32; ++c) {
        if (!shown_[c] || converter_.CameraFrames(c) < 0) continue;
        record.textCamera = static_cast<std::uint8_t>(c);
        record.key.first = 0;
        // Only the writing pass counts here against the measured sizes; while measuring, a refusal
        // comes from the writer.
        if (writing_ && !clipbuild::CountFrame(written_, measured_, record.storedSize())) return false;
        if (!writer_.writeFrame(record)) return false;
      }
      return true;
    }
    if (writing_ && !clipbuild::CountFrame(written_, measured_, record.storedSize())) return false;
    if (record.kind != 2) ++videoFrames_;
    return writer_.writeFrame(record);
  }

  bool FlushTransaction(bool ownTimes) {
    return clipbuild::WriteTextInRecords(writer_, pendingTransaction_, ownTimes, textInChannel_, textInCameraMask_,
                                         writing_ ? &written_ : nullptr, measured_);
  }

  // Writes the transaction held back before and holds this one in its place, because other cameras
  // may still report it. If T1 comes from camera 2 and then camera 3 reports it, the mask grows
  // from 4 to 12, and T1 is written with 12 when T2 arrives.
  bool WriteTransaction(int camera) {
    const TransactionHeader& pending = pendingTransaction_.header();
    if (pending.present != 0 && pending.time != 0) {
      const bool ok = FlushTransaction(true);
      textInCameraMask_ = 0;
      if (!ok) return false;
    }
    if (camera >= 0 && camera < 32) textInCameraMask_ |= 1u << camera;
    textInChannel_ = camera;
    const TransactionHeader& h = transaction_.header();
    pendingTransaction_.setHeader(&h);
    std::size_t bytes = 0;
    // The size handed on is that of each event's header plus its data; events that are not there
    // add nothing.
    for (int i = 0; i < transaction_.m_nEventCount; ++i) {
      const EventDataHeader* e = transaction_.eventDataHeader(i);
      if (e) bytes += EventDataHeader::kBytes + e->length;
    }
    pendingTransaction_.setTransaction(static_cast<int>(h.present), h.time, h.key, h.word4, h.word5,
                                       transaction_.m_nEventCount, transaction_.events(), bytes);
    return true;
  }

  // The last transaction of a pass has no successor to push it out, so both passes call this after
  // Run.
  void WriteEventData() {
    const TransactionHeader& pending = pendingTransaction_.header();
    if (pending.present == 0 || pending.time == 0) return;
    FlushTransaction(false);
    textInCameraMask_ = 0;
    // Without this the writing pass would begin with the measuring pass's last transaction and
    // write it ahead of its own first one.
    pendingTransaction_.clear();
  }

  st::ClipItems items_;
  net::ClipJob job_;
  std::uint64_t limit_;
  std::uint8_t shown_[32] = {};
  // tBegin_ and tEnd_ move during measuring: the start goes to the first item and may drop
  // further, and a cut pulls the end in. Write works on the moved values.
  std::int32_t tBegin_ = 0, tEnd_ = 0, firstTime_ = 0, cutAt_ = 0;
  std::uint32_t playerSize_ = 0;
  std::uint64_t total_ = 0;
  Outcome outcome_ = Outcome::kRunning;
  Request next_{Stream::kVideo, false, 0};
  bool hasNext_ = false;

  // The writer's side.
  std::unique_ptr<Orno::FjordDisk> disk_;
  Orno::RecordingWriter writer_;
  Orno::ClipCopyStorage storage_;
  Orno::StorageSet set_;
  Orno::ClipCopyFileSizes measured_, written_;
  clipbuild::FrameConverter converter_;
  bool measuring_ = false, writing_ = false;
  bool keyFrameSeen_[32] = {};
  bool audioRequestPending_ = true, textInRequestPending_ = true;
  bool audioSeen_ = false, audioRetried_ = false, startPlayback_ = true;
  std::uint32_t videoFrames_ = 0;
  Transaction pendingTransaction_;
  // The cameras that reported the transaction held in pendingTransaction_, not the one in
  // transaction_.
  std::uint32_t textInCameraMask_ = 0;
  int textInChannel_ = 0;

  // The streams' side.
  IInxData* frame_ = nullptr;
  // Like frame_ and lastVideo_, it points to an item got from items_ and is not freed here.
  IInxData* audio_ = nullptr;
  const IInxData* lastVideo_ = nullptr;
  bool framePending_ = false, audioPending_ = false, textInPending_ = false;
  bool audioEnded_ = false, textInEnded_ = false, textInRetried_ = false;
  bool audioTagged_ = false;
  std::int32_t itemTime_ = 0, itemMs_ = -1;
  Transaction transaction_;
  // textInTaken_ is 1 from the taking of a transaction until WriteTransaction has accepted it,
  // which keeps it from being merged twice.
  int textInTaken_ = 0, textInCamera_ = 0;
  LONG textInLastId_ = 0, textInLastSeq_ = -1;
  int textInLastCamera_ = -1;
};

// A file that cannot be opened gives 0, the same as an empty one.
std::uint32_t FileSize(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  const DWORD size = ::GetFileSize(file, nullptr);
  ::CloseHandle(file);
  return size;
}

// Makes `name` at `size` bytes of zeros; false when it cannot.
bool MakeFile(const std::string& name, std::uint64_t size) {
  HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static const BYTE zeros[65536] = {};
  bool ok = true;
  // Writes whole blocks of 65536 bytes, so a size of 100000 would give a file of 131072 and
  // WorkFile::Open would turn it down. The caller passes a multiple of the block.
  for (std::uint64_t written = 0; ok && written < size; written += sizeof zeros) {
    DWORD done = 0;
    ok = ::WriteFile(file, zeros, sizeof zeros, &done, nullptr) && done == sizeof zeros;
  }
  ::CloseHandle(file);
  return ok;
}

// A built part kept in its work file, read a block at a time as it is
// sent; the file goes when the part is let go.
class WorkFile : public net::ClipPartFile {
 public:
  // Takes over both the open handle and the file's name: the destructor closes the one and deletes
  // the other.
  WorkFile(std::string name, HANDLE file, std::uint64_t size) : name_(std::move(name)), file_(file), size_(size) {}
  ~WorkFile() override {
    ::CloseHandle(file_);
    ::DeleteFileA(name_.c_str());
  }
  // Opens `name` for the part's transfer; null (the file removed) when it
  // cannot, or it is not `size` bytes.
  static std::shared_ptr<WorkFile> Open(const std::string& name, std::uint64_t size) {
    HANDLE file = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      ::DeleteFileA(name.c_str());
      return nullptr;
    }
    // Made before the size check, so that a file of the wrong size is closed and deleted by the
    // destructor on the way out.
    auto part = std::make_shared<WorkFile>(name, file, size);
    DWORD high = 0;
    const DWORD low = ::GetFileSize(file, &high);
    if ((std::uint64_t{high} << 32 | low) != size) return nullptr;
    return part;
  }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::uint8_t* out, std::size_t n) override {
    return Transfer(offset, n, [&](OVERLAPPED* at, DWORD* done) {
      return ::ReadFile(file_, out, static_cast<DWORD>(n), done, at);
    });
  }
  bool write(std::uint64_t offset, const std::uint8_t* bytes, std::size_t n) override {
    return Transfer(offset, n, [&](OVERLAPPED* at, DWORD* done) {
      return ::WriteFile(file_, bytes, static_cast<DWORD>(n), done, at);
    });
  }

 private:
  // Does one read or write at an offset. A short transfer counts as a failure, as does a range
  // that reaches past the part's end.
  template <class Call>
  bool Transfer(std::uint64_t offset, std::size_t n, Call call) {
    // Subtracting keeps the check from overflowing, as offset + n could. For a size of 65536 and
    // an offset of 65000, 536 bytes are left and a request for 600 fails. The last test keeps n
    // within the DWORD it is cast to.
    if (offset > size_ || size_ - offset < n || n > 0xFFFFFFFFu) return false;
    // The handle is not opened for overlapped use, so the call blocks and the structure only
    // carries the position: offset 0x100000010 becomes OffsetHigh 1 and Offset 0x10.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    return call(&at, &done) && done == n;
  }

  std::string name_;
  HANDLE file_;
  std::uint64_t size_;
};

}  // namespace

StoreClipBuilder::StoreClipBuilder(std::string playerPath, std::string workFolder,
                                   void (*log)(const std::string&))
    : player_(std::move(playerPath)), folder_(std::move(workFolder)), log_(log) {
  ::CreateDirectoryA(folder_.c_str(), nullptr);
  // The storage library's pools, as the program makes them at its start.
  Orno::CreateStorageSync();
  Orno::CreateBufferPool();
  // The file system object is global to the process, so one that already exists is kept.
  if (!Orno::g_fileSystem) Orno::g_fileSystem = new Orno::IFileSystem;
}

// Returns a stored part, `nothing` for a range without usable pictures, or `noRoom`, which also
// stands for a build that failed. The lock lets one build run at a time and covers serial_ too.
net::ClipPart StoreClipBuilder::Build(const st::BankStore& store, const net::ClipJob& job) {
  std::lock_guard lock(mutex_);
  net::ClipPart part;
  // The store outlives the build: a view of it without ownership.
  std::shared_ptr<const st::BankStore> view(std::shared_ptr<const st::BankStore>(), &store);
  const std::uint64_t free = job.freeBytes;
  // The comparison comes first because the values are unsigned: with less free than kKeepFree the
  // subtraction would wrap round to a huge limit.
  const std::uint64_t limit = std::min(kPartLimit, free > kKeepFree ? free - kKeepFree : 0);
  const std::uint32_t playerSize = FileSize(player_);
  // No room at all (a limit of 0 would mean none).
  if (limit == 0) {
    part.noRoom = true;
    return part;
  }
  PartRun run(view, job, limit);
  using O = PartRun::Outcome;
  const O measured = run.Measure(playerSize);
  if (measured == O::kNothing) {
    part.nothing = true;
    return part;
  }
  if (measured == O::kNoRoom || (measured != O::kEnded && measured != O::kCut)) {
    // Lack of room is an ordinary answer and is not logged; other outcomes that end up here are.
    if (log_ && measured != O::kNoRoom) log_("a clip's measuring failed");
    part.noRoom = true;
    return part;
  }
  if (measured == O::kCut) {
    part.cut = true;
    part.nextBegin = PackedTime::Of(run.cutAt()).value;
  }
  // The process id keeps recorders that share the folder apart, and the serial number keeps the
  // builds of one process apart.
  const std::string file = folder_ + "\\recorderd-" + std::to_string(::GetCurrentProcessId()) + "-" +
                           std::to_string(++serial_) + ".exe";
  // A total of 100000 becomes 131072. MakeFile writes whole blocks of this length, and
  // WorkFile::Open compares the file with exactly this size.
  const std::uint64_t size = Orno::ClipCopyFileSizes::roundUp(run.total(), 65536);
  // The password record lies in storageInfo.dat, behind the bank records.
  part.passwordAt = static_cast<std::size_t>(run.measuredSizes().offsetOf(Orno::ClipCopyFileSizes::storageInfo) +
                                             Orno::ClipCopyStorage::passwordOffset(Orno::ClipCopyStorage::clipBankCount));
  // The part stays in its file, which is sent from there a block at a time.
  const char* failed = nullptr;
  // Each step runs only if the one before it succeeded, and the first that fails gives the message
  // for the log.
  if (!MakeFile(file, size))
    failed = "its file cannot be made";
  else if (!run.Write(file, player_, job.passwordDigest))
    failed = "its writing failed";
  else if (!(part.stored = WorkFile::Open(file, size)))
    failed = "its file cannot be read back";
  // Covers failures before a WorkFile owned the file; where Open has already removed it, there is
  // nothing left to delete.
  if (!part.stored) ::DeleteFileA(file.c_str());
  if (failed) {
    if (log_) log_(std::string("a clip could not be built: ") + failed);
    // Starts afresh so that the cut, the next begin and the password's place set above do not go
    // out with a failed part.
    part = net::ClipPart{};
    part.noRoom = true;
  }
  return part;
}
