// Printing the current picture with its facts (command 31).
#include "mainwnd/VistrelDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "program_base/AppVersion.h"
#include "atltime.h"
#include "program_base/Layout.h"
#include "display/DIBSectionLite.h"
#include "query/PEMPrintDlg.h"
#include "searchcore/ISearchCore.h"

namespace {

// One line of the facts block.
struct PrintInfoLine {
  // Top of the line in the page's logical units, which PrintPage scales to the size of a screen
  // pixel.
  int y = 0;
  CDIBSectionLite icon;
  CString label;
  CString value;

  // Fills everything but the value, which the caller sets afterwards. A bitmap that cannot be
  // loaded leaves the icon empty, and Draw then prints the texts alone.
  static void Load(PrintInfoLine& line, int top, const char* bitmap, UINT labelId) {
    line.y = top;
    line.icon.LoadResourceBitmap(bitmap);
    line.label.LoadString(labelId);
  }
  static void Draw(CDC* dc, PrintInfoLine& line, int iconX, int labelX, int valueX) {
    const SIZE size = IconSize(line.icon);
    if (size.cx > 0 && size.cy > 0) line.icon.Draw(dc, iconX, line.y, size.cx, size.cy);
    // The text starts 5 units below the icon's top edge.
    dc->TextOut(labelX, line.y + 5, line.label);
    dc->TextOut(valueX, line.y + 5, ":  " + line.value);
  }
  // Icons print at a third of their bitmap's size; a missing one is 0 x 0.
  static SIZE IconSize(const CDIBSectionLite& icon) {
    if (icon.IsEmpty()) return SIZE{0, 0};
    const BITMAPINFOHEADER& h = icon.Header();
    // A negative height marks a bitmap stored from the top down, so its sign is dropped first: 96
    // x -48 gives 32 x 16. The division drops any remainder.
    return SIZE{h.biWidth / 3, (h.biHeight < 0 ? -h.biHeight : h.biHeight) / 3};
  }
};

bool NoPrinterInstalled() {
  DWORD needed = 0, returned = 0;
  if (g_appVersion.m_nPlatform == 2) {
    ::EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned);
    // The first call has no buffer and just asks for the size; a need of 0 bytes means that there
    // is nothing to list.
    if (needed == 0) return true;
    std::vector<BYTE> buffer;
    try {
      buffer.resize(needed);
    } catch (const std::bad_alloc&) {
      // Without memory for the list the answer is "no printer", and so it is when the second call
      // below fails. Printing then ends with a message.
      return true;
    }
    return !::EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed,
                            &needed, &returned);
  }
  BYTE small[10] = {};
  // Too small a buffer fails when printers exist: the print goes on.
  return ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, small, sizeof small, &needed, &returned) && returned == 0;
}

// The # flag asks for the long form of the locale's date and time.
CString LongDateTime(__time64_t t) { return CTime(t).Format("%#c"); }

}  // namespace

// Checks for a printer, captures the picture into m_captureBitmap and hands over to
// PrintCapturedPicture. The capture comes before the print dialog, so the page shows the picture
// as it was when the command was given.
void CVistrelDlg::OnPrintPicture() {
  if (NoPrinterInstalled()) {
    CString text;
    text.LoadString(g_appVersion.m_bOem2001 ? 0x7D7 : 0x7DE);
    MessageBox(text, nullptr, MB_OK);
    return;
  }
  // The old bitmap has to go first, since a CBitmap that still holds a handle cannot take a new
  // one.
  m_captureBitmap.DeleteObject();
  if (!m_display.MultiView().CaptureBitmap(m_captureBitmap, false)) return;
  PrintCapturedPicture();
}

