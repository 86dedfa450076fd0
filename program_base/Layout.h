// The layout table: every position, rectangle, size, colour, clock point size
// and time-scale value of the main window and of every skinned child window,
// filled once at start-up for the running edition. Windows index the table
// directly when they create their children or paint; none keeps its own copy.
//
// Kinds of entries: a position is two entries (x, y), the top-left corner of
// a control whose size comes from its bitmap; a rectangle is four (left, top,
// right, bottom); both are in the parent's client coordinates. A control an
// edition creates but does not show lies at negative coordinates.
#pragma once

#include <afx.h>

#include <cstdint>

constexpr int kLayoutEntryCount = 291;

// The table; all entries are 0 until SelectLayout runs.
extern int32_t g_layoutMetrics[kLayoutEntryCount];
// The layout id given to SelectLayout (the edition index).
extern int32_t g_layoutId;
// The user-interface language: 0 Korean, 1 English, 2 Chinese, 3 Japanese,
// 4 Spanish, 5 French, 6 German, 7 Dutch.
extern int32_t g_languageId;

// Face names of the user-interface fonts; empty until SetUiLanguage. Built
// at their place among the program's objects of static lifetime
// (static_order in program_base/Globals.h).
extern CString g_fontNormal;  // "MS Sans Serif"
extern CString g_fontBold;    // "ORNO Black", the program's own heavy face
extern CString g_fontLocal;   // "MS UI Gothic" for Japanese, else g_fontNormal

// Stores the layout id and fills the table with that layout's values. Ids
// without a layout (2 to 6, above 14, negative) leave the table as it is.
// Layout 0 reads m_bOem1012 and m_bPosButton of g_appVersion, so the edition
// flags must be computed before this call.
void SelectLayout(int layoutId);

// Stores the language and gives the three face names their texts.
void SetUiLanguage(int languageId);

// True when the OEM code belongs to the series of the current layout: the
// thousands of the code equal those of the layout's series code (1000 for
// layouts 0 and 10, 2000 for 1 and 14, 2001 for 7, 1007 for 8 and 11, 8000
// for 9, 1016 for 12, 1009 for 13, 0 for ids without a layout).
bool IsLayoutSeries(int oemCode);

// Names of the entries other windows read often.
namespace layout {
constexpr int kTimeScaleStep = 86;      // pixels per LEFT/RIGHT step (3 x 87)
constexpr int kPixelsPerMinute = 87;
constexpr int kZoomPixelsPerMinute = 88;
constexpr int kPixelsPerHour = 89;      // 60 x 87
constexpr int kVisibleWidth = 90;       // equals 82
constexpr int kRecBarWidth = 82;
constexpr int kRowHeight = 83;
constexpr int kRecBarHeight = 84;       // four rows
}  // namespace layout
