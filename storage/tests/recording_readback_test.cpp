// A whole recording written with the bank and record writers over several
// partitions and banks, read back from its files in time order, by key, per
// camera and per kind, with every fingerprint checked; then trimmed at keys
// and read again.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "bank_file_storage.h"
#include "orno/bank_writer.h"
#include "orno/frame_reader.h"
#include "orno/rec_time_reader.h"
#include "orno/record_writers.h"

namespace recording_readback_test {

using namespace storage_test;
using Orno::Bank;
using Orno::FrameHeader;
using Orno::FrameRecord;
using Orno::Partition;
using Orno::RecordKey;

namespace {

// One frame as written: which kind of bank took it, its header fields and
// its payload.
struct Written {
  std::uint8_t type;
  std::uint8_t kind;
  std::uint8_t camera;
  std::uint8_t textCamera;
  std::uint8_t flags;
  std::uint32_t frameNumber;
  RecordKey key;
  std::vector<std::uint8_t> payload;
};

struct Line {
  RecordKey key;
  std::string text;
};

RecordKey at(int seconds) { return keyAt(seconds / 3600, seconds / 60 % 60, seconds % 60); }

bool sameFrame(const Written& a, const Written& b) {
  return a.type == b.type && a.kind == b.kind && a.camera == b.camera && a.textCamera == b.textCamera &&
         a.flags == b.flags && a.frameNumber == b.frameNumber && a.key.equals(b.key) && a.payload == b.payload;
}

using Presence = std::map<int, Orno::RecHour::Index>;  // by hour

class StorageRecordingReadback : public BankStorageTest {
 protected:
  void SetUp() override {
    BankStorageTest::SetUp();
    makeStorage(24);
  }

