#include "program_base/Layout.h"

#include <initializer_list>

#include "program_base/AppVersion.h"
#include "program_base/Globals.h"
#include "win32/gdi.h"

// Within one file, in the order written.
[[gnu::init_priority(static_order::kFonts)]] CString g_fontNormal;
[[gnu::init_priority(static_order::kFonts)]] CString g_fontBold;
[[gnu::init_priority(static_order::kFonts)]] CString g_fontLocal;

int32_t g_layoutMetrics[kLayoutEntryCount] = {};
int32_t g_layoutId = 0;
int32_t g_languageId = 0;

namespace {

// Writes a run of entries starting at `first`.
void Put(int first, std::initializer_list<int32_t> values) {
  int i = first;
  for (int32_t v : values) {
    if (i >= 0 && i < kLayoutEntryCount) g_layoutMetrics[i] = v;
    ++i;
  }
}

constexpr int32_t Rgb(int r, int g, int b) { return static_cast<int32_t>(RGB(r, g, b)); }

// Hidden placements: a position out of sight, a rectangle wholly at negative
// coordinates.
void HidePos(int first) { Put(first, {-100, -100}); }
void HideRect(int first) { Put(first, {-200, -200, -40, -80}); }

// The time scale at one pixel per minute, with the visible width equal to
// the record-bar width.
void TimeScale(int barWidth, int zoomPixels) {
  Put(82, {barWidth});
  Put(86, {3, 1, zoomPixels, 60, barWidth});
}

// Row height and the four-row record-bar height that goes with it.
void Rows(int height) { Put(83, {height, 4 * height}); }

// Recording-type colours of the three Q7 editions and their list rows.
void Q7Look() {
  Put(61, {Rgb(255, 242, 37), Rgb(169, 161, 31), Rgb(255, 21, 71), Rgb(165, 9, 42), Rgb(17, 23, 255),
           Rgb(34, 52, 140), Rgb(255, 0, 255), Rgb(128, 0, 128)});
  Put(29, {107});
  Put(31, {8, 5});
  Put(91, {0, 0, 0, 0});  // no clock of its own in the time table
  Put(75, {Rgb(144, 169, 192), Rgb(0, 255, 0)});
}

// Layout 0 with both of its edition flags clear; the other layouts start
// from it and overwrite what differs.
void FillBase() {
  // Bookmark panel
  Put(0, {17, 32, 165, 129, 179, 43, 179, 89, 47, 133, 95, 133});
  // Calendar
  Put(14, {Rgb(32, 32, 32), 27, 17, 177, 17, 37, 55, 57, 70, 76, 14, 139, 27});
  // Camera list rows
  Put(29, {119, 20, 2, 2});
  // Play panel buttons RW BACK STOP PLAY FF FIRST PREV NEXT LAST QUERY
  Put(33, {5, 6, 44, 6, 83, 6, 122, 6, 161, 6, 5, 45, 44, 45, 122, 45, 161, 45, 83, 45});
  // Record-bar colours of recording types 1 to 5 (upper, lower)
  Put(61, {Rgb(88, 88, 213), Rgb(12, 12, 123), Rgb(232, 48, 48), Rgb(161, 0, 0), Rgb(0, 192, 127),
           Rgb(0, 135, 90), Rgb(241, 171, 53), Rgb(168, 110, 13), Rgb(255, 0, 255), Rgb(128, 0, 128)});
  // Clock fonts and colours
  Put(71, {100, 100, 140, 100, Rgb(255, 30, 30), Rgb(136, 157, 251), Rgb(255, 255, 255), 0});
  // Time bar text rows
  Put(79, {8, 19, 32});
  TimeScale(548, 4);
  Rows(20);
  Put(85, {60});
  // Time table children
  Put(91, {20, 11, 123, 38});
  Put(95, {133, 5, 681, 43});
  Put(99, {12, 47, 131, 127});
  Put(103, {133, 47, 681, 127});
  Put(107, {25, 133, 73, 133, 135, 133, 664, 133});
  Put(115, {151, 131, 664, 150});
  // Main window: views, clock, play panel, time table, calendar, bookmarks
  Put(135, {44, 46, 684, 526});
  Put(139, {803, 60, 963, 180});
  Put(143, {821, 187, 945, 224});
  Put(147, {785, 230, 983, 312});
  Put(159, {38, 585, 722, 742});
  Put(167, {768, 585, 984, 742});
  Put(171, {768, 585, 984, 742});
  // POWER LOCAL REMOTE BACKUP REFRESH SETUP GOTO SELECTOR
  Put(181, {943, 28, 791, 345, 826, 345, 861, 345, 913, 345, 953, 345, 719, 719, 765, 562});
  Put(197, {697, 65});
  // PANORAMIC FULLSCR TEXT ZOOMIN ZOOMOUT BRIGHT DARK DEFBRIGHT
  Put(209, {697, 92, 697, 119, 697, 146, 697, 184, 697, 215, 697, 252, 697, 296, 697, 279});
  // INTERPOLATE BLUR SHARP UNDO REVERT SAVE PRINT
  Put(229, {799, 408, 834, 408, 869, 408, 909, 408, 945, 408, 846, 452, 905, 452});
  Put(273, {204, 528});
  Put(281, {752, 385});
}

void Layout0() {
  FillBase();
  if (g_appVersion.m_bOem1012) {
    // SCREENMODE2x2, 3x3 and 4x4 replace SCREENMODE, the column moves up
    // and TEXT goes out of sight.
    Put(197, {0, 0});
    Put(201, {697, 60, 697, 83, 697, 106});
    Put(210, {129});
    Put(212, {152});
    Put(216, {188});
    Put(220, {256});
    Put(222, {300});
    Put(224, {283});
    HidePos(213);
  }
  if (g_appVersion.m_bPosButton) Put(239, {873, 452, 919, 452, 827, 452});
}

// "Q7" and "Q7_ID": the EVENT button and the message view take the upper
// right; the still-image tools sit between the source row and the list.
void LayoutQ7(bool id) {
  FillBase();
  Q7Look();
  Put(14, {id ? Rgb(0, 0, 0) : Rgb(56, 101, 146)});
  if (id) Put(75, {Rgb(255, 255, 255), Rgb(255, 255, 255)});
  Put(135, {43, 46, 683, 526});
  // The single view is 160 x 120, a size the display layer makes its
  // surface for.
  Put(139, {745, 60, 905, 180});
  Put(143, {785, 180, 945, 224});
  if (id) Put(147, {730, 247, 992, 322});
  else Put(147, {730, 246, 992, 321});
  Put(33, {8, 4, 58, 4, 108, 4, 158, 4, 208, 4, 8, 39, 58, 39, 158, 39, 208, 39, 108, 39});
  Put(159, {24, 577, 727, 749});
  const int row = id ? 28 : 27;
  Rows(row);
  const int listBottom = 47 + 4 * row;
  TimeScale(577, 4);
  Put(95, {120, 5, 697, 43});
  Put(99, {5, 47, 120, listBottom});
  Put(103, {120, 47, 697, listBottom});
  const int buttons = listBottom + (id ? 2 : 3);
  Put(107, {10, buttons, 60, buttons, 122, buttons, 681, buttons});
  Put(115, {140, buttons, 679, 171});
  Put(167, {772, 585, 984, 742});
  Put(171, {772, 585, 984, 742});
  Put(193, {729, 719});
  Put(229, {760, 382, 795, 382, 830, 382, 865, 382, 900, 382, 800, 525, 870, 525});
  Put(275, {903, 60, 758, 420, 968, 516});
}

// "Q7_LT": the time table, the calendar, REFRESH and GOTO live in the docked
// dialog; the main window is small and keeps the video, the play panel and
// a few tools.
void Layout7() {
  FillBase();
  Q7Look();
  Put(14, {Rgb(41, 91, 140)});
  for (int i = 0; i < 12; ++i) g_layoutMetrics[i] = 0;
  for (int i = 171; i < 175; ++i) g_layoutMetrics[i] = 0;
  // Calendar of the dialog, 167 x 139
  Put(15, {10, 8, 143, 8, 10, 32, 31, 49, 45, 6, 122, 20});
  // Play panel 91 x 154: two columns
  Put(33, {7, 2, 48, 2, 7, 32, 48, 32, 7, 62, 48, 62, 7, 92, 48, 92, 7, 118, 48, 118});
  Rows(25);
  TimeScale(384, 1);
  Put(95, {120, 5, 504, 43});
  Put(99, {5, 47, 115, 147});
  Put(103, {120, 47, 504, 147});
  HidePos(107);
  HidePos(109);
  Put(111, {120, 150, 488, 150});
  Put(115, {138, 150, 486, 168});
  Put(135, {9, 10, 649, 490});
  HideRect(139);
  HideRect(143);
  Put(147, {649, 112, 740, 266});
  Put(159, {0, 0, 515, 171});
  Put(167, {565, 17, 732, 156});
  Put(181, {700, 8});
  HidePos(183);
  HidePos(185);
  HidePos(187);
  Put(189, {517, 63});  // dialog coordinates
  HidePos(191);
  Put(193, {517, 36});  // dialog coordinates
  HidePos(195);
  Put(197, {655, 45});
  Put(209, {685, 45, 715, 45, 655, 75, 685, 75, 715, 75, 655, 270, 715, 270, 685, 274});
  HidePos(229);
  HidePos(231);
  HidePos(233);
  Put(235, {655, 330, 700, 330, 655, 370, 655, 410});
  HidePos(273);
  Put(281, {300, 120});
  Put(285, {0, 0, 744, 171});
  Put(289, {694, 294});
}

// "PELLU": the main-window buttons stand in a column along the left edge.
void Layout8() {
  FillBase();
  Put(33, {12, 10, 68, 10, 12, 60, 68, 60, 12, 110, 68, 110, 12, 160, 68, 160, 12, 210, 68, 210});
  Put(135, {190, 37, 830, 517});
  Put(139, {852, 30, 1012, 150});
  Put(143, {862, 155, 990, 185});
  Put(147, {874, 190, 994, 462});
  Put(159, {40, 563, 725, 715});
  Put(181, {25, 30, 25, 80, 70, 80, 115, 80, 25, 125, 70, 125, 115, 125, 790, 540});
  Put(197, {25, 175});
  Put(209, {60, 175, 95, 175, 125, 175, 25, 215, 60, 215, 95, 215, 125, 215, 95, 245});
  Put(229, {25, 290, 70, 290, 115, 290, 25, 335, 70, 335, 25, 380, 95, 380});
  Put(273, {370, 525});
  Put(281, {600, 300});
}

// "KDR", the PC-recorder edition: 800 x 600 video, no single view, the
// controls in the right column.
void Layout9() {
  FillBase();
  Put(53, {10, 88, 186, 100, 10, 104, 186, 116});
  Put(73, {160});
  Put(75, {Rgb(53, 94, 200), Rgb(203, 255, 255)});
  TimeScale(577, 4);
  Put(91, {20, 8, 123, 38});
  Put(95, {133, 5, 710, 40});
  Put(99, {12, 42, 131, 122});
  Put(103, {133, 42, 710, 122});
  Put(107, {25, 124, 73, 124, 135, 124, 712, 124});
  Put(115, {151, 123, 710, 141});
  Put(135, {8, 8, 808, 608});
  HideRect(139);
  Put(143, {830, 150, 1000, 200});
  Put(147, {818, 214, 1015, 336});
  Put(159, {9, 617, 759, 760});
  Put(167, {790, 608, 1006, 765});
  Put(171, {790, 608, 1006, 765});
  Put(181, {975, 10, 830, 40, 865, 40, 900, 40, 945, 40, 985, 40, 830, 440, 900, 440});
  Put(197, {820, 90});
  Put(209, {848, 90, 876, 90, 904, 90, 932, 90, 960, 90, 820, 120, 876, 120, 848, 124});
  Put(229, {820, 350, 855, 350, 890, 350, 930, 350, 970, 350, 840, 395, 910, 395});
  Put(273, {470, 609});
  Put(281, {500, 300});
}

// Time table of the 32-channel editions: the camera-group buttons in two
// columns left of a narrower camera list.
void TimeTable32(int tableWidth, int barWidth) {
  const int barLeft = tableWidth - 3 - barWidth;
  TimeScale(barWidth, 4);
  Rows(20);
  Put(29, {barLeft - 85});
  Put(91, {3, 3, 83, 28});
  Put(95, {barLeft, 2, barLeft + barWidth, 28});
  Put(99, {85, 30, barLeft, 110});
  Put(103, {barLeft, 30, barLeft + barWidth, 110});
  Put(107, {90, 111, 140, 111, barLeft + 2, 111, barLeft + barWidth - 16, 111});
  Put(115, {barLeft + 20, 111, barLeft + barWidth - 18, 129});
  Put(119, {3, 30, 43, 30, 3, 50, 43, 50, 3, 70, 43, 70, 3, 90, 43, 90});
}

// "ORNO32CH" and "VENTRA32CH": tool panel and panoramic panel share the play
// panel's place; the image tools live on the tool panel.
void Layout32(int panelBottom) {
  FillBase();
  Put(33, {6, 5, 38, 5, 70, 5, 102, 5, 131, 5, 6, 45, 38, 45, 102, 45, 131, 45, 70, 45});
  Put(53, {10, 100, 157, 112, 10, 125, 157, 137});
  Put(72, {85});
  TimeTable32(744, 551);
  Put(135, {12, 11, 812, 611});
  HideRect(139);
  Put(143, {830, 150, 1010, 190});
  Put(147, {841, 221, 1008, panelBottom});
  Put(151, {841, 221, 1008, panelBottom});
  Put(155, {841, 221, 1008, panelBottom});
  Put(159, {11, 633, 755, 762});
  Put(163, {850, 440, 1000, 480});
  Put(167, {790, 611, 1006, 768});
  Put(171, {790, 611, 1006, 768});
  Put(175, {840, 196, 901, 196, 962, 196});
  Put(181, {975, 20, 830, 100, 865, 100, 900, 100, 940, 100, 980, 100, 850, 410, 940, 410});
  Put(197, {0, 0});
  Put(199, {830, 20, 858, 20, 886, 20, 914, 20, 942, 20});
  HidePos(209);
  Put(211, {830, 50});
  HidePos(213);
  Put(215, {886, 50, 914, 50, 830, 85, 886, 85, 858, 89});
  for (int i = 225; i < 245; i += 2) HidePos(i);
  // EQUALIZE STRETCH BLUR SHARP UNDO REVERT SAVE PRINT POS TEXT
  Put(253, {8, 10, 48, 10, 88, 10, 128, 10, 8, 55, 48, 55, 8, 100, 70, 100, 88, 55, 128, 60});
  Put(273, {300, 616});
  Put(281, {700, 300});
  Put(283, {37, 81});
}

void Layout10() {
  Layout32(404);
  Put(75, {Rgb(102, 167, 227), Rgb(249, 253, 253)});
}

void Layout12() {
  Layout32(403);
  Put(75, {Rgb(255, 239, 60), Rgb(255, 255, 255)});
}

// "PELLU32CH": the buttons in the strip left of the video, the play panel a
// tall column on the right, calendar and bookmarks with their own SELECTOR.
void Layout11() {
  FillBase();
  Put(14, {Rgb(93, 162, 155), 27, 12, 177, 12, 37, 50, 57, 64, 76, 10, 139, 23, 184, 4});
  Put(33, {12, 10, 56, 10, 12, 55, 56, 55, 12, 100, 56, 100, 12, 145, 56, 145, 12, 190, 56, 190});
  Put(53, {10, 240, 94, 252, 10, 270, 94, 282});
  Put(72, {80});
  Put(74, {110});
  Put(75, {Rgb(180, 242, 216), Rgb(237, 251, 49)});
  TimeTable32(730, 552);
  Put(135, {111, 15, 911, 615});
  HideRect(139);
  Put(143, {916, 30, 1020, 70});
  Put(147, {916, 179, 1020, 565});
  Put(159, {0, 620, 730, 766});
  Put(163, {10, 300, 100, 380});
  Put(167, {760, 620, 976, 766});
  Put(171, {760, 620, 976, 766});
  Put(181, {10, 15, 10, 60, 55, 60, 10, 100, 10, 140, 55, 100, 55, 145, -100, -100});
  Put(197, {10, 190});
  Put(209, {40, 190, 70, 190, 10, 220, 40, 220, 70, 220, 10, 255, 70, 255, 40, 259});
  // EQUALIZE STRETCH INTERPOLATE BLUR SHARP UNDO REVERT SAVE PRINT
  Put(225, {10, 523, 59, 523, 10, 390, 59, 390, 10, 435, 59, 435, 10, 478, 5, 565, 57, 565});
  Put(273, {400, 616});
  Put(281, {600, 300});
}

// "CORRAT": layout 0 with a taller play panel carrying sliders, the camera
// groups left of the camera list and three button rows a little lower.
void Layout13() {
  FillBase();
  Put(147, {799, 230, 969, 349});
  Put(33, {6, 5, 39, 5, 72, 5, 105, 5, 138, 5, 6, 38, 39, 38, 105, 38, 138, 38, 72, 38});
  Put(53, {78, 78, 160, 90, 78, 100, 160, 112});
  Put(99, {40});
  Put(101, {132});
  Put(119, {12, 47, 12, 67, 12, 87, 12, 107, 41, 47, 41, 67, 41, 87, 41, 107});
  for (int i = 184; i <= 192; i += 2) g_layoutMetrics[i] += 20;
  for (int i = 230; i <= 238; i += 2) g_layoutMetrics[i] += 13;
  for (int i = 240; i <= 242; i += 2) g_layoutMetrics[i] += 13;
}

// Series code of a layout id; 0 for ids without a layout.
int SeriesCode(int layoutId) {
  switch (layoutId) {
    case 0: case 10: return 1000;
    case 1: case 14: return 2000;
    case 7: return 2001;
    case 8: case 11: return 1007;
    case 9: return 8000;
    case 12: return 1016;
    case 13: return 1009;
    default: return 0;
  }
}

}  // namespace

void SelectLayout(int layoutId) {
  g_layoutId = layoutId;
  switch (layoutId) {
    case 0: Layout0(); break;
    case 1: LayoutQ7(false); break;
    case 7: Layout7(); break;
    case 8: Layout8(); break;
    case 9: Layout9(); break;
    case 10: Layout10(); break;
    case 11: Layout11(); break;
    case 12: Layout12(); break;
    case 13: Layout13(); break;
    case 14: LayoutQ7(true); break;
    default: break;
  }
}

void SetUiLanguage(int languageId) {
  g_languageId = languageId;
  g_fontNormal = "MS Sans Serif";
  g_fontBold = "ORNO Black";
  g_fontLocal = languageId == 3 ? CString("MS UI Gothic") : g_fontNormal;
}

bool IsLayoutSeries(int oemCode) { return oemCode / 1000 == SeriesCode(g_layoutId) / 1000; }
