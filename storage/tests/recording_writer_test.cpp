// The recording writer: clip boundaries and recorded time while measuring,
// a whole recording measured and then written into a clip file and read
// back, sections that give back what they took, and writing under failures.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "clip_file_fixture.h"
#include "orno/bank_writer.h"
#include "orno/exception.h"
#include "orno/recording_writer.h"
#include "orno/storage_set.h"

namespace recording_writer_test {

using namespace storage_test;
using Orno::Bank;
using Orno::ClipCopyFileSizes;
using Orno::ClipRecord;
using Orno::FrameRecord;
using Orno::PFileHandle;
using Orno::RecordingWriter;
using Orno::RecordKey;
using Orno::TextInRecord;

namespace {

// Second `s` after 10:00 on 1 May 2024 (seconds may pass the hour).
RecordKey at(int s, std::uint32_t first = 0) {
  // The time is kept twice, as date and time and as a running count of milliseconds whose base is
  // one day and ten hours. at(3725) is 11:02:05 with 126125000 in the last word. The hour is not
  // carried into the next day, so s must stay below 50400.
  return RecordKey(first, Orno::packDateTime(2024, 5, 1, 10 + s / 3600, s / 60 % 60, s % 60),
                   86400000u + 36000000u + 1000u * static_cast<std::uint32_t>(s));
}

// Frames and text-in lines whose payloads stay where the records point.
class Recording {
 public:
  // Stores the payload first and then the record that points at it. The pattern is seeded with the
  // number of the frame, so payloads differ from frame to frame. The returned reference stays
  // valid while more frames are added.
  FrameRecord& frame(std::uint8_t kind, std::uint8_t camera, RecordKey key, std::uint32_t size = 1500) {
    payloads.push_back(pattern(size, static_cast<std::uint32_t>(frames.size() + 1)));
    FrameRecord r;
    r.kind = kind;
    r.camera = camera;
    // Text frames get text camera 0, whatever the camera argument is.
    r.textCamera = kind == FrameRecord::kindText ? 0 : FrameRecord::none;
    r.key = key;
    r.payload = payloads.back().data();
    r.payloadSize = size;
    r.flags = 1 | FrameRecord::flagFingerprint;
    // The number is the index in frames, so a failure message that prints it leads straight to the
    // frame.
    r.frameNumber = static_cast<std::uint32_t>(frames.size());
    if (kind != FrameRecord::kindText) {
      r.width = 704;
      r.height = 480;
      r.setTitle(("Camera " + std::to_string(camera)).c_str());
    }
    frames.push_back(r);
    order.push_back({true, frames.size() - 1});
    return frames.back();
  }
  // The text is copied into texts and the record points at that copy, so callers may pass
  // temporaries. The length leaves out the terminating zero.
  TextInRecord& line(std::uint8_t channel, RecordKey key, const std::string& text) {
    texts.push_back(text);
    TextInRecord r;
    r.channel = channel;
    r.linePosition = TextInRecord::lineOnly;
    r.key = key;
    r.textLength = static_cast<std::uint32_t>(text.size());
    r.cameraMask = 1;
    r.text = texts.back().c_str();
    lines.push_back(r);
    order.push_back({false, lines.size() - 1});
    return lines.back();
  }
  // Everything in the order it was made; false at the first refusal.
  bool writeAll(RecordingWriter& writer) {
    // Frames and lines live in separate containers; order holds which one comes next and its index
    // there, so both kinds are written in the sequence in which the test made them.
    for (const auto& [isFrame, i] : order)
      if (!(isFrame ? writer.writeFrame(frames[i]) : writer.writeTextIn(lines[i]))) return false;
    return true;
  }

