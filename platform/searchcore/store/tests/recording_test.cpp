// Stores written by the recording maker, read back: dates, day map, frames
// and titles agree with its manifest; the restored backup and the backup
// bank files read the same as the recorder disk; pictures decode with an
// independent decoder and show what the manifest says; audio decodes to
// the camera's tone.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <map>
#include <set>

#include "store_fixture.h"
#include "vox_g726.h"

namespace storetest {
namespace {

constexpr int kCameras = 3;
constexpr int kFps = 5;
// With five pictures a second, a key picture every five means one a second.
constexpr int kGop = 5;

// The tests share one recording, as copying it for each would be slow; they must therefore leave
// its stores unchanged. Each test opens the store for itself through Disk().
class Recording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    machine_ = new Machine();
    manifest_ = new st::Manifest();
    // The build's recording (build/storerec, made once for every test
    // here): cameras of kFps pictures a second with a key picture every
    // kGop, audio, text-in and motion; two clips on one day with a gap, one
    // two days later that runs past midnight; 70 s each so that clips cross
    // minute boundaries.
    ASSERT_TRUE(machine_->CopyRecording(std::string(VISTREL_BUILD_DIR) + "/storerec", manifest_));
    // The constants above are only expectations about a recording made elsewhere, so they are
    // checked before a test relies on them.
    ASSERT_EQ(manifest_->cameras.size(), static_cast<std::size_t>(kCameras));
    for (const auto& c : manifest_->cameras) {
      EXPECT_EQ(c.fps, kFps);
      EXPECT_EQ(c.gop, kGop);
    }
  }
  static void TearDownTestSuite() {
    delete manifest_;
    delete machine_;
  }
  static std::shared_ptr<const st::BankStore> Disk() { return OpenOk(manifest_->StoreFolder("KTBANK")); }

  static Machine* machine_;
  static st::Manifest* manifest_;
};
Machine* Recording::machine_ = nullptr;
st::Manifest* Recording::manifest_ = nullptr;

TEST_F(Recording, DatesAndDayMapAgreeWithTheManifest) {
  auto store = Disk();
  ASSERT_NE(store, nullptr);
  const std::vector<std::int32_t> days = store->RecordedDays();
  EXPECT_EQ(days, manifest_->days);
  ASSERT_EQ(days.size(), 3u);  // the last clip runs past midnight
  // The starting time lies an hour into the second day, and that day is still listed: a day counts
  // when it is not over at the given time.
  EXPECT_EQ(store->RecordedDays(days[1] + 3600), std::vector<std::int32_t>(days.begin() + 1, days.end()));

  std::vector<std::int8_t> map(st::kDayMapBytes);
  for (std::int32_t day : days) {
    SCOPED_TRACE(day);
    store->FillDayMap(day, map.data());
    // The minutes that should be marked, from the clips cut to this day. A clip's end is not part
    // of it, and the clip running past midnight gives minutes to both of its days.
    std::set<int> minutes;
    for (const auto& c : manifest_->clips) {
      for (std::int32_t t = std::max(c.start, day); t < std::min(c.end, day + 86400); ++t) minutes.insert((t - day) / 60);
    }
    for (std::size_t row = 0; row < st::kDayMapRows; ++row) {
      // Cameras and sound run through whole clips, so each camera row and the audio row must show
      // the same minutes, and the other rows must stay empty.
      const bool recorded = static_cast<int>(row) < kCameras || row == st::kDayMapAudioRow;
      for (int m = 0; m < 1440; ++m) {
        const std::int8_t b = map[row * st::kDayMapRowBytes + m];
        ASSERT_EQ(b != 0, recorded && minutes.count(m) > 0) << "row " << row << " minute " << m;
      }
    }
    for (const auto& e : manifest_->motion) {
      if (e.start < day || e.start >= day + 86400) continue;
      // Motion takes the place of the plain record type in the minute where the event starts.
      EXPECT_EQ(map[e.camera * st::kDayMapRowBytes + (e.start - day) / 60], st::kRecordTypeMotion);
    }
  }
  // Starts at -2 because -1 is a real answer, the one for a day without pictures.
  int camera = -2;
  std::int32_t last = 0;
  camera = store->LastRecordedCamera(days[0], &last);
  // In the last second of a clip the highest camera comes last. The first two clips share the
  // first day, so that second is the one before the second clip's end.
  EXPECT_EQ(camera, kCameras - 1);
  EXPECT_EQ(last, manifest_->clips[1].end - 1);
  // The last clip is two days later, so the day after the first holds nothing.
  EXPECT_EQ(store->LastRecordedCamera(days[0] + 86400, &last), -1);
}