  // One recording of `count` moments `step` seconds apart from `start`:
  // video of cameras 0-3 in turn, audio of cameras 0 and 1 at every third
  // moment, text lines of channels 0 and 1 at every fifth, stretches of
  // event recording; cameras 0 and 2 also into their own banks; text-in
  // lines until `textUntil`; and the record-time index.
  void record(int start, int count, int step, int textUntil) {
    Partition* p = newPartition();
    Orno::FrameWriterForTimeLapse timeLapse;
    timeLapse.startTimeLapse();
    CameraFrameWriter camera0(0), camera2(2);
    Orno::TextInWriter textIn;
    ASSERT_TRUE(timeLapse.hangOnAt(p, takeBank()));
    ASSERT_TRUE(camera0.hangOnAt(p, takeBank()));
    ASSERT_TRUE(camera2.hangOnAt(p, takeBank()));
    ASSERT_TRUE(textIn.hangOnAt(p, takeBank()));
    std::map<int, std::uint32_t> numbers;
    Presence presence;
    RecordKey last;
    auto emit = [&](Orno::FrameWriter& writer, std::uint8_t type, std::uint8_t kind, std::uint8_t camera,
                    const RecordKey& key, std::uint8_t recordingClass, std::uint32_t size) {
      const std::vector<std::uint8_t> payload = pattern(size, static_cast<std::uint32_t>(written.size()));
      FrameRecord r = frame(kind, camera, key, payload, recordingClass);
      const int counter = type == Orno::recordTimeLapse ? kind * 64 + camera : 256 + camera;
      r.frameNumber = numbers[counter]++;
      ASSERT_TRUE(writer.write(r, 0));
      written.push_back({type, kind, r.camera, r.textCamera, r.flags, r.frameNumber, key, payload});
      markPresence(presence, written.back());
      last = key;
    };
    for (int k = 0; k < count; ++k) {
      if (k == count / 2) {
        // The time-lapse frames go on in a second bank.
        ASSERT_TRUE(timeLapse.sync(true));
        timeLapse.hangOff();
        ASSERT_TRUE(timeLapse.hangOnAt(p, takeBank()));
      }
      const int t = start + k * step;
      const RecordKey key = at(t);
      const std::uint8_t cls = (k / 10) % 3 == 2 ? 2 : 1;
      const std::uint8_t camera = static_cast<std::uint8_t>(k % 4);
      const std::uint32_t size = 200 + static_cast<std::uint32_t>(k * 37 % 1800);
      emit(timeLapse, Orno::recordTimeLapse, FrameHeader::kindVideo, camera, key, cls, size);
      if (camera == 0) emit(camera0, Orno::recordCameraFrames, FrameHeader::kindVideo, 0, key, cls, size);
      if (camera == 2) emit(camera2, Orno::recordCameraFrames + 2, FrameHeader::kindVideo, 2, key, cls, size);
      if (k % 3 == 0) emit(timeLapse, Orno::recordTimeLapse, FrameHeader::kindAudio, k % 2, key, cls, 320);
      if (k % 5 == 0) emit(timeLapse, Orno::recordTimeLapse, FrameHeader::kindText, k % 2, key, cls, 24);
      if (t < textUntil) {
        lines.push_back({key, "ITEM " + std::to_string(k) + " 1.25"});
        Orno::TextInRecord line;
        line.channel = 0;
        line.linePosition = Orno::TextInHeader::lineOnly;
        line.key = key;
        line.text = lines.back().text.c_str();
        line.textLength = static_cast<std::uint32_t>(lines.back().text.size());
        line.cameraMask = 1u << camera;
        ASSERT_TRUE(textIn.write(line));
      }
    }
    for (Orno::BankWriter* w : std::initializer_list<Orno::BankWriter*>{&timeLapse, &camera0, &camera2, &textIn}) {
      ASSERT_TRUE(w->sync(true));
      w->hangOff();
    }
    // The ring tables of the cameras' banks: two stretches in time order.
    for (Bank* b = p->bankList(Orno::recordCameraFrames).head; b; b = b->next) ringOf(b);
    for (Bank* b = p->bankList(Orno::recordCameraFrames + 2).head; b; b = b->next) ringOf(b);
    std::vector<Orno::RecHour::Index> hours;
    for (auto& [hour, index] : presence) hours.push_back(index);
    recTimeBank(p, hours, last);
  }
  void ringOf(Bank* bank) {
    const std::uint32_t middle = bank->indexUsed / 64 * 32;
    setSegments(bank, {{0, middle - 32}, {middle, bank->indexUsed - 32}});
  }
  static void markPresence(Presence& presence, const Written& w) {
    const int hour = w.key.dateTime.hour();
    auto [it, fresh] = presence.try_emplace(hour);
    Orno::RecHour::Index& index = it->second;
    if (fresh) {
      index.level = Orno::RecTime::levelHour;
      index.key = hourKey(hour);
    }
    const int camera = w.kind == FrameHeader::kindText ? w.textCamera : w.camera;
    const std::uint8_t bit = w.type == Orno::recordTimeLapse ? 1 : 4;
    index.cameras[camera] |= bit;
    index.minutes[w.key.dateTime.minute()][camera] |= bit;
  }