  // Deques, because push_back leaves their elements in place. In a vector a growing texts would
  // move short strings together with their characters, and the pointers in the records would
  // dangle. A copied Recording would still point into the original, so it is passed by reference.
  std::deque<std::vector<std::uint8_t>> payloads;
  std::deque<std::string> texts;
  std::deque<FrameRecord> frames;
  std::deque<TextInRecord> lines;
  std::vector<std::pair<bool, std::size_t>> order;
};

// A clip record takes 128 bytes, so the bytes counted so far give the number of clips. Clips still
// pending are not in it until the section is closed.
std::uint64_t clipsCounted(const RecordingWriter& w) { return w.sizes.word(ClipCopyFileSizes::clipDataBytes) / 128; }

// ---- measuring -------------------------------------------------------------

TEST(StorageRecordingWriterMeasuring, GapsOfAMinuteAndNewFirstWordsEndTheClips) {
  // A distance of 60 seconds ends clips, 59 does not, and it counts backwards too. A gap in one
  // camera's frames or a new first word in the key ends the pending clips of all cameras, so two
  // clips end where cameras 0 and 1 both had one.
  struct Step {
    std::uint8_t camera;
    int second;
    std::uint32_t first;
  };
  // A negative cameraBegin means that camera 0 has no pending clip after the last step.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::uint64_t clipsEnded;
    int cameraBegin;  // begin second of camera 0's pending clip
  };
  const Case cases[] = {
      {"59 seconds apart", {{0, 0, 0}, {0, 59, 0}}, 0, 0},
      {"60 seconds apart", {{0, 0, 0}, {0, 60, 0}}, 1, 60},
      {"a minute back", {{0, 120, 0}, {0, 60, 0}}, 1, 60},
      {"another camera's gap ends all", {{0, 0, 0}, {1, 1, 0}, {1, 90, 0}}, 2, -1},
      {"a new first word ends all", {{0, 0, 0}, {1, 5, 0}, {2, 10, 1}}, 2, -1},
  };
  for (const Case& c : cases) {
    Recording rec;
    for (const Step& s : c.steps) rec.frame(FrameRecord::kindVideo, s.camera, at(s.second, s.first));
    RecordingWriter writer;
    // Without a storage set the writer only measures: it adds up what the recording would take in
    // sizes and writes no file.
    writer.begin(nullptr);
    ASSERT_TRUE(writer.openSection());
    ASSERT_TRUE(rec.writeAll(writer)) << c.name;
    // Checked with the section still open, since closing it would count the pending clips as well.
    EXPECT_EQ(clipsCounted(writer), c.clipsEnded) << c.name;
    const ClipRecord& clip = writer.clipState(0);
    if (c.cameraBegin < 0) {
      // Camera 0xFF marks a clip state in which no clip is pending.
      EXPECT_EQ(clip.camera, 0xFF) << c.name;
    } else {
      EXPECT_EQ(clip.camera, 0) << c.name;
      EXPECT_TRUE(clip.range.begin.equals(at(c.cameraBegin))) << c.name;
      EXPECT_EQ(clip.recordType, Orno::recordTimeLapse);
      EXPECT_EQ(clip.bankNumber, 0) << "nothing is written while measuring";
    }
  }
}

// Frames up to 10 seconds apart belong to one run, and 11 seconds or a new first word start
// another. A run counts from its first frame to its last: 0, 5, 10, 30, 35 gives 10 + 5 = 15, and
// 0, 8, 3 gives 3, not 8.
TEST(StorageRecordingWriterMeasuring, RecordedTimeSumsTheRunsOfFrames) {
  struct Case {
    std::vector<std::pair<int, std::uint32_t>> frames;  // second, first word
    std::uint32_t seconds;
  };
  const Case cases[] = {
      {{{0, 0}}, 0},
      {{{0, 0}, {5, 0}}, 5},
      {{{0, 0}, {10, 0}}, 10},
      {{{0, 0}, {11, 0}}, 0},
      {{{0, 0}, {5, 0}, {10, 0}, {30, 0}, {35, 0}}, 15},
      {{{0, 0}, {8, 0}, {3, 0}}, 3},  // a run may step back
      {{{0, 0}, {5, 0}, {100, 1}, {103, 1}}, 8},
  };
  for (const Case& c : cases) {
    Recording rec;
    for (auto [second, first] : c.frames) rec.frame(FrameRecord::kindVideo, 1, at(second, first));
    // Placed 500 seconds after the last frame, so it would show in the sum if text frames counted.
    rec.frame(FrameRecord::kindText, 2, at(c.frames.back().first + 500, c.frames.back().second));
    // The writer gets a pointer to the header and fills it in, so the header is declared first and
    // outlives the writer.
    Orno::ClipHeader header;
    RecordingWriter writer;
    writer.begin(nullptr);
    writer.setClipHeader(&header);
    ASSERT_TRUE(writer.openSection());
    ASSERT_TRUE(rec.writeAll(writer));
    writer.closeSection();
    EXPECT_EQ(header.recordedSeconds, c.seconds) << c.frames.size() << " frames ending at " << c.frames.back().first;
    // The text frame counts no time, no camera and no clip.
    EXPECT_EQ(header.cameraMask, 0x2u);
  }
}

TEST(StorageRecordingWriterMeasuring, AFrameRefusedByTheLimitChangesNothing) {
  Recording rec;
  rec.frame(FrameRecord::kindVideo, 0, at(0), 1000);
  rec.frame(FrameRecord::kindVideo, 0, at(61), 1000);
  // The first word 1 ends the clip of camera 0 that is pending since second 61, so this frame
  // touches the clip count before its own size is turned down.
  FrameRecord& big = rec.frame(FrameRecord::kindVideo, 1, at(62, 1), 20000);
  Orno::ClipHeader header;
  RecordingWriter writer;
  writer.begin(nullptr);
  writer.setClipHeader(&header);
  ASSERT_TRUE(writer.openSection());
  // Room for clip records is set aside up front, 1 MB against the 256 bytes of the two clips
  // counted here. Counting the second one therefore works with the limit at the current total.
  writer.sizes.setSize(ClipCopyFileSizes::clipData, MB);  // as the clip copy starts it
  ASSERT_TRUE(writer.writeFrame(rec.frames[0]));
  ASSERT_TRUE(writer.writeFrame(rec.frames[1]));
  EXPECT_EQ(clipsCounted(writer), 1u);
  // With the limit at the present total, any further growth is refused, and the 20000 bytes of the
  // big frame cannot be taken.
  writer.sizes.setLimit(writer.sizes.total());
  const std::uint64_t frameBytes = writer.sizes.word(ClipCopyFileSizes::frameDataBytes);
  EXPECT_FALSE(writer.writeFrame(big));
  // The clip it ended stays counted; the refused frame opened none.
  EXPECT_EQ(clipsCounted(writer), 2u);
  EXPECT_EQ(writer.clipState(1).camera, 0xFF);
  EXPECT_EQ(header.cameraMask, 0x1u);
  EXPECT_EQ(writer.sizes.word(ClipCopyFileSizes::frameDataBytes), frameBytes);
  // Out of range, invalid or outside a section: refused.
  FrameRecord bad = rec.frames[0];
  bad.camera = 32;
  EXPECT_FALSE(writer.writeFrame(bad));
  // Starts again from the good frame, so the invalid key is the one thing wrong with it. Camera 32
  // above is just past the 32 bits of a camera mask.
  bad = rec.frames[0];
  bad.key = RecordKey();
  EXPECT_FALSE(writer.writeFrame(bad));
  writer.closeSection();
  // The same frame was accepted at the start of the test; what has changed is that the section is
  // closed.
  EXPECT_FALSE(writer.writeFrame(rec.frames[0]));
}

// ---- writing into a clip file ----------------------------------------------

class StorageRecordingWriter : public ClipFileTest {
 protected:
  // Cameras 0, 1 and 3 video, camera 2 audio, a text frame and a text-in
  // line; camera 1 pauses for more than two minutes.
  static void record(Recording& rec) {
    // The clips of the first stretch end at 10, 20, 38 and 40 seconds for cameras 1, 3, 2 and 0.
    // No two ends are equal, so the order in which they must be stored is definite. The extra
    // audio frame at 38 keeps camera 2 from ending at 30.
    for (int t = 0; t <= 40; t += 2) {
      if (t % 4 == 0) rec.frame(FrameRecord::kindVideo, 0, at(t), 3000 + 100 * t);
      if (t <= 10) rec.frame(FrameRecord::kindVideo, 1, at(t), 900);
      if (t <= 20) rec.frame(FrameRecord::kindVideo, 3, at(t), 2000);
      if (t % 10 == 0 && t < 40) rec.frame(FrameRecord::kindAudio, 2, at(t), 640);
      if (t == 38) rec.frame(FrameRecord::kindAudio, 2, at(t), 640);
      if (t == 8) {
        rec.frame(FrameRecord::kindText, 0, at(t), 40);
        rec.line(1, at(t), "TOTAL 12.50");
      }
    }
    // The second stretch starts 110 seconds after the last frame and 140 after the last one of
    // camera 1. That ends the four pending clips and is not counted as recorded time.
    for (int t = 150; t <= 160; t += 2) {
      rec.frame(FrameRecord::kindVideo, 1, at(t), 900);
      if (t == 152 || t == 156) rec.frame(FrameRecord::kindVideo, 0, at(t), 3000);
    }
  }
  // The clip copy's measuring pass.
  static ClipCopyFileSizes measure(Recording& rec, Orno::ClipHeader& header) {
    RecordingWriter writer;
    writer.begin(nullptr);
    writer.setClipHeader(&header);
    EXPECT_TRUE(writer.openSection());
    Orno::ClipCopyFileSizes own(MB);
    own.setSize(ClipCopyFileSizes::clipData, MB);
    own.setLimit(1ull << 32);
    // The sizes are replaced after the section is opened and before the first frame, so the limit
    // of 4 GB holds for the whole recording.
    writer.sizes.assign(own);
    EXPECT_TRUE(rec.writeAll(writer));
    // Has to come before the sizes are copied: closing counts the last two clips, which no later
    // frame has ended.
    writer.closeSection();
    ClipCopyFileSizes measured;
    measured.assign(writer.sizes);
    writer.end();
    return measured;
  }
  // Opens the clip's storage set and begins writing into it.
  void beginWriting(RecordingWriter& writer) {
    set.open();
    set.addStorage(&storage);
    writer.begin(&set);
  }
  // Undoes beginWriting() in reverse order: the writer lets go of the set before the storage
  // leaves it, and the clip is closed last. After that a test can open the file with a ClipReader.
  void endWriting(RecordingWriter& writer) {
    writer.end();
    set.removeStorage(&storage);
    set.close();
    closeClip();
  }