// The manifest says which day each receipt is on: its clip's day, even
// for the clip that runs on past midnight.
TEST_F(Recording, ReceiptsFallOnTheDaysTheManifestNames) {
  const auto& m = *manifest_;
  ASSERT_EQ(m.days.size(), 3u);
  ASSERT_EQ(m.textIn.size(), 6u);  // two a clip
  for (std::size_t i = 0; i < m.textIn.size(); ++i) {
    SCOPED_TRACE(i);
    const std::int32_t t = m.textIn[i].time;
    // Two receipts a clip and two clips on the first day put receipts 0 to 3 there; the last two
    // belong to the second recorded day.
    EXPECT_EQ(m.DayOf(t), m.days[i < 4 ? 0 : 1]);
    std::time_t tt = t;
    std::tm local = *std::localtime(&tt);
    // Days start at local midnight, so the seconds since the day's start must equal the local
    // clock's reading: 09:00:40 is 32440.
    EXPECT_EQ(t - m.DayOf(t), local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  }
  // A time before the first recorded day has no day and gives 0. The last clip's final second,
  // past midnight, falls on the third day.
  EXPECT_EQ(m.DayOf(m.days[0] - 1), 0);
  EXPECT_EQ(m.DayOf(m.clips.back().end - 1), m.days[2]);
}

TEST_F(Recording, FramesComeInTimeOrderAndAgreeWithTheManifest) {
  auto store = Disk();
  ASSERT_NE(store, nullptr);
  const auto& frames = store->frames();
  EXPECT_EQ(store->skippedEntries(), 0u);
  std::map<int, std::uint32_t> pictures, audio;
  std::size_t text = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (i > 0) {
      // Order is by time, then ticks; equal pairs are allowed, since several cameras may record at
      // the same moment.
      ASSERT_TRUE(frames[i - 1].time < frames[i].time ||
                  (frames[i - 1].time == frames[i].time && frames[i - 1].ticks <= frames[i].ticks));
    }
    const std::uint8_t kind = frames[i].Kind();
    if (IsPictureKind(kind)) ++pictures[frames[i].GetCamID()];
    if (kind == kFrameKindAudio) ++audio[frames[i].GetCamID()];
    if (kind == kFrameKindText) ++text;
  }
  for (const auto& f : manifest_->frames) {
    EXPECT_EQ(pictures[f.camera], f.count);
    std::int32_t first = 0, last = 0;
    ASSERT_TRUE(store->RecordingPeriod(f.camera, &first, &last));
    EXPECT_EQ(first, f.first);
    EXPECT_EQ(last, f.last);
  }
  // Both start at 1 so that a reset to 0 can be seen. Cameras count from 0, which makes number
  // kCameras the first without a recording.
  std::int32_t first = 1, last = 1;
  EXPECT_FALSE(store->RecordingPeriod(kCameras, &first, &last));
  EXPECT_EQ(first, 0);
  std::map<int, std::uint32_t> expectedAudio;
  // Blocks are summed by camera, as the manifest may list a camera's sound in more than one piece.
  // Comparing the whole maps also catches sound on a camera that should have none.
  for (const auto& a : manifest_->audio) expectedAudio[a.camera] += a.blocks;
  EXPECT_EQ(audio, expectedAudio);

  // Receipts: their lines and the total of their last line.
  ASSERT_EQ(text, manifest_->textIn.size());
  ASSERT_EQ(text, 6u);
  st::FrameReader reader(store);
  std::size_t n = 0;
  for (const IInxData& r : frames) {
    if (r.Kind() != kFrameKindText) continue;
    st::Frame f;
    ASSERT_EQ(reader.Read(r, &f), st::StoreError::kOk);
    // Text-in frames and the manifest's receipts are both in time order, so the n-th of one
    // belongs to the n-th of the other.
    const auto& expected = manifest_->textIn[n++];
    EXPECT_EQ(r.time, expected.time);
    EXPECT_EQ(r.GetCamID(), expected.camera);
    const std::uint32_t events = st::GetLe32(f.data + 20);
    EXPECT_EQ(static_cast<int>(events), expected.lines);
    // The events start at offset 40, each with 12 bytes of its own head, whose first four are the
    // text's length. An event of 30 characters at 40 is thus followed by one at 82.
    std::size_t pos = 40;
    std::string line;
    for (std::uint32_t e = 0; e < events; ++e) {
      const std::uint32_t length = st::GetLe32(f.data + pos);
      line.assign(reinterpret_cast<const char*>(f.data + pos + 12), length);
      pos += 12 + length;
    }
    // After the loop `line` holds the last event's text. The total is read as two whole numbers to
    // avoid rounding: "TOTAL 12.34" gives 12 * 100 + 34 = 1234 cents.
    long long units = 0, cents = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "TOTAL %lld.%lld", &units, &cents), 2) << line;
    EXPECT_EQ(units * 100 + cents, expected.totalCents);
  }
}

