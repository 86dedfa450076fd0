#include <gtest/gtest.h>

#include <string>

#include "export/SectionDeleteDlg.h"
#include "scripted_dialog.h"

namespace {

TEST(SectionDeletion, RequestsAreCheckedBeforeTheCore) {
  const struct {
    int camera;
    LONG from, to;
    bool ok;
  } cases[] = {
      {0, 1000, 1000, true},      // zero length goes to the core
      {31, 1000, 4600, true},     // exactly an hour
      {0, 1000, 4601, false},     // an hour and a second
      {0, 2000, 1000, false},     // reversed
      {-1, 1000, 1001, false},    // no camera chosen
      {32, 1000, 1001, false},    // beyond the flag array
      {0, -2147483647, 2147483647, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CSectionDeletionDlg::CheckRequest(c.camera, c.from, c.to) == nullptr, c.ok)
        << c.camera << " " << c.from << " " << c.to;
  // The reversed range says so rather than the hour rule.
  EXPECT_STREQ(CSectionDeletionDlg::CheckRequest(0, 5000, 0), "시간 범위가 잘못되었습니다.");
}

}  // namespace