  Orno::StorageSet set;
};

// Runs the two passes a clip copy needs: measuring gives the file sizes, the file is made with
// just those sizes, and the same recording is written into it. Then banks, frames, text, clips and
// header are read back and compared with what was recorded.
TEST_F(StorageRecordingWriter, AMeasuredRecordingIsWrittenWholeAndReadsBack) {
  Recording rec;
  record(rec);
  Orno::ClipHeader measuredHeader;
  const ClipCopyFileSizes sizes = measure(rec, measuredHeader);
  EXPECT_EQ(measuredHeader.cameraMask, 0xFu);
  // Seconds 0 to 40 and 150 to 160 are two runs; the pause between them is left out.
  EXPECT_EQ(measuredHeader.recordedSeconds, 40u + 10u);
  EXPECT_EQ(sizes.word(ClipCopyFileSizes::clipDataBytes), 6u * 128) << "the clips pending at the end count too";
  // The six records take 768 bytes and are given 16 KB, no longer the 1 MB that measure() put in
  // at the start.
  EXPECT_EQ(sizes.size(ClipCopyFileSizes::clipData), 16 * KB);

  makeClip(sizes);
  fillClipHeader();
  // Set before create(), this value is expected back from storageInfo.dat at the end of the test.
  storage.clipHeader.recordedSeconds = measuredHeader.recordedSeconds;
  ASSERT_TRUE(create(sizes));
  RecordingWriter writer;
  beginWriting(writer);
  ASSERT_TRUE(writer.openSection());
  ASSERT_TRUE(rec.writeAll(writer));
  EXPECT_TRUE(writer.flush());
  writer.closeSection();
  // Checked after the section is closed: a section that wrote something leaves its partition with
  // the storage, while an empty one gives it back to the pool.
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), Orno::BankPool::partitionCount - 1) << "the storage holds one";
  endWriting(writer);

  ClipReader reader(path, sizes);
  ASSERT_TRUE(reader.ok);
  // The four banks of a section follow one another: frames in 1, text-in in 2, event log in 3 and
  // clips in 4.
  const Bank frames = reader.bankRecord(1), texts = reader.bankRecord(2), events = reader.bankRecord(3),
             clips = reader.bankRecord(4);
  EXPECT_EQ(frames.recordType, Orno::recordTimeLapse);
  EXPECT_EQ(texts.recordType, Orno::recordTextIn);
  EXPECT_EQ(events.recordType, Orno::recordFree) << "the event log bank received nothing";
  EXPECT_EQ(clips.recordType, Orno::recordClip);
  // The partition takes the key of the first frame, and the banks that received records carry that
  // same key.
  EXPECT_TRUE(frames.partitionKey.equals(at(0)));
  EXPECT_TRUE(clips.partitionKey.equals(frames.partitionKey));
  EXPECT_TRUE(texts.partitionKey.equals(frames.partitionKey));
  // Joined with or, so a flag set in any of the three banks shows up here.
  EXPECT_EQ(frames.flags | texts.flags | clips.flags, 0);
  EXPECT_EQ(frames.cameraMask, 0xFu);
  EXPECT_TRUE(frames.firstKey.equals(at(0)));
  EXPECT_TRUE(frames.lastKey.equals(at(160)));
  ASSERT_EQ(frames.indexUsed, 32u * rec.frames.size());

  // Every frame in write order, with its fingerprint chain.
  PFileHandle index, data;
  ASSERT_TRUE(reader.open(index, "frame.idx"));
  ASSERT_TRUE(reader.open(data, "frame.dat"));
  // Works the chain out again from the recorded payloads. Each call to next() builds on the one
  // before, so the frames must be taken in the order they were written.
  Orno::IFingerPrint chain;
  // Large enough for the biggest payload, 3000 + 100 x 40 = 7000 bytes of camera 0.
  std::vector<std::uint8_t> buffer(8192);
  for (const FrameRecord& expected : rec.frames) {
    Orno::FrameHeader entry;
    ASSERT_TRUE(entry.readFrom(index));
    FrameRecord back;
    ASSERT_TRUE(data.seek(PFileHandle::fromStart, entry.dataPosition));
    ASSERT_TRUE(back.readFrom(data, buffer.data(), static_cast<std::uint32_t>(buffer.size())));
    // The header is stored twice, in the index entry and in front of the data, and both copies
    // have to agree.
    EXPECT_TRUE(back.equals(entry));
    EXPECT_TRUE(back.key.equals(expected.key));
    EXPECT_EQ(back.camera, expected.camera);
    EXPECT_EQ(back.kind, expected.kind);
    EXPECT_STREQ(back.title, expected.title);
    ASSERT_EQ(back.payloadSize, expected.payloadSize);
    EXPECT_EQ(std::memcmp(buffer.data(), expected.payload, expected.payloadSize), 0);
    std::uint8_t field[32];
    chain.next(expected.payload, expected.payloadSize, field);
    EXPECT_EQ(std::memcmp(back.fingerprint, field, 32), 0) << "frame " << expected.frameNumber;
  }
  // Having read the last frame, the handle stands exactly at the end of the used data, so nothing
  // lies behind it.
  EXPECT_EQ(data.position(), frames.dataUsed);

  PFileHandle textIndex, textData;
  ASSERT_TRUE(reader.open(textData, "textIn.dat"));
  TextInRecord line;
  char text[64];
  ASSERT_TRUE(line.readFrom(textData, text, sizeof text));
  EXPECT_EQ(std::string(text, line.textLength), "TOTAL 12.50");
  EXPECT_EQ(texts.indexUsed, 32u);

  // One slot of clip records, in the order of their end keys.
  PFileHandle clipIndex, clipData;
  ASSERT_TRUE(reader.open(clipIndex, "clip.idx"));
  std::uint8_t entry[64];
  ASSERT_TRUE(clipIndex.read(entry, sizeof entry));
  Orno::ClipSlot slot;
  ASSERT_TRUE(slot.deserialize(entry));
  EXPECT_EQ(slot.inUse, 1);
  // The number of the frame bank the clips refer to, not that of the clip bank, which is 4.
  EXPECT_EQ(slot.bankNumber, 1);
  EXPECT_EQ(clips.indexUsed, 64u);
  // Sorted by end, not by camera. The clip writer drops a clip whose end is older than the last
  // one in its slot, so clips that end together must reach it in this order or some would be lost.
  // The first four end at the pause, the last two when the section closes.
  const struct {
    std::uint8_t camera;
    int begin, end;
  } expectedClips[] = {{1, 0, 10}, {3, 0, 20}, {2, 0, 38}, {0, 0, 40}, {0, 152, 156}, {1, 150, 160}};
  EXPECT_EQ(slot.writePosition, 128u * std::size(expectedClips));
  ASSERT_TRUE(reader.open(clipData, "clip.dat"));
  for (const auto& c : expectedClips) {
    std::uint8_t stored[128];
    // Clip records lie back to back from the start of the slot, 128 bytes each, so they are read
    // without seeking.
    ASSERT_TRUE(clipData.read(stored, sizeof stored));
    ClipRecord clip;
    ASSERT_TRUE(clip.deserialize(stored));
    EXPECT_EQ(clip.camera, c.camera);
    EXPECT_TRUE(clip.range.begin.equals(at(c.begin))) << int(c.camera) << " " << c.begin;
    EXPECT_TRUE(clip.range.end.equals(at(c.end))) << int(c.camera) << " " << c.end;
    EXPECT_EQ(clip.recordType, Orno::recordTimeLapse);
    EXPECT_EQ(clip.bankNumber, 1);
  }

  // The clip header carries the measured time.
  PFileHandle info;
  ASSERT_TRUE(reader.open(info, "storageInfo.dat", Orno::ClipCopyStorage::clipHeaderOffset(5)));
  Orno::ClipHeader header;
  ASSERT_TRUE(header.readFrom(info));
  EXPECT_EQ(header.recordedSeconds, 50u);
}