TEST_F(Recording, TitlesComeFromTheStore) {
  // The restored backup must carry the same site, camera and sensor names as the recorder disk.
  for (const char* kind : {"KTBANK", "KUBANK"}) {
    auto store = OpenOk(manifest_->StoreFolder(kind));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->titles().site, "Corner Shop");
    EXPECT_EQ(store->titles().recorderName, "Corner Shop");
    for (const auto& c : manifest_->cameras) EXPECT_EQ(store->titles().cameras[c.number], c.title);
    for (const auto& s : manifest_->sensors) EXPECT_EQ(store->titles().sensors[s.number], s.title);
  }
}

TEST_F(Recording, RestoredBackupAndBankFilesReadAsTheRecorderDisk) {
  auto disk = Disk();
  auto restored = OpenOk(manifest_->StoreFolder("KUBANK"));
  std::shared_ptr<const st::BankStore> media;
  ASSERT_EQ(st::BankStore::OpenBankFiles(manifest_->bankFiles, &media), st::StoreError::kOk);
  ASSERT_NE(disk, nullptr);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(disk->kind(), st::StoreKind::kRecorderDisk);
  EXPECT_EQ(restored->kind(), st::StoreKind::kRestoredBackup);
  EXPECT_EQ(media->kind(), st::StoreKind::kBankFiles);
  st::FrameReader a(disk), b(restored), c(media);
  for (const auto* other : {restored.get(), media.get()}) {
    // The counts are compared first, because the loop below uses one frame number for all three
    // stores.
    ASSERT_EQ(other->frames().size(), disk->frames().size());
    EXPECT_EQ(other->RecordedDays(), disk->RecordedDays());
  }
  for (std::size_t i = 0; i < disk->frames().size(); ++i) {
    const IInxData& x = disk->frames()[i];
    st::Frame fa, fb, fc;
    ASSERT_EQ(a.Read(x, &fa), st::StoreError::kOk);
    for (auto [reader, store, out] : {std::tuple{&b, restored.get(), &fb}, std::tuple{&c, media.get(), &fc}}) {
      const IInxData& y = store->frames()[i];
      // The records are turned back into index entries for the comparison, so that the form stored
      // on disk is what has to agree.
      ASSERT_TRUE(IInxEntry::FromRecord(x) == IInxEntry::FromRecord(y)) << i;
      ASSERT_EQ(reader->Read(y, out), st::StoreError::kOk);
      ASSERT_EQ(out->size, fa.size);
      ASSERT_TRUE(std::equal(fa.data, fa.data + fa.size, out->data)) << i;
    }
  }
  // The restored store's system record follows the restore rules.
  std::ifstream sys(machine_->Host('F') + "/KUBANK/sysinfo", std::ios::binary);
  // The buffer starts zeroed, so a missing or short file fails the comparisons below instead of
  // leaving stray values in them.
  std::vector<std::uint8_t> s(st::kSysInfoSize);
  sys.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size()));
  EXPECT_EQ(st::GetLe32(&s[0]), st::kStoreMagic);
  EXPECT_EQ(st::GetLe32(&s[st::kSysParamOffset + 8]), 512000u);
  EXPECT_EQ(st::FieldText(&s[st::kSysTable1Offset], 32), "Entrance 1");
}

