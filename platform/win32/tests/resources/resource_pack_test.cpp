#include <gtest/gtest.h>

#include <cstring>

#include "win32/errors.h"
#include "win32/resource.h"

namespace resource_pack_test {

namespace res = vistrel::win32::res;

namespace {

std::vector<unsigned char> bytes(const char* s) { return {s, s + std::strlen(s)}; }

struct ProgramPack : ::testing::Test {
  std::vector<unsigned char> pack;
  void SetUp() override {
    pack = res::writePack({{6, 2009, "", bytes("Display too small")},
                           {6, 7, "", bytes("\xEC\xB9\xB4\xEB\xA9\x94\xEB\x9D\xBC")},  // three Hangul syllables
                           {2, 0, "Power_U", bytes("BM...")},
                           {5, 1107, "", bytes("dialog 1107\nsize 10 10\nend\n")}});
    res::registerProgramResources(pack.data(), pack.size());
  }
  void TearDown() override { res::registerProgramResources(nullptr, 0); }
};

TEST_F(ProgramPack, FindsByIdNameAndHashTextWithoutCase) {
  HRSRC r = FindResourceA(nullptr, "POWER_u", RT_BITMAP);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, r), 5u);
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(nullptr, r)), "BM...", 5), 0);
  EXPECT_NE(FindResourceA(nullptr, "#1107", RT_DIALOG), nullptr);
  EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(1107), RT_DIALOG), nullptr);
}

TEST_F(ProgramPack, MissingEntriesSayWhatIsMissing) {
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1108), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1), RT_CURSOR), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  res::registerProgramResources(nullptr, 0);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(1107), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
}

TEST_F(ProgramPack, LoadStringCutsOnCharacterBoundaries) {
  char buf[64];
  EXPECT_EQ(LoadStringA(nullptr, 2009, buf, sizeof buf), 17);
  EXPECT_STREQ(buf, "Display too small");
  EXPECT_EQ(LoadStringA(nullptr, 2009, buf, 8), 7);
  EXPECT_STREQ(buf, "Display");
  EXPECT_EQ(LoadStringA(nullptr, 7, buf, 5), 3);  // a syllable is three bytes: only one fits
  EXPECT_EQ(LoadStringA(nullptr, 4242, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  const char* text = nullptr;
  EXPECT_EQ(LoadStringA(nullptr, 2009, reinterpret_cast<LPSTR>(&text), 0), 17);
  EXPECT_EQ(std::strncmp(text, "Display too small", 17), 0);
}

TEST(ResourcePack, DamagedPacksAreRefused) {
  auto pack = res::writePack({{6, 1, "", bytes("abc")}, {2, 0, "X", bytes("12")}});
  ASSERT_TRUE(res::readPack(pack.data(), pack.size()));
  for (std::size_t cut = 0; cut < pack.size(); ++cut) EXPECT_FALSE(res::readPack(pack.data(), cut)) << cut;
  pack[0] = 'X';
  EXPECT_FALSE(res::readPack(pack.data(), pack.size()));
}

}  // namespace

}  // namespace resource_pack_test
