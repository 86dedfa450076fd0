// The file dialog's rules: filters, matching, listings, typed names, the
// default extension and the caller's result record.
#include <gtest/gtest.h>

#include <cstring>

#include "commdlg_file_rules.h"
#include "commdlg_support.h"

namespace file_rules_test {

namespace cd = vistrel::win32::commdlg;

namespace {

TEST(CommdlgFilter, SplitsDescriptionsAndPatterns) {
  // "Broken" is followed by an empty string where its pattern should be. That ends the list, and
  // the description without a pattern is dropped, which leaves two entries.
  const char filter[] = "JPEG Files (*.jpg)\0*.jpg\0Pictures\0*.bmp; *.png\0Broken\0\0";
  const auto entries = cd::parseFilter(filter);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].description, "JPEG Files (*.jpg)");
  EXPECT_EQ(entries[0].patterns, std::vector<std::string>{"*.jpg"});
  // One entry may hold several patterns parted by semicolons, and the space after the semicolon is
  // not part of the pattern.
  EXPECT_EQ(entries[1].patterns, (std::vector<std::string>{"*.bmp", "*.png"}));
  // No filter at all still offers every file.
  const auto none = cd::parseFilter(nullptr);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].patterns, std::vector<std::string>{"*.*"});
}

TEST(CommdlgFilter, MatchesWithoutCase) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"clip.EXE", "*.exe", true},      {"clip.exe.bak", "*.exe", false}, {"README", "*.*", true},
      {"README", "*.", true},           {"a.txt", "*.", false},           {"pic01.jpg", "pic??.JPG", true},
      {"pic1.jpg", "pic??.jpg", false}, {"abcabd", "*abd", true},         {"", "*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(cd::matchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// The default extension acts as a switch and the filter picks the text. "E:\pic" with default
// "JPG" and patterns *.bmp and *.dib gets ".bmp", while a null default adds nothing even under
// *.jpg.
TEST(CommdlgDefaultExtension, FollowsFilterThenDefault) {
  // The table holds pointers to these lists, so they have to outlive the loop.
  const std::vector<std::string> jpg{"*.jpg"}, all{"*.*"}, several{"*.bmp", "*.dib"};
  struct Case {
    const char* path;
    const char* defExt;
    const std::vector<std::string>* patterns;
    const char* expected;
  } cases[] = {
      {"E:\\pic", "JPG", &jpg, "E:\\pic.jpg"},                // the current filter's extension
      {"E:\\pic", "JPG", &several, "E:\\pic.bmp"},            // its first pattern
      {"E:\\clip", "exe", &all, "E:\\clip.exe"},              // *.* falls back to the default
      {"E:\\clip.avi", "exe", &all, "E:\\clip.avi"},          // a typed extension stays
      {"E:\\v1.0\\clip", "exe", &all, "E:\\v1.0\\clip.exe"},  // a dot in a folder is no extension
      {"E:\\clip", nullptr, &jpg, "E:\\clip"},                // no default: nothing added
      {"E:\\clip.", "exe", &all, "E:\\clip"},                 // a trailing dot: none, and none added
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cd::applyDefaultExtension(c.path, c.defExt, *c.patterns), c.expected) << c.path;
  }
}

TEST(CommdlgPaths, ParentJoinAndChain) {
  EXPECT_EQ(cd::parentFolder("E:\\a\\b"), "E:\\a");
  EXPECT_EQ(cd::parentFolder("E:\\a"), "E:\\");
  // The root is its own parent, so code that climbs must stop when the path no longer changes.
  EXPECT_EQ(cd::parentFolder("E:\\"), "E:\\");
  // A root already ends in a backslash, so the join must not add a second one.
  EXPECT_EQ(cd::joinPath("E:\\", "x"), "E:\\x");
  EXPECT_EQ(cd::joinPath("E:\\a", "x"), "E:\\a\\x");
  // Runs from the root down to the folder itself, both ends included.
  EXPECT_EQ(cd::folderChain("E:\\a\\b"), (std::vector<std::string>{"E:\\", "E:\\a", "E:\\a\\b"}));
}