  // Every frame of every frame bank, partition by partition, bank by bank,
  // each record read whole (and its fingerprint checked by the reader).
  std::vector<Written> play() {
    std::vector<Written> seen;
    std::vector<std::uint8_t> buffer(4096);
    for (Partition* p = storage->partitionHead; p; p = p->next)
      for (int type = Orno::recordTimeLapse; type < Orno::recordCameraFrames + Orno::cameraCount; ++type)
        for (Bank* bank = p->bankList(static_cast<std::uint8_t>(type)).head; bank; bank = bank->next) {
          std::unique_ptr<Orno::FrameReader> reader = Orno::isCameraFrameType(bank->recordType)
                                                          ? std::make_unique<Orno::FrameReaderForPreEvent>()
                                                          : std::make_unique<Orno::FrameReader>();
          EXPECT_TRUE(reader->hangOn(bank, true));
          const std::uint8_t* chain = Orno::g_fingerprintChainStart;
          std::uint8_t previous[16];
          bool first = true;
          for (FrameRecord* r = reader->current(); r && r->isValid(); r = reader->moveToNext()) {
            EXPECT_TRUE(reader->readData(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
            // The chain runs through the bank in writing order (untrimmed
            // banks are read from their first record).
            if (first && bank->startPosition == 0) {
              EXPECT_EQ(std::memcmp(r->fingerprint, chain, 16), 0);
            } else if (!first) {
              EXPECT_EQ(std::memcmp(r->fingerprint, previous, 16), 0);
            }
            std::memcpy(previous, r->fingerprint + 16, 16);
            first = false;
            seen.push_back({static_cast<std::uint8_t>(type), r->kind, r->camera, r->textCamera, r->flags, r->frameNumber, r->key,
                            std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + r->payloadSize)});
          }
          reader->hangOff();
          EXPECT_EQ(bank->flags, 0);
        }
    return seen;
  }

  // Checks the storage's frames, text-in lines and record-time index
  // against what was written, as far as it lies in [from, to).
  void expectRecording(const RecordKey& from, const RecordKey& to) {
    std::vector<Written> want;
    Presence presence;
    for (const Written& w : written)
      if (from.lessOrEqual(w.key) && w.key.less(to)) {
        want.push_back(w);
        markPresence(presence, w);
      }
    const std::vector<Written> seen = play();

    // Per kind of bank, per kind of frame and per camera: the same frames in
    // the same order, and that order is time order.
    using Stream = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;
    std::map<Stream, std::vector<const Written*>> wanted, got;
    for (const Written& w : want) wanted[{w.type, w.kind, w.camera}].push_back(&w);
    for (const Written& w : seen) got[{w.type, w.kind, w.camera}].push_back(&w);
    ASSERT_EQ(wanted.size(), got.size());
    std::size_t frames = 0;
    for (auto& [stream, list] : wanted) {
      const auto& back = got[stream];
      ASSERT_EQ(list.size(), back.size()) << "type " << int(std::get<0>(stream)) << " kind "
                                          << int(std::get<1>(stream)) << " camera " << int(std::get<2>(stream));
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(sameFrame(*list[i], *back[i])) << i;
        if (i) {
          EXPECT_TRUE(back[i - 1]->key.less(back[i]->key));
        }
      }
      frames += list.size();
    }
    EXPECT_EQ(frames, seen.size());
    std::vector<const Written*> timeLapse;
    for (const Written& w : seen)
      if (w.type == Orno::recordTimeLapse) timeLapse.push_back(&w);
    for (std::size_t i = 1; i < timeLapse.size(); ++i) EXPECT_TRUE(timeLapse[i - 1]->key.lessOrEqual(timeLapse[i]->key));

    // By key: every fifth time-lapse frame is found in the bank that holds
    // its time.
    std::vector<std::uint8_t> buffer(4096);
    for (std::size_t i = 0; i < want.size(); i += 5) {
      const Written& w = want[i];
      if (w.type != Orno::recordTimeLapse) continue;
      bool found = false;
      for (Partition* p = storage->partitionHead; p && !found; p = p->next)
        for (Bank* bank = p->bankList(Orno::recordTimeLapse).head; bank && !found; bank = bank->next) {
          if (w.key.less(bank->firstKey) || bank->lastKey.less(w.key)) continue;
          Orno::FrameReader reader;
          ASSERT_TRUE(reader.hangOn(bank));
          for (FrameRecord* r = reader.findSpot(w.key, true); r && r->key.equals(w.key); r = reader.moveToNext())
            if (r->kind == w.kind && r->camera == w.camera) {
              ASSERT_TRUE(reader.readData(buffer.data(), static_cast<std::uint32_t>(buffer.size())));
              EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + r->payloadSize), w.payload);
              found = true;
              break;
            }
          reader.hangOff();
        }
      EXPECT_TRUE(found) << i;
    }