void CVistrelDlg::PrintCapturedPicture() {
  CPEMPrintDlg dlg;
  // The dialog starts with the last choice, and the new one is kept only after OK.
  dlg.m_bPictureOnly = m_bPrintPictureOnly;
  const INT_PTR result = RunModal(&dlg);
  // The two memory blocks filled by the print dialog belong to the caller. Clearing the handles
  // keeps them from being freed twice.
  auto freeBlocks = [&dlg] {
    if (dlg.m_pd.hDevMode) ::GlobalFree(dlg.m_pd.hDevMode);
    if (dlg.m_pd.hDevNames) ::GlobalFree(dlg.m_pd.hDevNames);
    dlg.m_pd.hDevMode = dlg.m_pd.hDevNames = nullptr;
  };
  if (result != IDOK) {
    freeBlocks();
    return;
  }
  m_bPrintPictureOnly = dlg.m_bPictureOnly;
  // Fetched before the blocks are freed; the device context remains usable without them.
  HDC printer = dlg.GetPrinterDC();
  freeBlocks();
  if (!printer) {
    MessageBox("Printer is not available", nullptr, MB_ICONSTOP);
    return;
  }
  CDC dc;
  dc.Attach(printer);
  try {
    DOCINFO info{};
    // Five members of 4 bytes each, the size of DOCINFO in a 32-bit build.
    info.cbSize = 20;
    CWinApp* app = AfxGetApp();
    info.lpszDocName = app && app->m_pszAppName ? app->m_pszAppName : "Vistrel";
    if (dc.StartDoc(&info) <= 0) {
      CString text;
      text.LoadString(0x7E7);
      MessageBox(text, nullptr, MB_ICONSTOP);
    } else {
      CPrintInfo print;
      // The printable area in printer pixels. PrintPage takes its width and height from here, so
      // it must be set before the page loop.
      print.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
      OnPrepareDC(&dc, &print);
      bool ok = true;
      // OnPrepareDC has set the last page to 1, so the loop runs once. Without that call the range
      // would be CPrintInfo's large default.
      for (UINT page = print.GetMinPage(); page <= print.GetMaxPage() && ok; ++page) {
        if (dc.StartPage() <= 0) {
          ok = false;
          break;
        }
        print.m_nCurPage = page;
        PrintPage(&dc, &print);
        if (dc.EndPage() <= 0) ok = false;
      }
      EndPrinting(&dc, &print);
      // A page that failed to start or end cancels the whole job, so no half document is printed.
      if (ok)
        dc.EndDoc();
      else
        dc.AbortDoc();
    }
  } catch (CException* e) {
    // MFC exceptions caught by pointer have to be deleted by the handler.
    e->Delete();
    MessageBox("Print fail", nullptr, MB_ICONSTOP);
  }
  // Detached first, because the CDC would otherwise delete the same handle again in its
  // destructor.
  dc.Detach();
  ::DeleteDC(printer);
}

void CVistrelDlg::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo) {
  CClientDC screen(this);
  const int screenDpi = screen.GetDeviceCaps(LOGPIXELSX);
  // Printer pixels per screen pixel: 600 dpi against 96 dpi gives 6.25. PrintPage divides by this
  // value, so zero and negative results are replaced by 1.
  m_printScale = screenDpi > 0 ? static_cast<float>(pDC->GetDeviceCaps(LOGPIXELSX)) / screenDpi : 1.0f;
  if (m_printScale <= 0) m_printScale = 1.0f;
  pInfo->SetMaxPage(1);
  pInfo->m_nCurPage = 1;
}