TEST_F(Recording, GroupsOfPicturesStartAtTheirKeyAndReadBackwards) {
  auto store = Disk();
  const auto& frames = store->frames();
  const std::int32_t at = manifest_->clips[0].start + 20;
  // Seek gives the first frame at or after the time and ticks. The frame it finds must not be
  // earlier, and the one before must be; `at` is 20 seconds into the clip, so there is one before.
  const std::size_t seek = store->Seek(at, 100);
  ASSERT_LT(seek, frames.size());
  EXPECT_TRUE(frames[seek].time > at || (frames[seek].time == at && frames[seek].ticks >= 100));
  EXPECT_TRUE(frames[seek - 1].time < at || (frames[seek - 1].time == at && frames[seek - 1].ticks < 100));

  // NextOfCamera begins at the index it is given and may return that same one, which is why the
  // loops below go on from i + 1. It also stops at the camera's sound and text-in, hence the check
  // for pictures.
  const std::size_t picture = store->NextOfCamera(seek, 1);
  ASSERT_NE(picture, st::kNoFrame);
  std::size_t i = picture;
  while (!IsPictureKind(frames[i].Kind())) i = store->NextOfCamera(i + 1, 1);
  const std::size_t key = store->KeyPictureFor(i);
  ASSERT_NE(key, st::kNoFrame);
  EXPECT_TRUE(IsKeyPictureKind(frames[key].Kind()));
  EXPECT_EQ(frames[key].GetCamID(), 1);
  // The group from its key to the picture, forwards then backwards.
  std::vector<std::size_t> group;
  for (std::size_t k = key; k <= i; k = store->NextOfCamera(k + 1, 1))
    if (IsPictureKind(frames[k].Kind())) group.push_back(k);
  // A group runs from its key picture to the picture sought: five pictures at most, with no second
  // key among them.
  EXPECT_LE(group.size(), static_cast<std::size_t>(kGop));
  for (std::size_t k = 1; k < group.size(); ++k) EXPECT_FALSE(IsKeyPictureKind(frames[group[k]].Kind()));
  // Separate readers, so that the backward reads cannot lean on anything the forward reader has
  // already loaded.
  st::FrameReader forward(store), backward(store);
  std::vector<std::vector<std::uint8_t>> payloads;
  for (std::size_t k : group) {
    st::Frame f;
    ASSERT_EQ(forward.Read(frames[k], &f), st::StoreError::kOk);
    // The bytes are copied, so the comparison does not depend on how long f.data stays valid after
    // the next read.
    payloads.emplace_back(f.data, f.data + f.size);
  }
  // Counting down in the condition lets the unsigned index reach 0 without wrapping round.
  for (std::size_t k = group.size(); k-- > 0;) {
    st::Frame f;
    ASSERT_EQ(backward.Read(frames[group[k]], &f), st::StoreError::kOk);
    EXPECT_EQ(std::vector<std::uint8_t>(f.data, f.data + f.size), payloads[k]);
  }
  EXPECT_EQ(store->PrevOfCamera(key, 1) < key, true);
  // The index one past the last frame is accepted and has no key picture.
  EXPECT_EQ(store->KeyPictureFor(frames.size()), st::kNoFrame);
}

TEST_F(Recording, BackupDriveOpensItsRestoredStoreOrItsBankFiles) {
  EXPECT_EQ(st::FindBackupBankFiles('E'), manifest_->bankFiles);
  struct Case {
    char drive;
    st::StoreError code;
    st::StoreKind kind;
  };
  // Drive E holds bank files and drive F a restored store. Drive D has the recorder's own store,
  // which is not a backup, so it gives kNoStore; the kind in that row is not looked at.
  for (const Case& c : {Case{'E', st::StoreError::kOk, st::StoreKind::kBankFiles},
                        Case{'F', st::StoreError::kOk, st::StoreKind::kRestoredBackup},
                        Case{'D', st::StoreError::kNoStore, st::StoreKind::kBankFiles}}) {
    SCOPED_TRACE(c.drive);
    std::shared_ptr<const st::BankStore> store;
    ASSERT_EQ(st::BankStore::OpenBackupDrive(c.drive, &store), c.code);
    if (c.code != st::StoreError::kOk) continue;
    EXPECT_EQ(store->kind(), c.kind);
    EXPECT_EQ(store->RecordedDays(), manifest_->days);
  }
}