// Sections that write nothing, and sections whose open fails, give their
// partition back to the pool and their banks back to the storage.
TEST_F(StorageRecordingWriter, SectionsGiveBackWhatTheyTook) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  makeClip(sizes);
  ASSERT_TRUE(create(sizes));
  RecordingWriter writer;
  // The set is open but holds no storage, so the section has nowhere to take its banks from.
  Orno::StorageSet empty;
  empty.open();
  writer.begin(&empty);
  EXPECT_FALSE(writer.openSection()) << "no storage to write into";
  writer.end();

  beginWriting(writer);
  // Read before any section is opened; later checks expect the pool to be back at this number.
  const std::uint32_t partitions = Orno::g_bankPool->freePartitions();
  // The state after a section that left nothing behind: none open, no partition with the writer or
  // the storage, and all four banks free again.
  const auto expectGivenBack = [&](const std::string& what) {
    EXPECT_FALSE(writer.sectionOpen()) << what;
    EXPECT_EQ(writer.partition(), nullptr) << what;
    EXPECT_EQ(Orno::g_bankPool->freePartitions(), partitions) << what;
    EXPECT_EQ(storage.freeBanks.count, 4u) << what;
    EXPECT_EQ(storage.partitionHead, nullptr) << what;
  };
  // More empty sections than the pool has partitions.
  for (std::uint32_t i = 0; i <= Orno::BankPool::partitionCount; ++i) {
    // The loop runs once more than the pool has partitions. If a section kept its partition, the
    // pool would be empty by the last round and this would fail.
    ASSERT_TRUE(writer.openSection()) << i;
    EXPECT_EQ(storage.freeBanks.count, 0u);
    writer.closeSection();
    if (i % 250 == 0) expectGivenBack("empty section " + std::to_string(i));
  }

  // The storage has too few banks.
  Bank* one = nullptr;
  // Takes one of the four banks away. A section needs all four, so the three left are not enough.
  // The bank goes back by hand before the count is checked.
  ASSERT_TRUE(storage.allocBanks(&one, 1, 0, 0));
  EXPECT_FALSE(writer.openSection());
  storage.freeBank(one);
  expectGivenBack("three banks");

  // Each writer in turn cannot open its files: another handle writes one.
  for (const char* name : {"frame.dat", "textIn.idx", "eventLog.dat", "clip.idx"}) {
    PFileHandle holder;
    // The open write handle makes the section's own opening of this file fail. Whichever writers
    // have hung on by then must be let go again, along with the banks and the partition.
    ASSERT_TRUE(holder.open(disk.get(), name, PFileHandle::modeWrite)) << name;
    EXPECT_FALSE(writer.openSection()) << name;
    expectGivenBack(name);
  }

  // The partition pool runs dry.
  std::vector<Orno::Partition*> taken;
  while (Orno::Partition* p = Orno::g_bankPool->allocPartition()) taken.push_back(p);
  EXPECT_FALSE(writer.openSection());
  // The pool is still empty here, so its count cannot be compared yet. The full check follows once
  // the partitions are back.
  EXPECT_EQ(storage.freeBanks.count, 4u);
  for (Orno::Partition* p : taken) Orno::g_bankPool->releasePartition(p);
  expectGivenBack("partition pool");

  // After all these failures a normal section still opens. It is left open on purpose of the
  // check: endWriting() ends the writer with the section still open.
  ASSERT_TRUE(writer.openSection());
  endWriting(writer);
}

