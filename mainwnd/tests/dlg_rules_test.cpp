/*
 * Pins the window-free rules behind the dialogs by calling each function with plain values, so no
 * test shares state or depends on another.
 */
#include <gtest/gtest.h>

#include "mainwnd/VistrelDlgRules.h"

namespace dlg_rules_test {

namespace {

// Dates 0 to 5 give 2 * date + 1, and a time of exactly 1 adds one: (1, 3) is 7 + 1 = 8. Any other
// date gives 0.
TEST(DlgRules, HostFormatCodeFollowsDateAndClock) {
    const struct {
        int time, date, code;
    } cases[] = {{0, 0, 1}, {1, 0, 2}, {0, 2, 5}, {1, 3, 8}, {1, 5, 12}, {0, 5, 11},
                 {1, 6, 0}, {0, 6, 0}, {1, -1, 0}, {2, 1, 3}};
    for (const auto& c : cases) EXPECT_EQ(GetHostFormatCode(c.time, c.date), c.code) << c.time << "," << c.date;
}

TEST(DlgRules, OsdMaskStepsThroughItsFourLevelsOnly) {
    EXPECT_EQ(NextOsdMask(0), 1);
    EXPECT_EQ(NextOsdMask(1), 9);
    EXPECT_EQ(NextOsdMask(9), 8);
    EXPECT_EQ(NextOsdMask(8), 0);
    // Values outside the cycle come back unchanged.
    for (int other : {6, 2, 0x20, -1}) EXPECT_EQ(NextOsdMask(other), other);
}

// The two-byte "\xC3\x84" fails like "D:"; a blank means no drive.
TEST(DlgRules, OnlyASingleLetterSettingNamesADrive) {
    const struct {
        const char* setting;
        char drive;
    } cases[] = {{"D", 'D'}, {"d", 'D'}, {"D:", ' '}, {"", ' '}, {nullptr, ' '}, {"1", ' '}, {"\xC3\x84", ' '}, {" ", ' '}};
    for (const auto& c : cases) EXPECT_EQ(DriveOfSetting(c.setting), c.drive) << (c.setting ? c.setting : "null");
}

TEST(DlgRules, CameraSlotsAreTheThirtyTwoTableEntries) {
    for (long long c : {0LL, 31LL}) EXPECT_TRUE(IsCameraSlot(c));
    // Cut to 16 bits, -65536 would pass as slot 0.
    for (long long c : {-1LL, 32LL, 65535LL, -65536LL}) EXPECT_FALSE(IsCameraSlot(c));
}

TEST(DlgRules, LocalDatesAnswerPerRequest) {
    const LONG day = 86400, first = 1000 * day;
    const std::vector<LONG> dates{first, first + 2 * day, first + 5 * day};
    const LONG now = first + 9 * day + 3600;  // nine whole days after the first
    using Pairs = std::vector<std::pair<WPARAM, LPARAM>>;
    // The 7 equals ten calendar days, first to now inclusive, less the three listed. Pair 5 comes
    // last, even for unknown requests; only an empty list yields nothing.
    EXPECT_EQ(LocalDatesAnswer(dates, 0, now), (Pairs{{1, first}, {2, first + 5 * day}, {3, 3}, {4, 7}, {5, 0}}));
    EXPECT_EQ(LocalDatesAnswer(dates, 3, now), (Pairs{{3, 3}, {5, 0}}));
    EXPECT_EQ(LocalDatesAnswer(dates, 4, now), (Pairs{{4, 7}, {5, 0}}));
    for (int unknown : {5, -1, 99}) EXPECT_EQ(LocalDatesAnswer(dates, unknown, now), (Pairs{{5, 0}}));
    EXPECT_TRUE(LocalDatesAnswer({}, 0, now).empty());
}

// The low 11 bits choose the mode: from 1000 up it is 22 and 1000 is taken off, while the higher
// bits stay. So (1 << 11) | 9, though 2057 as a whole, remains mode 12.
TEST(DlgRules, SameDayQueryResultModeAndArgument) {
    const struct {
        WORD extra;
        int mode, argument;
    } cases[] = {{0, 12, 0}, {7, 12, 7}, {1000, 22, 0}, {1003, 22, 3}, {(3 << 11) | 1005, 22, (3 << 11) + 5},
                 {(1 << 11) | 9, 12, (1 << 11) + 9}};
    for (const auto& c : cases) {
        const QueryResultPlay p = QueryResultPlayOf(c.extra);
        EXPECT_EQ(p.mode, c.mode) << c.extra;
        EXPECT_EQ(p.argument, c.argument) << c.extra;
    }
}

}  // namespace

}  // namespace dlg_rules_test
