#include "ClipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace clip_builder_test {

using clipbuild::ItemKey;
using clipbuild::Merge;
using clipbuild::MergeAction;
using clipbuild::MergeInput;
using clipbuild::Stream;

namespace {

MergeInput AllPending(ItemKey video, ItemKey audio, ItemKey text, bool perCamera) {
  MergeInput in;
  in.videoPending = true;
  in.video = video;
  in.withAudio = in.audioPending = true;
  in.audio = audio;
  in.perCameraAudio = perCamera;
  in.withTextIn = in.textInPending = true;
  in.textIn = text;
  in.rangeEnd = 1000;
  return in;
}

}  // namespace

TEST(ClipMerge, AsksForTheStreamsInOrderUntilEachHasAnItem) {
  MergeInput in;
  in.withAudio = in.withTextIn = true;
  in.rangeEnd = 1000;
  EXPECT_EQ(Merge(in).stream, Stream::kVideo);
  EXPECT_EQ(Merge(in).action, MergeAction::kRequest);
  in.videoPending = true;
  in.video = {100, 0};
  EXPECT_EQ(Merge(in).stream, Stream::kAudio);
  EXPECT_EQ(Merge(in).action, MergeAction::kRequest);
  in.audioEnded = true;  // an ended stream is never asked for again
  EXPECT_EQ(Merge(in).stream, Stream::kTextIn);
  EXPECT_EQ(Merge(in).action, MergeAction::kRequest);
  in.textInEnded = true;
  EXPECT_EQ(Merge(in).action, MergeAction::kWrite);
  EXPECT_EQ(Merge(in).stream, Stream::kVideo);
  // Streams the clip does not carry are not waited for.
  MergeInput videoOnly;
  videoOnly.videoPending = true;
  videoOnly.rangeEnd = 1000;
  EXPECT_EQ(Merge(videoOnly).action, MergeAction::kWrite);
}

TEST(ClipMerge, EarliestPendingItemIsWritten) {
  struct Case {
    const char* name;
    ItemKey video, audio, text;
    bool perCamera;
    Stream stream;
    bool clearsFraction;
  };
  const Case cases[] = {
      {"per camera: equal keys keep video first", {100, 400}, {100, 400}, {200, 0}, true, Stream::kVideo, false},
      {"per camera: audio earlier by milliseconds", {100, 400}, {100, 396}, {200, 0}, true, Stream::kAudio, false},
      {"per camera: audio later", {100, 400}, {100, 404}, {200, 0}, true, Stream::kVideo, false},
      {"shared: audio of the frame's second goes first", {100, 0}, {100, 900}, {200, 0}, false, Stream::kAudio, true},
      {"shared: audio of an earlier second", {101, 500}, {100, 500}, {200, 0}, false, Stream::kAudio, true},
      {"shared: audio of a later second waits", {100, 996}, {101, 0}, {200, 0}, false, Stream::kVideo, false},
      {"text equal to the candidate comes after it", {100, 400}, {300, 0}, {100, 400}, true, Stream::kVideo, false},
      {"text earlier than video", {100, 400}, {300, 0}, {100, 399}, true, Stream::kTextIn, false},
      {"text earlier than a chosen audio block", {100, 400}, {100, 0}, {99, 999}, false, Stream::kTextIn, true},
      {"text at the shared block's second, after it", {100, 400}, {100, 800}, {100, 0}, false, Stream::kAudio, true},
  };
  for (const Case& c : cases) {
    const auto step = Merge(AllPending(c.video, c.audio, c.text, c.perCamera));
    EXPECT_EQ(step.action, MergeAction::kWrite) << c.name;
    EXPECT_EQ(step.stream, c.stream) << c.name;
    EXPECT_EQ(step.clearsAudioFraction, c.clearsFraction) << c.name;
    EXPECT_EQ(step.keepsMilliseconds, c.stream == Stream::kAudio) << c.name;
  }
}

TEST(ClipMerge, RangeEndAndStaleSharedAudio) {
  // Nothing after the range end is written, whichever stream holds it.
  auto past = AllPending({1001, 0}, {1002, 0}, {1003, 0}, true);
  EXPECT_EQ(Merge(past).action, MergeAction::kPastEnd);
  EXPECT_EQ(Merge(past).key.seconds, 1001);
  // The earliest item inside the range is still written.
  past.rangeEnd = 1001;
  EXPECT_EQ(Merge(past).action, MergeAction::kWrite);

  // A shared block more than one second older than the frame is dropped...
  auto stale = AllPending({102, 0}, {100, 0}, {500, 0}, false);
  EXPECT_EQ(Merge(stale).action, MergeAction::kDropAudio);
  // ...one second older is still written.
  stale.audio = {101, 0};
  EXPECT_EQ(Merge(stale).action, MergeAction::kWrite);
  EXPECT_EQ(Merge(stale).stream, Stream::kAudio);
  // Per camera, an old block is simply earliest.
  stale = AllPending({102, 0}, {100, 0}, {500, 0}, true);
  EXPECT_EQ(Merge(stale).action, MergeAction::kWrite);
}

TEST(ClipMerge, ArrivalShiftsAndStampOrder) {
  EXPECT_EQ(clipbuild::AudioArrivalShift(false, false), 1);
  EXPECT_EQ(clipbuild::AudioArrivalShift(true, false), 2);
  EXPECT_EQ(clipbuild::AudioArrivalShift(true, true), 0);
  EXPECT_EQ(clipbuild::FirstAudioOffset(false, false), 2);
  EXPECT_EQ(clipbuild::FirstAudioOffset(true, false), 3);
  EXPECT_EQ(clipbuild::FirstAudioOffset(false, true), 0);
  // After a reset (-1 milliseconds) every stamp of the same second is before.
  EXPECT_TRUE(clipbuild::StampBeforeLast(100, 999, 100, -1));
  EXPECT_TRUE(clipbuild::StampBeforeLast(99, 999, 100, 0));
  EXPECT_FALSE(clipbuild::StampBeforeLast(100, 5, 100, 5));
  EXPECT_FALSE(clipbuild::StampBeforeLast(101, 0, 100, 999));
}