// A clip storage whose text-in data file throws when it is opened.
class ThrowingStorage : public Orno::ClipCopyStorage {
 public:
  // Throws for text-in data alone, so the other files open as usual and the section fails while it
  // is being set up.
  bool openDataFile(std::uint8_t type, PFileHandle& handle, std::uint16_t bank, std::uint32_t mode) override {
    if (type == Orno::recordTextIn) throw Orno::FileIoError("test", "open", "textIn.dat", nullptr, 6, 0);
    return ClipCopyStorage::openDataFile(type, handle, bank, mode);
  }
};

TEST_F(StorageRecordingWriter, ASectionWhoseFilesThrowGivesBackWhatItTook) {
  const ClipCopyFileSizes sizes = smallClipSizes();
  makeClip(sizes);
  // This test uses its own storage in place of the fixture's, so it creates, adds, removes and
  // detaches it by hand and cannot use endWriting().
  ThrowingStorage throwing;
  throwing.online = true;
  ASSERT_TRUE(throwing.create(disk.get(), sizes, clipStorageInfo()));
  set.open();
  set.addStorage(&throwing);
  const std::uint32_t partitions = Orno::g_bankPool->freePartitions();
  RecordingWriter writer;
  writer.begin(&set);
  // The exception reaches the caller and is not turned into false, yet the banks and the partition
  // must be given back on the way out.
  EXPECT_THROW(writer.openSection(), Orno::Exception);
  EXPECT_EQ(throwing.freeBanks.count, 4u);
  EXPECT_EQ(Orno::g_bankPool->freePartitions(), partitions);
  writer.end();
  // The set belongs to the fixture and outlives this local storage, so the storage has to leave it
  // before the test returns.
  set.removeStorage(&throwing);
  throwing.detach();
}

