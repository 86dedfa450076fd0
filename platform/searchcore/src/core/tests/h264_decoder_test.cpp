#include "h264_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "h264_fixture.h"

namespace vistrel::searchcore::engine {
namespace {

using testing::encodeStream;

// Every picture size of the recorders' resolution table, plus the largest
// size the frame table holds.
const std::pair<int, int> kSizes[] = {{160, 120}, {320, 240}, {640, 480}, {640, 240}, {336, 224}, {672, 224},
                                      {672, 448}, {336, 272}, {672, 272}, {672, 544}, {176, 120}, {352, 240},
                                      {704, 240}, {704, 480}, {176, 144}, {352, 288}, {704, 288}, {704, 576},
                                      {1920, 1200}};

// YV12 planes from our decoder equal ffmpeg's decode of the same stream
// (ffmpeg writes I420: Y, U, V).
TEST(H264Decoder, MatchesFfmpegForEveryPictureSize) {
  testing::TempDir dir;
  for (auto [w, h] : kSizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const int frames = 4;
    auto units = encodeStream(w, h, frames, 3, w + h);
    ASSERT_EQ(units.size(), static_cast<std::size_t>(frames));
    const auto in = dir.path() / "in.h264";
    const auto ref = dir.path() / "ref.yuv";
    {
      std::ofstream f(in, std::ios::binary);
      for (auto& u : units) f.write(reinterpret_cast<const char*>(u.data()), u.size());
    }
    ASSERT_EQ(testing::run("ffmpeg -nostdin -loglevel error -y -threads 1 -f h264 -i '" + in.string() +
                           "' -f rawvideo -pix_fmt yuv420p '" + ref.string() + "'"),
              0);
    const auto expected = testing::readFile(ref);
    const std::size_t y = static_cast<std::size_t>(w) * h, c = y / 4, pic = y + 2 * c;
    ASSERT_EQ(expected.size(), pic * frames);

    H264Decoder dec;
    ASSERT_TRUE(dec.ok());
    // One picture decoded into again and again, as the pool's jobs are,
    // with a copy of each kept meanwhile: a kept copy holds its own
    // decoder frame, which what is decoded after it leaves alone.
    YuvPicture out;
    std::vector<YuvPicture> kept;
    auto matches = [&](const YuvPicture& got, int n) {
      const std::vector<std::uint8_t> pixels = got.packed();
      ASSERT_EQ(pixels.size(), pic);
      const std::uint8_t* e = expected.data() + pic * n;
      EXPECT_TRUE(std::equal(e, e + y, pixels.begin())) << "Y of frame " << n;
      EXPECT_TRUE(std::equal(e + y + c, e + y + 2 * c, pixels.begin() + y)) << "V of frame " << n;
      EXPECT_TRUE(std::equal(e + y, e + y + c, pixels.begin() + y + c)) << "U of frame " << n;
    };
    for (int n = 0; n < frames; ++n) {
      ASSERT_EQ(dec.decode(units[n].data(), units[n].size(), out), H264Decoder::Result::Picture);
      ASSERT_EQ(out.width, w);
      ASSERT_EQ(out.height, h);
      matches(out, n);
      kept.push_back(out);
    }
    for (int n = 0; n < frames; ++n) matches(kept[n], n);
  }
}

TEST(H264Decoder, RefusesBadUnitsAndGoesOnAfterThem) {
  auto units = encodeStream(176, 144, 4, 2, 1);
  H264Decoder dec;
  YuvPicture out;
  const std::vector<std::uint8_t> junk(300, 0x5a);
  EXPECT_EQ(dec.decode(nullptr, 0, out), H264Decoder::Result::Error);
  EXPECT_NE(dec.decode(junk.data(), junk.size(), out), H264Decoder::Result::Picture);
  EXPECT_EQ(dec.decode(units[0].data(), units[0].size(), out), H264Decoder::Result::Picture);
  // After a reset a dependent picture alone has nothing to refer to; the
  // next key picture decodes again.
  dec.reset();
  EXPECT_NE(dec.decode(units[3].data(), units[3].size(), out), H264Decoder::Result::Picture);
  EXPECT_EQ(dec.decode(units[2].data(), units[2].size(), out), H264Decoder::Result::Picture);
}

// Every picture a decoder gives for `units`, in order (empty for a unit
// that gave none).
std::vector<YuvPicture> decodeAll(H264Decoder& dec, const std::vector<std::vector<std::uint8_t>>& units) {
  std::vector<YuvPicture> pictures;
  for (const auto& u : units) {
    YuvPicture out;
    if (dec.decode(u.data(), u.size(), out) != H264Decoder::Result::Picture) out = YuvPicture{};
    pictures.push_back(std::move(out));
  }
  return pictures;
}

// A reset between streams, whatever the decoder held: the next stream's
// pictures are those a fresh decoder gives.
TEST(H264Decoder, AfterAResetAStreamDecodesAsOnAFreshDecoder) {
  const auto next = encodeStream(352, 288, 6, 3, 11);
  H264Decoder fresh;
  const std::vector<YuvPicture> expected = decodeAll(fresh, next);
  ASSERT_FALSE(expected[0].empty());
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> before;
  };
  const Case cases[] = {
      {"nothing", {}},
      {"a stream of the same size", encodeStream(352, 288, 5, 3, 12)},
      {"a stream of another size", encodeStream(176, 144, 5, 5, 13)},
      {"the same stream", next},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    H264Decoder dec;
    decodeAll(dec, c.before);
    dec.reset();
    const std::vector<YuvPicture> got = decodeAll(dec, next);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t n = 0; n < got.size(); ++n) {
      EXPECT_EQ(got[n].width, expected[n].width) << "picture " << n;
      EXPECT_TRUE(got[n].packed() == expected[n].packed()) << "picture " << n;
    }
  }
}