// Decodes a camera's access units of one clip with ffmpeg into raw I420.
std::vector<std::uint8_t> DecodeWithFfmpeg(const st::BankStore& store, const std::string& home, int camera,
                                           std::int32_t from, std::int32_t to, int* pictures) {
  // The reader wants shared ownership, but the store belongs to the caller. The empty deleter
  // lends it without freeing it, so the caller must keep the store alive during this call.
  st::FrameReader reader(std::shared_ptr<const st::BankStore>(&store, [](const st::BankStore*) {}));
  const std::string in = home + "/cam.h264", out = home + "/cam.yuv";
  std::ofstream stream(in, std::ios::binary);
  *pictures = 0;
  // Takes the pictures from `from` up to but not including `to`. The range should start at a key
  // picture, as a dependent one cannot be decoded without it.
  for (std::size_t i = store.Seek(from); i < store.frames().size() && store.frames()[i].time < to; ++i) {
    const IInxData& r = store.frames()[i];
    if (r.GetCamID() != camera || !IsPictureKind(r.Kind())) continue;
    st::Frame f;
    if (reader.Read(r, &f) != st::StoreError::kOk) return {};
    stream.write(reinterpret_cast<const char*>(f.data), static_cast<std::streamsize>(f.size));
    ++*pictures;
  }
  // Closed before ffmpeg starts, so that the last buffered bytes are in the file.
  stream.close();
  const std::string cmd = "ffmpeg -v error -y -f h264 -i " + in + " -f rawvideo -pix_fmt yuv420p " + out;
  // A failed run gives an empty result, which the callers notice by comparing the size with the
  // number of pictures.
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream yuv(out, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(yuv), {});
}

TEST_F(Recording, PicturesDecodeAndShowTimeHueAndMotion) {
  auto store = Disk();
  const auto& clip = manifest_->clips[0];
  const int w = 352, h = 288;
  // I420 holds the brightness plane and two colour planes of a quarter its size: 352 * 288 * 3 / 2
  // = 152064 bytes a picture.
  const std::size_t size = w * h * 3 / 2;
  std::map<int, std::pair<int, int>> chroma;
  for (int camera = 0; camera < 2; ++camera) {
    int pictures = 0;
    const auto yuv = DecodeWithFfmpeg(*store, machine_->home(), camera, clip.start, clip.end, &pictures);
    ASSERT_EQ(pictures, (clip.end - clip.start) * kFps);
    ASSERT_EQ(yuv.size(), size * pictures);
    const st::Manifest::Span* motion = nullptr;
    for (const auto& m : manifest_->motion)
      if (m.camera == camera && m.start >= clip.start && m.end <= clip.end) motion = &m;
    ASSERT_NE(motion, nullptr);
    // A clip of 70 s at five a second has 350 pictures, so 349 is the last one.
    for (int k : {0, 1, 7, 120, 349}) {
      const std::uint8_t* y = &yuv[size * k];
      const std::int64_t ms = static_cast<std::int64_t>(clip.start) * 1000 + k * 1000 / kFps;
      // The bar moves 4 pixels every 40 ms and wraps at w - 8 = 344, so its place follows from the
      // time alone. Pictures are 200 ms apart, which moves it 20 pixels from one to the next.
      const int bar = static_cast<int>(((ms / 40) * 4) % (w - 8));
      const int row = 10;
      // Four pixels in is the middle of the bar, away from edges that coding may blur. The point
      // half a width further on must be darker, or a plain white picture would pass.
      EXPECT_GT(y[row * w + bar + 4], 200) << "frame " << k;
      const int away = (bar + w / 2) % (w - 8);
      EXPECT_LT(y[row * w + away], 180) << "frame " << k;
      // The moving square lies in the lower half while the event lasts.
      const std::int32_t t = static_cast<std::int32_t>(ms / 1000);
      const bool during = t >= motion->start && t < motion->end;
      // Counts nearly white points in the lower half, leaving out those within 8 pixels of the
      // bar's middle, since the bar is bright too. More than 50 of them must mean motion, and
      // fewer none.
      int white = 0;
      for (int yy = h / 2; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) white += y[yy * w + xx] > 245 && std::abs(xx - bar - 4) > 8;
      EXPECT_EQ(white > 50, during) << "frame " << k;
    }
    // Mean chroma of the first picture (no motion yet; the bar is narrow).
    long su = 0, sv = 0;
    // The colour planes follow the brightness plane, the first at w * h = 101376 and the second at
    // w * h * 5 / 4 = 126720.
    for (int i = 0; i < w * h / 4; ++i) su += yuv[w * h + i], sv += yuv[w * h * 5 / 4 + i];
    chroma[camera] = {static_cast<int>(su / (w * h / 4)), static_cast<int>(sv / (w * h / 4))};
  }
  // The two cameras must differ clearly in colour, which shows that their pictures were not mixed
  // up.
  EXPECT_GT(std::abs(chroma[0].first - chroma[1].first) + std::abs(chroma[0].second - chroma[1].second), 20);
}

