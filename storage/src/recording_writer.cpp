/*
 * Records frames, text-in entries and clips into four banks of one storage, or only measures their
 * size when begin() gets a null set. Calls run begin(), openSection(), the write methods,
 * closeSection(), end(). A section owns one partition and hangs each of the four writers on a bank
 * of its own. Each picture frame also starts or extends the pending clip of its camera in clips_;
 * pending clips are written when the key's first changes, after a gap of a minute, on flush() and
 * at the end of the section.
 */
#include "orno/recording_writer.h"

#include <algorithm>

#include "orno/bank_pool.h"
#include "orno/date_time.h"
#include "orno/storage.h"
#include "orno/storage_set.h"

namespace Orno {

namespace {

// Whole seconds between two keys, whichever is later.
std::int64_t absoluteSpanSeconds(const RecordKey& a, const RecordKey& b) {
  // The later key is passed first so that the span does not come out negative.
  const bool aLater = a.dateTime.bits > b.dateTime.bits;
  const TimeSpan span = aLater ? TimeSpan::between(a.dateTime, b.dateTime) : TimeSpan::between(b.dateTime, a.dateTime);
  return span.totalSeconds();
}

// Lets endRun() tell a run that holds a single key, which adds no time.
bool sameBytes(const RecordKey& a, const RecordKey& b) {
  return a.first == b.first && a.dateTime.bits == b.dateTime.bits && a.fineTime == b.fineTime;
}

}  // namespace

RecordingWriter::RecordingWriter() {
  for (ClipRecord& clip : clips_) resetClip(clip);
}

RecordingWriter::~RecordingWriter() { end(); }

// All three conditions are needed: writeFrame() sets range.end before it knows whether a clip is
// running, so a valid end alone does not mean a pending clip.
bool RecordingWriter::isPending(const ClipRecord& clip) {
  return clip.camera != 0xFF && clip.range.begin.isValid() && clip.range.end.isValid();
}

// Leaves recordType and bankNumber as they are; writeFrame() sets both again when it starts the
// next clip.
void RecordingWriter::resetClip(ClipRecord& clip) {
  clip.range.begin.invalidate();
  clip.range.end.invalidate();
  clip.camera = 0xFF;
}

// No bank is taken until openSection(). A null set leaves storageSet_ untouched, so a writing pass
// has to be closed with end() before a measuring pass begins.
void RecordingWriter::begin(StorageSet* set) {
  if (set) {
    storageSet_ = set;
    partition_ = nullptr;
    frameWriter_.startTimeLapse();
    textInWriter_.start();
    eventLogWriter_.start();
    clipWriter_.start();
    return;
  }
  // Recorded time adds up over all sections of a measuring pass, so it is zeroed here and not in
  // openSection().
  sizes.resetCounters();
  runBegin_.invalidate();
  runLast_.invalidate();
  recordedSeconds_ = 0;
}

// ---- sections ----------------------------------------------------------------

void RecordingWriter::releasePartition() {
  Partition* partition = partition_;
  partition_ = nullptr;
  // A partition that received a record belongs to its storage now.
  if (!partition || !partition->isEmpty()) return;
  // The partition leaves the storage's list before the pool takes it, because the pool uses the
  // same links. removePartition() ignores a partition that was never listed.
  if (partition->storage) partition->storage->removePartition(partition);
  if (g_bankPool) g_bankPool->releasePartition(partition);
}

void RecordingWriter::unhangWriters() {
  BankWriter* writers[] = {&frameWriter_, &textInWriter_, &eventLogWriter_, &clipWriter_};
  for (BankWriter* writer : writers)
    if (writer->isHungOn()) writer->hangOff();
}

// Closes a section that is still open first. On false no section is open, and the partition and
// banks taken on the way have been given back.
bool RecordingWriter::openSection() {
  if (sectionOpen_) closeSection();
  if (measuring()) {
    sizes.resetForMeasuring();
  } else {
    Storage* storage = storageSet_->storageForWriting();
    if (!storage) return false;
    partition_ = g_bankPool ? g_bankPool->allocPartition() : nullptr;
    if (!partition_) return false;
    partition_->setStorage(storage);
    constexpr int writerCount = 4;
    Bank* banks[writerCount] = {};
    // allocBanks() hands out all four banks or none, so on failure only the partition has to go
    // back.
    if (!storage->allocBanks(banks, writerCount, 0, 0)) {
      releasePartition();
      return false;
    }
    BankWriter* writers[writerCount] = {&frameWriter_, &textInWriter_, &eventLogWriter_, &clipWriter_};
    // Counts the writers that hung on, and is therefore also the index of the one that failed.
    int hung = 0;
    // A writer whose hang-on fails gives its own bank back (not when its
    // file layer threw); the banks of the writers after it were never
    // touched. Those go back here.
    const auto giveBack = [&](int firstUntouched) {
      unhangWriters();
      for (int i = firstUntouched; i < writerCount; ++i) storage->freeBank(banks[i]);
      releasePartition();
    };
    try {
      while (hung < writerCount && writers[hung]->hangOnAt(partition_, banks[hung])) ++hung;
    } catch (...) {
      // After a throw the failing writer's bank is still to be returned here; after a plain false
      // it is not. If writer 2 throws, banks 2 and 3 are freed; if it returns false, only bank 3
      // is.
      giveBack(hung);
      throw;
    }
    if (hung < writerCount) {
      giveBack(hung + 1);
      return false;
    }
  }
  sectionOpen_ = true;
  for (ClipRecord& clip : clips_) resetClip(clip);
  currentFirst_ = noFirst;
  // Makes the first clip of this section look up the frame bank anew instead of using the number
  // of an earlier section.
  frameBankNumber_ = noBank;
  return true;
}

void RecordingWriter::closeSection() {
  if (!sectionOpen_) return;
  // The order matters: flush() needs the writers still hung on, and the partition can be judged
  // empty only after the last clips are written.
  if (!measuring()) {
    flush();
    unhangWriters();
    releasePartition();
    sectionOpen_ = false;
    return;
  }
  // The writing pass writes the clips still pending at its end: count them
  // too, whatever the limit, so that clip.dat holds every one of them.
  const std::uint64_t limit = sizes.limit();
  sizes.setLimit(0);
  writePendingClips();
  sizes.setLimit(limit);
  if (clipHeader_) {
    // The run still open is added before the total is copied to the header.
    endRun();
    clipHeader_->recordedSeconds = recordedSeconds_;
  }
  clipHeader_ = nullptr;
  sectionOpen_ = false;
}

// The writers are stopped before storageSet_ is cleared, since the set is what tells a writing
// pass from a measuring one.
void RecordingWriter::end() {
  if (sectionOpen_) closeSection();
  if (!measuring()) {
    frameWriter_.stop();
    textInWriter_.stop();
    eventLogWriter_.stop();
    clipWriter_.stop();
  }
  storageSet_ = nullptr;
  partition_ = nullptr;
  currentFirst_ = noFirst;
  frameBankNumber_ = noBank;
}

// ---- records -------------------------------------------------------------------

bool RecordingWriter::writePendingClips() {
  ClipRecord* pending[cameraCount];
  int count = 0;
  for (ClipRecord& clip : clips_)
    if (isPending(clip)) pending[count++] = &clip;
  // Clips go out in order of their end; those with equal ends keep their order in clips_, which is
  // by camera.
  std::stable_sort(pending, pending + count,
                   [](const ClipRecord* a, const ClipRecord* b) { return a->range.end.less(b->range.end); });
  for (int i = 0; i < count; ++i) {
    bool ok;
    if (measuring())
      ok = sizes.addClip();
    else
      ok = clipWriter_.isHungOn() && clipWriter_.write(*pending[i]);
    // The clip is reset even when its write failed, so it is not tried again; the clips after it
    // stay pending.
    resetClip(*pending[i]);
    if (!ok) return false;
  }
  return true;
}

// The first record of a section lands here too, but then no clip is pending and only currentFirst_
// changes.
bool RecordingWriter::crossFirst(const RecordKey& key) {
  if (currentFirst_ != noFirst && currentFirst_ == key.first) return true;
  currentFirst_ = key.first;
  return writePendingClips();
}

bool RecordingWriter::writeFrame(FrameRecord& record) {
  // Kind, camera (or text-in channel) and text camera in range, a payload
  // and a valid key: anything else would read back as a damaged entry.
  if (!sectionOpen_ || !record.isValid()) return false;
  ClipRecord& state = clips_[record.camera];
  bool clipsOk;
  if (currentFirst_ == noFirst || currentFirst_ != record.key.first) {
    clipsOk = crossFirst(record.key);
  } else if (state.range.end.isValid() && state.range.end.dateTime != record.key.dateTime) {
    // A gap of a whole minute or more, forward or back, ends the clips.
    const TimeSpan gap = TimeSpan::between(record.key.dateTime, state.range.end.dateTime);
    // A gap of 59 seconds has 0 whole minutes and the clips go on; 60 seconds give 1 and write the
    // pending clips of all cameras, not just this one.
    clipsOk = gap.totalMinutes() == 0 || writePendingClips();
  } else {
    clipsOk = true;
  }
  if (!clipsOk) return false;

  if (!measuring()) {
    // The frame is stored before the clip state changes, so a failed write does not lengthen the
    // clip.
    if (!frameWriter_.isHungOn() || !frameWriter_.write(record, 0)) return false;
  } else {
    if (!sizes.addFrame(record.storedSize())) return false;
    // In a text frame the camera field holds a text-in channel, so it must not set a camera bit.
    // Camera 5 sets 0x20.
    if (clipHeader_ && record.kind != FrameHeader::kindText) {
      clipHeader_->cameraMask |= std::uint32_t{1} << record.camera;
      countTime(record.key);
    }
  }
  if (record.kind == FrameHeader::kindText) return true;

  // A running clip only gets a new end. Otherwise a clip starts with begin and end both at this
  // key.
  const bool wasPending = isPending(state);
  state.range.end = record.key;
  if (wasPending) return true;
  state.camera = record.camera;
  state.range.begin = record.key;
  state.recordType = recordTimeLapse;
  if (frameWriter_.isHungOn()) {
    // The number is read from the frame writer once, when the section's first clip starts, and
    // reused for its later clips.
    if (frameBankNumber_ == noBank) frameBankNumber_ = frameWriter_.bank()->number;
    state.bankNumber = frameBankNumber_;
  } else {
    state.bankNumber = 0;
  }
  return true;
}

// A key with a new first writes the pending clips before the text, just as a frame would.
bool RecordingWriter::writeTextIn(TextInRecord& record) {
  if (!sectionOpen_ || record.channel >= textInChannelCount || !record.key.isValid() ||
      (record.textLength > 0 && !record.text))
    return false;
  if (!crossFirst(record.key)) return false;
  if (measuring()) return sizes.addTextIn(record.storedSize());
  return textInWriter_.isHungOn() && textInWriter_.write(record);
}

bool RecordingWriter::flush() {
  bool ok = true;
  // Clips are written before the writers are synced, so that the sync covers them as well.
  if (sectionOpen_) ok = writePendingClips();
  if (!measuring()) {
    // Every writer is synced even after a failure, so that each bank record
    // describes what reached its files.
    BankWriter* writers[] = {&frameWriter_, &textInWriter_, &eventLogWriter_, &clipWriter_};
    for (BankWriter* writer : writers)
      if (writer->isHungOn() && !writer->sync(true)) ok = false;
  }
  return ok;
}

// ---- recorded time ---------------------------------------------------------

void RecordingWriter::endRun() {
  // A run from 10:00:00 to 10:00:45 adds 45 seconds; a run of one key adds none.
  if (runBegin_.isValid() && runLast_.isValid() && !sameBytes(runBegin_, runLast_))
    recordedSeconds_ += static_cast<std::uint32_t>(absoluteSpanSeconds(runBegin_, runLast_));
  // A later section starts a run of its own.
  runBegin_.invalidate();
  runLast_.invalidate();
}

// Extends the current run while first stays the same and the step is at most runGapSeconds either
// way. A larger step ends the run at runLast_, so the gap itself is not counted. After a small
// step back the run ends at the earlier time.
void RecordingWriter::countTime(const RecordKey& key) {
  if (!runBegin_.isValid()) {
    runBegin_ = runLast_ = key;
    return;
  }
  if (key.first != runLast_.first) {
    endRun();
    runBegin_ = runLast_ = key;
    return;
  }
  if (key.dateTime == runLast_.dateTime) return;
  const std::int64_t s = TimeSpan::between(key.dateTime, runLast_.dateTime).totalSeconds();
  if (s >= -runGapSeconds && s <= runGapSeconds) {
    runLast_ = key;
    return;
  }
  endRun();
  runBegin_ = runLast_ = key;
}

}  // namespace Orno
