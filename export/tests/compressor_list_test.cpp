/*
 * Checks which compressors the export list offers. A test puts its own compressor table in place,
 * or keeps the built-in one, lets the manager enumerate it, and reads the result back in list
 * order as id and description. Lookup by id and selection are then tested against that list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/CompressorList.h"

namespace compressor_list_test {

using Orno::savevideo::_codec_Info;
using Orno::savevideo::CodecInfoManager;
namespace vt = vistrel::vfw::testing;

namespace {

// The array bound of five holds callers to literals of four characters, so a shorter code needs
// padding, as in "DIB ".
constexpr DWORD code(const char (&s)[5]) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// Restoring in the destructor puts the built-in table back even when a failed ASSERT leaves the
// test early, so the next test finds it.
struct SwappedTable {
  explicit SwappedTable(const std::vector<vt::CompressorRecord>& records) {
    vt::setCompressorTable(records.data(), static_cast<int>(records.size()));
  }
  ~SwappedTable() { vt::restoreCompressorTable(); }
};

// What the list offers: "id:description" per element, in list order.
std::vector<std::string> listed(CodecInfoManager& m) {
  std::vector<std::string> out;
  DWORD pos = m.GetStartPosition();
  // GetNext moves pos on and leaves 0 after the last element; the guard turns a walk that never
  // ends into a failed check.
  for (int guard = 0; pos != 0 && guard < 100; ++guard)
    if (_codec_Info* c = m.GetNext(pos)) out.push_back(std::to_string(c->nId) + ":" + c->strDescription.GetString());
  EXPECT_EQ(pos, 0u);
  return out;
}

TEST(CompressorList, LeavesOutByNameRepeatAndUnopenable) {
  SwappedTable table({
      {ICTYPE_VIDEO, code("cvid"), "Cinepak", "Cinepak Codec", "iccvid.dll", VIDCF_TEMPORAL},
      {ICTYPE_VIDEO, code("YUY2"), "YUY2", "Packed YUV 4:2:2", "yuv.dll", 0},        // description
      {ICTYPE_VIDEO, code("MJPG"), "MJPEG", "Motion JPEG", "mjpg.dll", 0},
      {ICTYPE_VIDEO, code("IV50"), "Indeo", "Indeo video 5", "IR50_32.DLL", 0},     // driver, any case
      {ICTYPE_VIDEO, code("cvid"), "Cinepak 2", "Cinepak again", "other.dll", 0},  // handler repeated
      {ICTYPE_VIDEO, code("MRLE"), "RLE", "Microsoft Rle", "msrle.dll", 0},         // "rle" in mixed case
      {ICTYPE_VIDEO, code("FMP4"), "MPEG-4", "MPEG-4 part 2", "mp4.dll", VIDCF_TEMPORAL, false},  // cannot open
      {ICTYPE_VIDEO, code("H264"), "H.264", "H.264", "x264.dll", VIDCF_TEMPORAL},
      {ICTYPE_VIDEO, 0, "end", "end", "", 0},
      {ICTYPE_VIDEO, code("DIB "), "Full", "Full Frames", "avifile", 0},  // past the end mark
  });
  CodecInfoManager m;
  m.Enumerate();
  // An id is the entry's place in the table, counting those left out: H.264 is the eighth entry,
  // so its id is 7.
  const std::vector<std::string> once = {"0:Cinepak Codec", "2:Motion JPEG", "7:H.264"};
  EXPECT_EQ(listed(m), once);
  EXPECT_EQ(m.GetCount(), 3u);
  m.Enumerate();  // again: nothing new
  EXPECT_EQ(listed(m), once);

  _codec_Info c;
  ASSERT_TRUE(m.FindById(7, c));
  EXPECT_EQ(c.icInfo.fccHandler, code("H264"));
  EXPECT_EQ(c.bTemporal, 1);
  ASSERT_TRUE(m.FindById(0, c));
  EXPECT_EQ(c.bTemporal, 1);
  ASSERT_TRUE(m.FindById(2, c));
  EXPECT_EQ(c.bTemporal, 0);
  // Place 1 is YUY2, dropped for its description.
  EXPECT_FALSE(m.FindById(1, c));

  EXPECT_TRUE(m.Select(2));
  ASSERT_TRUE(m.GetSelected(c));
  EXPECT_EQ(c.icInfo.fccHandler, code("MJPG"));
  // An id not listed leaves the selection at 0, which is listed here.
  EXPECT_FALSE(m.Select(4));
  EXPECT_EQ(m.m_nSelectedId, 0);
  ASSERT_TRUE(m.GetSelected(c));
  EXPECT_EQ(c.icInfo.fccHandler, code("cvid"));

  m.Clear();
  EXPECT_EQ(m.GetCount(), 0u);
  EXPECT_TRUE(listed(m).empty());
}

TEST(CompressorList, BuiltInTableOffersCinepakFirst) {
  CodecInfoManager m;
  m.Enumerate();
  const auto all = listed(m);
  ASSERT_FALSE(all.empty());
  _codec_Info c;
  ASSERT_TRUE(m.FindById(0, c));
  EXPECT_EQ(c.icInfo.fccHandler, code("cvid"));
}

}  // namespace

}  // namespace compressor_list_test