// Camera `camera`'s audio blocks before `before`, decoded.
std::vector<short> DecodeAudio(const std::shared_ptr<const st::BankStore>& store, int camera, std::int32_t before) {
  st::FrameReader reader(store);
  // One decoder runs through all the blocks in order: G.726 works from the samples before, so a
  // fresh decoder for each block would have to settle again.
  void* decoder = vox_g726_CreateObject();
  vox_g726_DecoderInit(decoder, st::kAudioG726Rate);
  std::vector<short> pcm, block(16000);
  for (const IInxData& r : store->frames()) {
    if (r.Kind() != kFrameKindAudio || r.GetCamID() != camera || r.time >= before) continue;
    st::Frame f;
    int bytes = 0;
    // A failed read or decode ends the loop and leaves too few samples, which the callers find by
    // checking the length.
    if (reader.Read(r, &f) != st::StoreError::kOk ||
        !vox_g726_convert2LinearPCM(decoder, f.data, block.data(), static_cast<int>(f.size), &bytes, 1, false))
      break;
    // `bytes` counts bytes and a sample has two.
    pcm.insert(pcm.end(), block.begin(), block.begin() + bytes / 2);
  }
  vox_g726_DestroyObject(decoder);
  return pcm;
}

// After the coder settles (its first second): the tone's frequency from
// zero crossings, its level from RMS.
void ExpectTone(const std::vector<short>& pcm, double hz) {
  // At 8000 samples a second this leaves more than a second to measure after the first is passed
  // over.
  ASSERT_GT(pcm.size(), 16000u);
  int crossings = 0;
  double energy = 0;
  for (std::size_t i = 8000; i < pcm.size(); ++i) {
    crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
    energy += static_cast<double>(pcm[i]) * pcm[i];
  }
  const double seconds = (pcm.size() - 8000) / 8000.0;
  // A tone changes sign twice in each cycle: 350 Hz gives 700 crossings a second, and half of them
  // is the frequency.
  EXPECT_NEAR(crossings / 2.0 / seconds, hz, 4);
  // A sine with a peak of 8000 has an RMS of 8000 / sqrt(2), about 5657; 800 either way allows for
  // coding loss.
  EXPECT_NEAR(std::sqrt(energy / (pcm.size() - 8000)), 8000 / std::sqrt(2.0), 800);
}

TEST_F(Recording, AudioDecodesToTheCameraTone) {
  const int camera = 2;
  const std::vector<short> pcm = DecodeAudio(Disk(), camera, manifest_->clips[0].end);
  // 70 seconds at 8000 samples, so no block of the clip is missing. Camera 2 should sound at 300 +
  // 50 * 2 = 400 Hz.
  ASSERT_EQ(pcm.size(), 70u * 8000);
  ExpectTone(pcm, 300 + 50 * camera);
}