    // The record-time index of each partition, pruned to where its frame
    // banks now begin, shows the presence of the frames kept.
    Presence shown;
    for (Partition* p = storage->partitionHead; p; p = p->next)
      for (Bank* bank = p->bankList(Orno::recordRecTime).head; bank; bank = bank->next) {
        Orno::RecTimeReader reader;
        reader.setStartKeys(*p);
        ASSERT_TRUE(reader.hangOn(bank, true));
        for (Orno::RecHour::Index* hour = reader.current(); hour && hour->key.isValid(); hour = reader.moveToNext()) {
          ASSERT_NE(reader.readHour(), nullptr);
          bool any = false;
          for (std::uint8_t c : hour->cameras) any = any || c;
          if (any) shown[hour->key.dateTime.hour()].assign(*hour);
        }
        reader.hangOff();
      }
    ASSERT_EQ(shown.size(), presence.size());
    for (auto& [hour, index] : presence) {
      SCOPED_TRACE(hour);
      EXPECT_EQ(std::memcmp(shown[hour].cameras, index.cameras, sizeof index.cameras), 0);
      EXPECT_EQ(std::memcmp(shown[hour].minutes, index.minutes, sizeof index.minutes), 0);
    }
  }

  // The text-in lines of every text-in bank, in order.
  std::vector<Line> textLines() {
    std::vector<Line> back;
    for (Partition* p = storage->partitionHead; p; p = p->next)
      for (Bank* bank = p->bankList(Orno::recordTextIn).head; bank; bank = bank->next) {
        Orno::PFileHandle index, data;
        EXPECT_TRUE(bank->openIndexFile(Orno::recordTextIn, index, Orno::PFileHandle::modeRead));
        EXPECT_TRUE(bank->openDataFile(Orno::recordTextIn, data, Orno::PFileHandle::modeRead));
        for (std::uint32_t at = 0; at < bank->indexUsed; at += 32) {
          Orno::TextInHeader entry;
          EXPECT_TRUE(index.seek(Orno::PFileHandle::fromStart, at) && entry.readFrom(index));
          Orno::TextInRecord line;
          char text[256];
          EXPECT_TRUE(entry.dataPosition == 0 || data.seek(Orno::PFileHandle::fromStart, entry.dataPosition));
          EXPECT_TRUE(line.readFrom(data, text, sizeof text));
          EXPECT_TRUE(line.key.equals(entry.key));
          back.push_back({line.key, std::string(text, line.textLength)});
        }
      }
    return back;
  }
  void expectLines() {
    const auto back = textLines();
    ASSERT_EQ(back.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(back[i].key.equals(lines[i].key));
      EXPECT_EQ(back[i].text, lines[i].text);
    }
  }

  std::vector<Written> written;
  std::vector<Line> lines;
};

TEST_F(StorageRecordingReadback, WrittenRecordingReadsBackAndTrimsToExactlyTheKeptRecords) {
  const int h = 3600, m = 60;
  record(10 * h, 120, 20, 10 * h + 20 * m);           // 10:00 - 10:40
  record(11 * h + 50 * m, 90, 20, 12 * h + 10 * m);   // 11:50 - 12:20, over an hour's end
  record(13 * h, 90, 20, 13 * h + 5 * m);             // 13:00 - 13:30
  const RecordKey everything(0, Orno::packDateTime(1970, 1, 1, 0, 0, 0), 0);
  const RecordKey forever;

  reopen(false);
  int partitions = 0;
  for (Partition* p = storage->partitionHead; p; p = p->next) ++partitions;
  EXPECT_EQ(partitions, 3);
  EXPECT_EQ(storage->damagedBanks.count, 0u);
  expectRecording(everything, forever);
  expectLines();

  // Cut after a key inside the last recording (after its text-in lines) and
  // before a key inside the first (whose text-in bank is not cut).
  const RecordKey after = keyAt(13, 15, 0);
  const RecordKey before = keyAt(10, 12, 0);
  reopen(true);
  EXPECT_TRUE(storage->trimAfter(after, true));
  EXPECT_TRUE(storage->trimBefore(before, true));
  expectRecording(before, after);
  reopen(false);
  expectRecording(before, after);
  expectLines();
  EXPECT_EQ(storage->damagedBanks.count, 0u);
}

}  // namespace

}  // namespace recording_readback_test
