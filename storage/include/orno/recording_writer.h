// The recording writer turns a stream of recorded frames and text-in lines
// into the banks of a storage set's storage: frames of all cameras into one
// time-lapse frame bank, text-in lines into a text-in bank, and one clip
// record for every run of frames of one camera.
//
// Begun without a storage set it writes nothing and only measures: it adds
// the stored size of everything it is given to its sizes, refuses what would
// pass their limit, and sums the recorded time into the clip header. A clip
// copy runs one recording through it twice: measuring, then writing.
#pragma once

#include <cstdint>

#include "orno/clip_sizes.h"
#include "orno/record_key.h"
#include "orno/record_writers.h"
#include "orno/records.h"

namespace Orno {

struct Partition;
class StorageSet;

class RecordingWriter {
 public:
  static constexpr std::uint32_t noFirst = 0xFFFFFFFFu;
  static constexpr std::uint16_t noBank = 0xFFFF;
  // Frames at most this many seconds apart belong to one recorded run.
  static constexpr std::int64_t runGapSeconds = 10;

  RecordingWriter();
  // Ends the recording.
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // With a set: writes into it from the next section on. Without: resets the
  // measuring counters, the limit and the recorded time.
  void begin(StorageSet* set);
  // The header whose camera mask and recorded seconds a measuring section
  // fills; set before openSection.
  void setClipHeader(ClipHeader* header) { clipHeader_ = header; }
  // Writing: takes a partition from the pool and four banks of the set's
  // storage for writing and hangs the writers on them; false, with the
  // partition and every bank given back, when any of that fails. Measuring:
  // resets the sizes. A section that is open is closed first.
  bool openSection();
  // False when the frame could not be written, or was refused by the limit,
  // or the clips it ends could not be (the frame is then not written); also
  // for a frame whose header is not valid (kind, camera or text-in channel
  // out of range, no payload, no key) and outside an open section. The
  // writer fills the record's data position and fingerprint.
  bool writeFrame(FrameRecord& record);
  bool writeTextIn(TextInRecord& record);
  // Writes the pending clips and, writing, syncs all four writers; false
  // when any of that failed (every writer is synced all the same).
  bool flush();
  // Writing: flush, the writers hang off, and a partition that received no
  // record goes back to the pool. Measuring: the pending clips are counted
  // (past the limit if need be: the writing pass writes them all) and so is
  // the last run; the clip header takes the recorded seconds. Read the
  // measured sizes after this close.
  void closeSection();
  // Closes an open section; writing, the writers stop and the set is
  // forgotten.
  void end();

  bool measuring() const { return storageSet_ == nullptr; }
  bool sectionOpen() const { return sectionOpen_; }
  StorageSet* storageSet() const { return storageSet_; }
  Partition* partition() const { return partition_; }
  const ClipRecord& clipState(int camera) const { return clips_[camera]; }
  std::uint32_t recordedSeconds() const { return recordedSeconds_; }
  FrameWriterForTimeLapse& frameWriter() { return frameWriter_; }
  TextInWriter& textInWriter() { return textInWriter_; }
  EventLogWriter& eventLogWriter() { return eventLogWriter_; }
  ClipWriter& clipWriter() { return clipWriter_; }

  // Measuring results; the caller reads and loads them directly.
  ClipCopyFileSizes sizes;

 private:
  static bool isPending(const ClipRecord& clip);
  static void resetClip(ClipRecord& clip);
  // Writes (or counts) the pending clips in the order of their end keys; at
  // a failure the later ones stay pending.
  bool writePendingClips();
  // A change of the first key word ends every pending clip.
  bool crossFirst(const RecordKey& key);
  void countTime(const RecordKey& key);
  void endRun();
  void unhangWriters();
  void releasePartition();

  StorageSet* storageSet_ = nullptr;
  Partition* partition_ = nullptr;
  FrameWriterForTimeLapse frameWriter_;
  TextInWriter textInWriter_;
  EventLogWriter eventLogWriter_;
  ClipWriter clipWriter_;
  ClipRecord clips_[cameraCount];
  bool sectionOpen_ = false;
  std::uint32_t currentFirst_ = noFirst;
  std::uint16_t frameBankNumber_ = noBank;
  ClipHeader* clipHeader_ = nullptr;
  RecordKey runBegin_;
  RecordKey runLast_;
  std::uint32_t recordedSeconds_ = 0;
};

}  // namespace Orno