TEST(RecordingSizes, EveryPictureSizeRecordsAndDecodes) {
  Machine machine;
  // The place in this table is the size code given to the maker and expected back in the index
  // entry.
  constexpr int kSizes[18][2] = {{160, 120}, {320, 240}, {640, 480}, {640, 240}, {336, 224}, {672, 224},
                                 {672, 448}, {336, 272}, {672, 272}, {672, 544}, {176, 120}, {352, 240},
                                 {704, 240}, {704, 480}, {176, 144}, {352, 288}, {704, 288}, {704, 576}};
  for (int code = 0; code < 18; ++code) {
    SCOPED_TRACE(code);
    st::Manifest m;
    // One camera at two pictures a second for one second makes the two frames expected below.
    ASSERT_TRUE(machine.Make("--cameras 1 --fps 2 --gop 2 --clip 1796634000,1 --size " + std::to_string(code), &m));
    auto store = OpenOk("D:\\KTBANK");
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->frames().size(), 2u);
    st::FrameReader reader(store);
    for (const IInxData& r : store->frames()) {
      st::Frame f;
      ASSERT_EQ(reader.Read(r, &f), st::StoreError::kOk);
      EXPECT_EQ(f.width, kSizes[code][0]);
      EXPECT_EQ(f.height, kSizes[code][1]);
      EXPECT_EQ(r.SizeCode(), code);
      const bool field = code == 3 || code == 12 || code == 16;
      EXPECT_EQ(r.Kind(), field ? kFrameKindKeyField : kFrameKindKey);  // gop 2 at 2 fps: key, then dependent
      // Only the first frame is looked at here, the key picture; the decoding below covers both.
      break;
    }
    int pictures = 0;
    // The range from 0 to the highest time takes in the whole store.
    const auto yuv = DecodeWithFfmpeg(*store, machine.home(), 0, 0, 0x7FFFFFFF, &pictures);
    EXPECT_EQ(yuv.size(), static_cast<std::size_t>(kSizes[code][0] * kSizes[code][1] * 3 / 2 * pictures));
  }
}

TEST(RecordingCameras, ThirtyTwoCamerasKeepTheirNumbers) {
  Machine machine;
  st::Manifest m;
  ASSERT_TRUE(machine.Make("--cameras 32 --fps 1 --gop 1 --size 160x120 --audio on --clip 1796634000,2", &m));
  auto store = OpenOk("D:\\KTBANK");
  ASSERT_NE(store, nullptr);
  std::map<int, int> pictures, audio;
  // The recording has pictures and sound only, so a frame that is not a picture is counted as
  // sound.
  for (const IInxData& r : store->frames()) ++(IsPictureKind(r.Kind()) ? pictures : audio)[r.GetCamID()];
  ASSERT_EQ(pictures.size(), 32u);
  for (int c = 0; c < 32; ++c) {
    // Two seconds give two pictures at one a second, and two sound blocks at one block a second.
    EXPECT_EQ(pictures[c], 2) << c;
    EXPECT_EQ(audio[c], 2) << c;
  }
  std::vector<std::int8_t> map(st::kDayMapBytes);
  store->FillDayMap(m.days.at(0), map.data());
  const int minute = (1796634000 - m.days[0]) / 60;
  for (int c = 0; c < 32; ++c) EXPECT_EQ(map[c * st::kDayMapRowBytes + minute], st::kRecordTypeNormal) << c;
  // Camera 31 is the last of the 32, so its title shows that the title table is read to its end.
  EXPECT_EQ(store->titles().cameras[31], m.cameras.at(31).title);
}