void CVistrelDlg::PrintPage(CDC* pDC, CPrintInfo* pInfo) {
  const int W = pInfo->m_rectDraw.Width(), H = pInfo->m_rectDraw.Height();
  const double s = m_printScale;
  // Page size in screen pixels: 4800 printer pixels at a scale of 6.25 become 768.
  const double Wp = W / s, Hp = H / s;
  auto at = [](double v) { return static_cast<int>(v); };
  // The mode has to be set before the extents, which Windows ignores in the fixed mapping modes.
  // From here on, drawing uses the units of Wp and Hp.
  pDC->SetMapMode(MM_ANISOTROPIC);
  pDC->SetWindowExt(at(Wp), at(Hp));
  pDC->SetViewportExt(W, H);
  pDC->SetWindowOrg(0, 0);

  CDIBSectionLite picture;
  picture.AttachBitmap(static_cast<HBITMAP>(m_captureBitmap.GetSafeHandle()));
  // Without a captured bitmap both sizes are 0; the empty rectangle tests below decide whether
  // anything is drawn.
  const int pw = picture.IsEmpty() ? 0 : picture.Header().biWidth;
  const int ph = picture.IsEmpty() ? 0 : std::abs(picture.Header().biHeight);
  // The picture-only page leaves before any font is selected, so there is nothing to restore.
  if (m_bPrintPictureOnly) {
    const CRect r = PrintPictureRect(true, W < H, Wp, Hp, pw, ph);
    if (!r.IsRectEmpty()) picture.Draw(pDC, r.left, r.top, r.Width(), r.Height());
    return;
  }

  const CString listFace = g_fontLocal;
  CFont fontA, fontB, fontC;
  fontA.CreateFont(40, 0, 0, 0, 700, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                   CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial Bold Italic");
  fontB.CreateFont(16, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                   CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, listFace);
  fontC.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                   CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, listFace);
  // The old font is kept and selected again at the end, because the three local fonts must not be
  // deleted while one of them is still selected.
  CFont* previous = pDC->SelectObject(&fontA);
  pDC->SetBkMode(TRANSPARENT);

  // Header, rules, logo and print time.
  CDIBSectionLite camera, logo;
  camera.LoadResourceBitmap("PRINT_CAM");
  logo.LoadResourceBitmap("PRINT_LOGO");
  const SIZE cameraSize = PrintInfoLine::IconSize(camera), logoSize = PrintInfoLine::IconSize(logo);
  if (cameraSize.cx > 0) camera.Draw(pDC, at(0.095 * Wp), at(0.076 * Hp), cameraSize.cx, cameraSize.cy);
  CRect title(at(0.3 * Wp), at(0.06 * Hp), at(0.9 * Wp), at(0.1 * Hp));
  pDC->DrawText("Digital Image  ", &title, DT_SINGLELINE | DT_RIGHT | DT_NOPREFIX);
  // The rule lies two twentieths down the page: H = 6400 and s = 6.25 give 640 / 6.25 = 102.4, cut
  // to 102.
  const int ruleTop = at((2 * (H / 20)) / s);
  // Starts to the right of the camera icon, or at the margin if the icon is missing.
  pDC->MoveTo(at((W / 10) / s) + cameraSize.cx, ruleTop);
  pDC->LineTo(at((W - W / 10) / s), ruleTop);
  if (logoSize.cx > 0)
    logo.Draw(pDC, at((Wp - logoSize.cx) * 0.5), at((H - 2.2 * (H / 20)) / s), logoSize.cx, logoSize.cy);
  const int ruleBottom = at((H - H / 20) / s);
  pDC->MoveTo(at((W / 10) / s), ruleBottom);
  pDC->LineTo(at((W - W / 10) / s), ruleBottom);
  pDC->SelectObject(&fontC);
  CString printed;
  printed.LoadString(0x96A);
  printed += " " + LongDateTime(_time64(nullptr));
  CRect printedRect(0, at(0.953 * Hp), at(Wp), at(0.973 * Hp));
  pDC->DrawText(printed, &printedRect, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);

  const searchcore::OSDData* record =
      g_pSearchCore ? g_pSearchCore->GetOSDData(static_cast<int>(g_pSearchCore->m_nCurrentCamera), false) : nullptr;
  // Without a record for the current camera the page has just its header and footer; the picture
  // is left out with the facts.
  if (record) {
    // These languages get a wider label column, from 0.19 to 0.45 of the page width instead of
    // 0.24 to 0.42.
    const bool wide = g_languageId == 4 || g_languageId == 5 || g_languageId == 6;
    const int iconX = at((wide ? 0.12 : 0.18) * Wp), labelX = at((wide ? 0.19 : 0.24) * Wp),
              valueX = at((wide ? 0.45 : 0.42) * Wp);
    const int cameraIndex = record->cameraIndex();
    char site[searchcore::kTitleBytes] = {}, location[searchcore::kTitleBytes] = {};
    g_pSearchCore->GetTitle(site);
    // Forces an end to the text even if the title fills the whole buffer.
    site[sizeof site - 1] = 0;
    const int mode = m_display.MultiView().m_nScreenMode;
    CString timeLabel, timeValue;
    if (g_appVersion.m_bOem1002) {
      char label[9] = {};
      // Copies 8 bytes into a zeroed array of 9, so the text ends properly even without a
      // terminator in the source.
      std::memcpy(label, g_pSearchCore->m_timeLapseText, 8);
      timeLabel = "\xEA\xB3\xB5\xEC\xA0\x95 - \xED\x94\x84\xEB\xA0\x88\xEC\x9E\x84";
      timeValue.Format("%s - %d", label, m_timeTable.m_nTimeLapsePos);
    } else {
      timeValue = LongDateTime(record->time);
    }
    // Room for the five lines of the single-camera page, the longest case. One more add call there
    // needs a larger array.
    PrintInfoLine lines[5];
    int count = 0;
    auto add = [&](double y, const char* bitmap, UINT label, const CString& value) {
      PrintInfoLine::Load(lines[count], at(y * Hp), bitmap, label);
      // The time-lapse edition's time line names its label itself.
      if (label == 0x964 && !timeLabel.IsEmpty()) lines[count].label = timeLabel;
      lines[count].value = value;
      ++count;
    };
    add(0.175, "PRINT_SITE", 0x961, site);
    if (mode == 0) {
      CString number;
      // Cameras count from 0 in the record and from 1 on paper.
      number.Format("%d", cameraIndex + 1);
      add(0.205, "PRINT_CAMNUM", 0x962, number);
      g_pSearchCore->GetCamLocation(cameraIndex, location);
      location[sizeof location - 1] = 0;
      add(0.235, "PRINT_LOCATION", 0x963, location);
      add(0.265, "PRINT_TIME", 0x964, timeValue);
      if (!g_appVersion.m_bOem1002) add(0.295, "PRINT_RECMODE", 0x965, PrintRecordModeText(*record));
    } else {
      int tiles[36] = {};
      // Limits the count to the size of the array, so the text function does not read past it.
      const int n = std::min(m_display.MultiView().GetTileCameras(tiles), 36);
      add(0.205, "PRINT_CAMNUM", 0x962,
          PrintTileCamerasText(mode, tiles, n, m_display.MultiView().IsCustomMap()));
      add(0.235, "PRINT_TIME", 0x964, timeValue);
    }
    pDC->SelectObject(&fontB);
    for (int i = 0; i < count; ++i) PrintInfoLine::Draw(pDC, lines[i], iconX, labelX, valueX);
    const CRect r = PrintPictureRect(false, W < H, Wp, Hp, pw, ph);
    if (!r.IsRectEmpty()) picture.Draw(pDC, r.left, r.top, r.Width(), r.Height());
  }
  pDC->SelectObject(previous);
}

// Has nothing to release: the fonts and bitmaps end with PrintPage's scope, and
// PrintCapturedPicture deletes the device context.
void CVistrelDlg::EndPrinting(CDC*, CPrintInfo*) {}