// ---- conversion ---------------------------------------------------------------

namespace {

IInxData Frame(int kind, int camera, std::uint32_t size, std::uint8_t sizeCode = 2) {
  IInxData f;
  f.time = 1700000000;
  f.kindByte = static_cast<std::uint8_t>(kind);
  f.SetCamera(camera);
  f.SetPayloadSize(size);
  f.sizeCode = sizeCode;
  f.ticks = 10;
  return f;
}

std::vector<std::uint8_t> TaggedAudio() {
  std::vector<std::uint8_t> b(16 + 2000 * 4);
  b[0] = 0x15, b[1] = 0x1D, b[2] = 0xFF, b[3] = 0xFF;
  std::memcpy(b.data() + 8, "PEMB", 4);
  for (std::size_t i = 16; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

}  // namespace

TEST(ClipConvert, PicturesCountPerCameraAndTakeTheirSize) {
  clipbuild::FrameConverter conv;
  std::vector<std::uint8_t> data(100, 1);
  Orno::FrameRecord r;
  r.clear();
  ASSERT_TRUE(conv.Convert(Frame(1, 3, 100), data.data(), 100, "Gate", nullptr, r));
  EXPECT_EQ(r.kind, Orno::FrameHeader::kindVideo);
  EXPECT_EQ(r.camera, 3);
  EXPECT_EQ(r.frameNumber, 0u);
  EXPECT_EQ(r.width, 640);
  EXPECT_EQ(r.height, 480);
  EXPECT_STREQ(r.title, "Gate");
  r.clear();
  ASSERT_TRUE(conv.Convert(Frame(8, 3, 100), data.data(), 100, "Gate", nullptr, r));
  EXPECT_EQ(r.frameNumber, 0u);  // a dependent picture does not count
  r.clear();
  ASSERT_TRUE(conv.Convert(Frame(14, 3, 100), data.data(), 100, "Gate", nullptr, r));
  EXPECT_EQ(r.frameNumber, 1u);
  EXPECT_EQ(conv.CameraFrames(3), 1);
  EXPECT_EQ(conv.CameraFrames(4), -1);
  conv.ResetPass();
  EXPECT_EQ(conv.CameraFrames(3), -1);
  // A frame titled by the core takes the core's title.
  IInxData titled = Frame(1, 3, 100);
  titled.kindByte |= kFrameMarkTitle;
  r.clear();
  ASSERT_TRUE(conv.Convert(titled, data.data(), 100, "Gate", "Yard", r));
  EXPECT_STREQ(r.title, "Yard");
}

TEST(ClipConvert, AudioAndTextFramesKeepTheirLayout) {
  clipbuild::FrameConverter conv;
  Orno::FrameRecord r;
  // A tagged block: the 2000 sample words are turned back, byte by byte.
  auto tagged = TaggedAudio();
  r.clear();
  ASSERT_TRUE(conv.Convert(Frame(11, 5, tagged.size()), tagged.data(), tagged.size(), "", nullptr, r));
  ASSERT_EQ(r.payloadSize, tagged.size());
  EXPECT_EQ(r.payload[16], tagged[19]);
  EXPECT_EQ(r.payload[19], tagged[16]);
  EXPECT_EQ(r.kind, Orno::FrameHeader::kindText);
  EXPECT_EQ(r.textCamera, 5);
  // A tagged block whose samples would run past it is refused.
  auto shortTagged = tagged;
  shortTagged.resize(16 + 1999 * 4);
  EXPECT_FALSE(conv.Convert(Frame(11, 5, shortTagged.size()), shortTagged.data(), shortTagged.size(), "", nullptr, r));
  // Untagged audio is 3006 bytes, no fewer.
  std::vector<std::uint8_t> plain(3006, 7);
  EXPECT_TRUE(conv.Convert(Frame(11, 0, 3006), plain.data(), 3006, "", nullptr, r));
  EXPECT_EQ(r.payloadSize, 3006u);
  EXPECT_FALSE(conv.Convert(Frame(11, 0, 3005), plain.data(), 3005, "", nullptr, r));

  // Text frames: 3 to 8018 bytes.
  std::vector<std::uint8_t> text(8019, 'x');
  text[0] = 1, text[1] = 2, text[2] = 3;
  struct Case {
    std::uint32_t size;
    bool ok;
  } const cases[] = {{2, false}, {3, true}, {8018, true}, {8019, false}};
  for (const Case& c : cases) {
    r.clear();
    EXPECT_EQ(conv.Convert(Frame(13, 2, c.size), text.data(), c.size, "", nullptr, r), c.ok) << c.size;
    if (c.ok) {
      EXPECT_EQ(r.payloadSize, c.size + 37);
      EXPECT_EQ(r.payload[24], 2);
      EXPECT_EQ(r.payload[26], 1);
    }
  }
  // Unknown kinds and cameras past 31 are refused.
  std::vector<std::uint8_t> data(100);
  EXPECT_FALSE(conv.Convert(Frame(3, 0, 100), data.data(), 100, "", nullptr, r));
  EXPECT_FALSE(conv.Convert(Frame(1, 0, 100), nullptr, 100, "", nullptr, r));
}

}  // namespace clip_builder_test
