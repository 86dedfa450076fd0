/*
 * Turns plain numbers and strings into the codes, masks, play modes and message pairs that the
 * window's handlers use. No function here touches a window or keeps state between calls, so they
 * can be called in any order. Unusable input gives a neutral result, such as 0, a blank or an
 * empty list.
 */
#include "mainwnd/VistrelDlgRules.h"

#include <cctype>

int GetHostFormatCode(int timeFormat, int dateFormat) {
    if (dateFormat < 0 || dateFormat > 5) return 0;
    return 2 * dateFormat + 1 + (timeFormat == 1 ? 1 : 0);
}

int NextOsdMask(int mask) {
    switch (mask) {
        case 0: return 1;
        case 1: return 9;
        case 9: return 8;
        case 8: return 0;
        default: return mask;
    }
}

char DriveOfSetting(const char* setting) {
    if (!setting || !setting[0] || setting[1]) return ' ';
    const unsigned char c = static_cast<unsigned char>(setting[0]);
    if (!std::isalpha(c) || c >= 0x80) return ' ';
    return static_cast<char>(std::toupper(c));
}

std::vector<std::pair<WPARAM, LPARAM>> LocalDatesAnswer(const std::vector<LONG>& dates, int request, LONG now) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    if (dates.empty()) return out;
    const LONG first = dates.front(), last = dates.back();
    const auto count = static_cast<LONG>(dates.size());
    // Whole days between two times in seconds: a half second added away from
    // zero never crosses a day boundary, so plain truncation gives the same.
    const long long span = static_cast<long long>(now) - first;
    // With first five whole days before now and four dates, days is 5 and the fourth value is 5 +
    // 1 - 4 = 2.
    const auto days = static_cast<LONG>(span / 86400);
    const LPARAM values[4] = {first, last, count, static_cast<LPARAM>(days + 1 - count)};
    for (int n = 1; n <= 4; ++n)
        if (request == 0 || request == n) out.emplace_back(static_cast<WPARAM>(n), values[n - 1]);
    out.emplace_back(5, 0);
    return out;
}

QueryResultPlay QueryResultPlayOf(WORD extra) {
    int n = extra & 0x7FF;
    const int top = extra >> 11;
    int mode = 12;
    // Take 3053: top is 1 and n is 1005, so the mode is 22, n becomes 5 and the argument is 2048 +
    // 5 = 2053.
    if (n >= 1000) {
        n -= 1000;
        mode = 22;
    }
    return {mode, (top << 11) + n};
}