// A recording that hits a write error or a full disk: the failure is
// reported, and what was flushed before it still reads back whole.
TEST_F(StorageRecordingWriter, FailuresAreReportedAndWhatWasFlushedStaysReadable) {
  struct Case {
    const char* name;
    std::uint32_t shortBy;
    bool textIn;  // the failure hits text-in lines instead of frames
  };
  const Case cases[] = {
      {"frames, write error", 0, false},
      {"frames, disk full", 1, false},
      {"text-in, write error", 0, true},
      {"text-in, disk full", 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ClipCopyFileSizes sizes = smallClipSizes(16 * KB, 256 * KB);
    makeClip(sizes, true);
    ASSERT_TRUE(create(sizes));
    RecordingWriter writer;
    beginWriting(writer);
    ASSERT_TRUE(writer.openSection());
    Recording rec;
    for (int t = 0; t < 8; ++t) {
      rec.frame(FrameRecord::kindVideo, static_cast<std::uint8_t>(t % 2), at(t), 5000);
      rec.line(0, at(t), "LINE " + std::to_string(t));
    }
    ASSERT_TRUE(rec.writeAll(writer));
    ASSERT_TRUE(writer.flush());
    // Taken right after the flush. The loop below adds frames to the same recording, and the ones
    // past this count are not promised to read back.
    const std::size_t committed = rec.frames.size();

    faults->handler.shortBy = c.shortBy;
    // From here on writes fail. It is switched on after the flush, so the eight frames and eight
    // lines above are already in the files.
    faults->handler.failWritesAfter(0);
    bool failed = false;
    // The failure need not show at the first record, so up to 52 are tried and the loop stops at
    // the first one refused.
    for (int t = 8; t < 60 && !failed; ++t) {
      if (c.textIn)
        failed = !writer.writeTextIn(rec.line(0, at(t), std::string(3000, 'x')));
      else
        failed = !writer.writeFrame(rec.frame(FrameRecord::kindVideo, 0, at(t), 5000));
    }
    EXPECT_TRUE(failed) << "a failed write is reported";
    const Bank* bank = c.textIn ? writer.textInWriter().bank() : writer.frameWriter().bank();
    ASSERT_NE(bank, nullptr);
    // Index and data errors are both accepted, since the test does not fix which of the two files
    // the failure hits.
    EXPECT_NE(bank->flags & Orno::bankErrorBits, 0);
    // The failure stays known after the write that met it: a later flush must not report success.
    EXPECT_FALSE(writer.flush()) << "a failed sync is reported";
    endWriting(writer);
    // Lets go of the file before the reader opens it by its path.
    disk.reset();

    ClipReader reader(path, sizes);
    ASSERT_TRUE(reader.ok);
    // A full disk may still have taken the bank record that counts a frame
    // written after the flush; the frames flushed before read back whole.
    const Bank frames = reader.bankRecord(1);
    ASSERT_GE(frames.indexUsed, 32u * committed);
    PFileHandle index, data;
    ASSERT_TRUE(reader.open(index, "frame.idx"));
    ASSERT_TRUE(reader.open(data, "frame.dat"));
    Orno::IFingerPrint chain;
    std::vector<std::uint8_t> buffer(5000);
    for (std::size_t i = 0; i < committed; ++i) {
      Orno::FrameHeader entry;
      ASSERT_TRUE(entry.readFrom(index));
      FrameRecord back;
      // Read without seeking: the records follow one another from position 0, and the payloads are
      // 5000 bytes each, just the size of the buffer.
      ASSERT_TRUE(back.readFrom(data, buffer.data(), 5000));
      ASSERT_TRUE(back.equals(entry));
      std::uint8_t field[32];
      chain.next(rec.frames[i].payload, 5000, field);
      EXPECT_EQ(std::memcmp(back.fingerprint, field, 32), 0) << i;
    }
    const Bank texts = reader.bankRecord(2);
    // Eight lines at 32 bytes each is the least that must be counted; lines written after the
    // flush may add to it.
    EXPECT_GE(texts.indexUsed, 32u * 8);
    PFileHandle textData;
    ASSERT_TRUE(reader.open(textData, "textIn.dat"));
    for (int t = 0; t < 8; ++t) {
      TextInRecord line;
      char text[16];
      ASSERT_TRUE(line.readFrom(textData, text, sizeof text));
      EXPECT_EQ(std::string(text, line.textLength), "LINE " + std::to_string(t));
    }
  }
}

}  // namespace

}  // namespace recording_writer_test