// A long recording made the demo's way: groups of plain pictures written
// again, the cameras on worker threads, sound on chosen cameras only and
// motion events of a set length. Every picture still decodes with the bar
// where its time puts it, and the settled tone still decodes to the tone.
TEST(RecordingMaker, ReusedGroupsAndChosenSoundRecordWhatTheManifestSays) {
  Machine machine;
  st::Manifest m;
  constexpr int kLength = 200;  // more than one cycle of the bar's groups
  ASSERT_TRUE(machine.Make("--cameras 3 --size 352x288 --fps 5 --gop 5 --audio on --audio-cameras 2 --motion 2 "
                           "--motion-length 10 --textin 3 --reuse-groups on --threads 3 --clip 2026-12-07T09:00:00,200",
                           &m));
  auto store = OpenOk(m.StoreFolder("KTBANK"));
  ASSERT_NE(store, nullptr);
  // Sound on camera 2 alone, every second of the clip.
  ASSERT_EQ(m.audio.size(), 1u);
  // The option counts cameras from 1 and the manifest from 0: camera 2 on the command line is
  // number 1 here.
  EXPECT_EQ(m.audio[0].camera, 1);
  std::map<int, int> blocks;
  for (const IInxData& r : store->frames())
    if (r.Kind() == kFrameKindAudio) ++blocks[r.GetCamID()];
  EXPECT_EQ(blocks, (std::map<int, int>{{1, kLength}}));
  // Two motion events of 10 s on every camera.
  ASSERT_EQ(m.motion.size(), 6u);
  for (const auto& e : m.motion) EXPECT_EQ(e.end - e.start, 10);

  const int w = 352, h = 288;
  const std::size_t size = w * h * 3 / 2;
  const auto& clip = m.clips[0];
  for (int camera = 0; camera < 3; ++camera) {
    SCOPED_TRACE(camera);
    int pictures = 0;
    const auto yuv = DecodeWithFfmpeg(*store, machine.home(), camera, clip.start, clip.end, &pictures);
    ASSERT_EQ(pictures, kLength * 5);
    ASSERT_EQ(yuv.size(), size * pictures);
    // Steps of 7 against groups of 5 fall on places 0, 2, 4, 1 and 3 in turn, so key pictures and
    // every place after them are checked while only a seventh of the pictures is looked at.
    for (int k = 0; k < pictures; k += 7) {
      const std::int64_t ms = static_cast<std::int64_t>(clip.start) * 1000 + k * 1000 / 5;
      const int bar = static_cast<int>(((ms / 40) * 4) % (w - 8));
      const std::uint8_t* y = &yuv[size * k];
      // A group written again at the wrong time would show its bar in another place than the one
      // worked out from the clock.
      ASSERT_GT(y[10 * w + bar + 4], 200) << "picture " << k;
      ASSERT_LT(y[10 * w + (bar + w / 2) % (w - 8)], 180) << "picture " << k;
    }
  }
  // The settled tone of camera 2 decodes to its 350 Hz.
  const std::vector<short> pcm = DecodeAudio(store, 1, clip.end);
  ASSERT_EQ(pcm.size(), static_cast<std::size_t>(kLength) * 8000);
  ExpectTone(pcm, 350);
}

TEST(RecordingMaker, RefusesBadOptions) {
  Machine machine;
  const std::string bin = std::string(VISTREL_BIN_DIR) + "/mkrecording ";
  // Each line has one thing wrong: no drive, 33 cameras, a size outside the table, a second clip
  // starting 30 s into the first, neither length nor clip, no pictures a second, a restore drive
  // without a backup, sound on a third camera of two, a switch neither on nor off, and no threads.
  for (const char* args : {"--cameras 2 --length 5", "--drive D --cameras 33 --length 5", "--drive D --size 100x100 --length 5",
                           "--drive D --clip 1796634000,60 --clip 1796634030,60", "--drive D", "--drive D --fps 0 --length 5",
                           "--drive D --restore-drive F --length 5", "--drive D --cameras 2 --audio on --audio-cameras 3 --length 5",
                           "--drive D --reuse-groups maybe --length 5", "--drive D --threads 0 --length 5"}) {
    SCOPED_TRACE(args);
    const std::string cmd = bin + args + " > /dev/null 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
  }
}

TEST(ManifestText, ReadsBackWhatItWritesAndNamesABadLine) {
  st::Manifest m;
  m.stores.push_back({"KTBANK", "D:\\KTBANK"});
  // The path has runs of blanks in it, which must come back unchanged and not be taken for gaps
  // between fields.
  m.bankFiles.push_back("E:\\Site            0000000000\\0000000000Site            17966340001796634070200000000.idt");
  m.site = "Two Words";
  m.cameras.push_back({0, 352, 288, 15, 5, 5, "Front Door"});
  m.days = {1796601600};
  m.textIn.push_back({1, 1796634040, 1234, 5});
  st::Manifest back;
  std::string error;
  ASSERT_TRUE(st::Manifest::Parse(m.Text(), &back, &error)) << error;
  // Writing the parsed manifest again and comparing the texts covers the filled fields at once.
  EXPECT_EQ(back.Text(), m.Text());
  EXPECT_EQ(back.bankFiles, m.bankFiles);
  EXPECT_EQ(back.cameras[0].title, "Front Door");
  // The first line is good and the second has a word where a number belongs. The message counts
  // lines from 1 and repeats the bad one.
  EXPECT_FALSE(st::Manifest::Parse("site x\nframes 1 two 3 4\n", &back, &error));
  EXPECT_EQ(error, "line 2: frames 1 two 3 4");
}

}  // namespace
}  // namespace storetest