// The unit's IDR slice cut down to its first byte.
std::vector<std::uint8_t> cutIdrSlice(std::vector<std::uint8_t> unit) {
  for (std::size_t i = 0; i + 3 < unit.size(); ++i)
    if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (unit[i + 3] & 0x1F) == 5) {
      unit.resize(i + 5);
      return unit;
    }
  ADD_FAILURE() << "no IDR slice";
  return unit;
}

// A key picture after a reset that does not decode leaves no reference
// behind: the dependent picture after it has nothing to refer to.
TEST(H264Decoder, AResetBeforeAKeyPictureThatFailsStillForgetsTheReferences) {
  auto units = encodeStream(176, 144, 4, 4, 5);
  H264Decoder dec;
  YuvPicture out;
  for (int n = 0; n < 3; ++n) ASSERT_EQ(dec.decode(units[n].data(), units[n].size(), out), H264Decoder::Result::Picture);
  dec.reset();
  const auto cut = cutIdrSlice(units[0]);
  EXPECT_NE(dec.decode(cut.data(), cut.size(), out), H264Decoder::Result::Picture);
  EXPECT_NE(dec.decode(units[3].data(), units[3].size(), out), H264Decoder::Result::Picture);
  // Without the reset the same dependent picture decodes.
  H264Decoder plain;
  for (int n = 0; n < 4; ++n) ASSERT_EQ(plain.decode(units[n].data(), units[n].size(), out), H264Decoder::Result::Picture);
}

TEST(H264Decoder, RefusesPicturesBeyondTheFrameTable) {
  for (auto [w, h] : {std::pair{1922, 1200}, std::pair{1920, 1202}}) {
    auto units = encodeStream(w, h, 1, 1, 3);
    H264Decoder dec;
    YuvPicture out;
    EXPECT_EQ(dec.decode(units[0].data(), units[0].size(), out), H264Decoder::Result::Error) << w << "x" << h;
  }
}

}  // namespace
}  // namespace vistrel::searchcore::engine