TEST(CommdlgResult, FillsOffsetsTitleAndIndex) {
  char file[64] = "";
  char title[8] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrDefExt = "exe";
  // Zero means success; any other value is the error code for the caller, as the small buffer
  // shows further down.
  EXPECT_EQ(cd::fillResult(ofn, "E:\\clips\\day1.avi", 2), 0u);
  EXPECT_STREQ(file, "E:\\clips\\day1.avi");
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_EQ(ofn.nFileExtension, 14);
  // "day1.avi" has 8 characters and would need 9 bytes; 7 fit in front of the null. A short title
  // buffer only cuts the title and does not make the call fail.
  EXPECT_STREQ(title, "day1.av");  // cut to its buffer
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  // The path ends in "avi" while lpstrDefExt is "exe".
  EXPECT_TRUE(ofn.Flags & OFN_EXTENSIONDIFFERENT);

  EXPECT_EQ(cd::fillResult(ofn, "E:\\README", 1), 0u);
  EXPECT_EQ(ofn.nFileExtension, std::strlen("E:\\README"));  // no extension: the end

  char small[8] = "";
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  // In contrast to the title, a path that does not fit is an error and is not cut.
  EXPECT_EQ(cd::fillResult(ofn, "E:\\clips\\day1.avi", 1), FNERR_BUFFERTOOSMALL);
  WORD needed = 0;
  std::memcpy(&needed, small, sizeof needed);
  // "E:\clips\day1.avi" has 17 characters, so 18 bytes with the null are reported in the first two
  // bytes of the buffer.
  EXPECT_EQ(needed, std::strlen("E:\\clips\\day1.avi") + 1);
}

class CommdlgListing : public commdlg_test::MappedDrive {};

TEST_F(CommdlgListing, FoldersFirstThenMatchingFilesSortedWithoutCase) {
  file("b.JPG");
  file("a.jpg");
  file("notes.txt");
  folder("Zeta");
  folder("alpha");
  std::vector<cd::FolderEntry> entries;
  // The patterns apply to files alone: notes.txt is left out, yet both folders are listed though
  // neither matches *.jpg.
  ASSERT_TRUE(cd::listFolder("E:\\", {"*.jpg"}, false, entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.folder ? "/" : ""));
  // In plain byte order "Zeta" would come before "alpha", since capitals sort first; this order
  // needs a comparison that ignores case.
  EXPECT_EQ(names, (std::vector<std::string>{"alpha/", "Zeta/", "a.jpg", "b.JPG"}));
  // A folder that does not exist is a failure, not an empty listing.
  EXPECT_FALSE(cd::listFolder("E:\\missing", {"*.*"}, false, entries));
}

// None of the named files is created, so a name resolves without its file having to exist. A
// relative name starts at E:\clips, ".." climbs from there, a leading backslash goes to the root
// of the same drive, and outer spaces are dropped.
TEST_F(CommdlgListing, TypedNamesResolveAgainstTheFolder) {
  folder("clips/day1");
  struct Case {
    const char* typed;
    bool ok;
    const char* full;
  } cases[] = {
      {"clip.exe", true, "E:\\clips\\clip.exe"},
      {"day1\\a.avi", true, "E:\\clips\\day1\\a.avi"},
      {"..\\top.avi", true, "E:\\top.avi"},
      {"\\root.avi", true, "E:\\root.avi"},
      {"e:/clips/x.avi", true, "E:\\clips\\x.avi"},
      {"  spaced.avi  ", true, "E:\\clips\\spaced.avi"},
      {"a<b.avi", false, ""},
      {"ab:c.avi", false, ""},
      {"q:\\x.avi", false, ""},  // no such drive
      {"*.avi", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    std::string full;
    EXPECT_EQ(cd::resolveTypedName("E:\\clips", c.typed, full), c.ok) << c.typed;
    // The output is compared only on success; its content after a failure is left open.
    if (c.ok) {
      // Case is ignored because a drive typed as "e:" may keep its lower-case letter.
      EXPECT_TRUE(cd::equalNoCase(full, c.full)) << c.typed << " -> " << full;
    }
  }
}

}  // namespace

}  // namespace file_rules_test
