// The two video views of the display manager: the split-screen view
// CMultiView (control id 100) and the enlarged single view CSingleView
// (control id 101), both CImageView child windows of the main window whose
// tiles place the video and the on-screen data on the display layer's
// 1024x768 surfaces.
//
// The display manager reaches them only through what is declared here; the
// tile layout, tile drawing and the on-screen data are implemented beside
// this header by the views' own sources.
#pragma once

#include <cstddef>
#include <iterator>

#include "ITime.h"
#include "program_base/Globals.h"
#include "afxwin.h"
#include "searchcore/Transaction.h"

namespace searchcore {
struct OSDData;
}

// Text-in transactions per camera: the one loaded for display, a copy of the
// one last drawn, and header word 2 of the one last drawn.
// (The first two are built at start-up with the program's other globals.)
extern int g_textInShownId[32];
inline Transaction (&g_textInTransactions)[32] = g_textInCurrent;
inline Transaction (&g_shownTransactions)[32] = g_textInShown;
inline int (&g_shownTransactionKeys)[32] = g_textInShownId;

// Bits of the OSD option mask (IDisplay::_osdOptions).
constexpr int kOsdTitle = 0x01;
constexpr int kOsdResolution = 0x02;
constexpr int kOsdEventNumber = 0x04;
constexpr int kOsdDateTime = 0x08;
constexpr int kOsdMarks = 0x20;

// What CMultiView::DrawOSD redrew.
enum OSDItem : int {
  kItemTitle = 0x0001,
  kItemLetterM = 0x0002,
  kItemLetterS = 0x0004,
  kItemEventNumber = 0x0008,
  kItemResolution = 0x0010,
  kItemTime = 0x0020,
  kItemTextIn = 0x0080,
  kItemLetterT = 0x0100,
  kItemLetterOff = 0x0200,
  kItemLetterO = 0x0400,
  kItemLetterV = 0x0800,
  kItemLetterI = 0x1000,
  kItemLetters = 0x1F06,
};

class IDisplay;
class IDDraw;

// One tile of the split-screen view.
struct TileInfo {
  int nCamera = -1;      // camera shown, -1 none
  RECT rc{};             // relative to the view's origin (full-screen tiles: screen coordinates)
  bool bDrawn = false;   // holds a drawn picture
  bool bRedraw = false;  // OSD to be redrawn
  // Last drawn OSD values, compared before redrawing.
  char szTitle[40] = {};
  bool bStatus[6] = {};
  int nEventNo = 0;
  int nResCode = 0;
  ITime tmFrame;
  // The on-screen record of the picture the tile shows and that picture's
  // camera, kept when the picture is drawn (null: none yet).
  const searchcore::OSDData* pRecord = nullptr;
  int nRecordCamera = -1;

  // The record of the picture shown, while the tile still shows its camera.
  const searchcore::OSDData* Record() const { return nCamera >= 0 && nCamera == nRecordCamera ? pRecord : nullptr; }
};

// Arrowheads of the video-analytics marks.
struct ArrowStyle {
  int nSize = 15;
  float fAngle = 0.785398f;
  bool bFilled = true;
};

// An arrowhead pointing from the DC's current position to `tip`.
void DrawArrow(POINT tip, HDC dc, const ArrowStyle& style);

class CImageView : public CWnd {
 public:
  CImageView();
  ~CImageView() override;

  virtual BOOL Create(IDisplay* display, IDDraw* ddraw, const RECT& rect, CWnd* parent, UINT id);
  void DrawText(const RECT& rect, const char* text, UINT format, COLORREF colour);
  void FillBlack(const RECT& rect);
  void DrawBorder(const RECT& rect, COLORREF colour);
  // One-pixel outline of the rectangle in the colour (all four edges).
  void DrawFrameRect(const RECT& rect, COLORREF colour);
  CDC* BeginOSDDraw();
  void EndOSDDraw();

  IDisplay* m_pDisplay = nullptr;
  RECT m_rcView{};
  IDDraw* m_pDDraw = nullptr;
  CFont m_fontOSD;
  CFont m_fontOSDSmall;
  bool m_bOpaqueText = false;
  HDC m_hOSDDC = nullptr;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()
};

class CSingleView : public CImageView {
 public:
  CSingleView();
  ~CSingleView() override;

  // Scales the whole frame into the sub surface and outlines the zoom
  // rectangle (black outside, white inside); does not present.
  void DrawZoom(const BYTE* frame, SIZE frameSize, const RECT& zoomRect);
  // Paints the view black; does not present.
  void Refresh();
  // The DC of the sub surface (GDI mode: the sub view's memory DC) in
  // m_hOSDDC, or null; EndDraw gives it back.
  CDC* BeginDraw();
  void EndDraw();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CMultiView : public CImageView {
 public:
  CMultiView();
  ~CMultiView() override;

  // ---- layout and cameras ----------------------------------------------------
  void LayoutTiles(int mode);
  void ShowCameraPage(int camera);
  int GetTileCameras(int* cameras);
  void GetTileRect(int tile, RECT* out);
  void SetPlayAllFrame(bool on);
  void SetSequenceMode(bool on);
  void SetCustomMap(bool on);
  // Whether a stored map is in force for the current layout.
  bool IsCustomMap() const;
  // Chooses the camera the next click places (0..31); a second call, or a
  // camera outside 0..31, cancels the choice.
  void SetPlacementCamera(int camera);
  void SetFullScreen(bool on);

  // ---- drawing -----------------------------------------------------------------
  int FindTile(int camera, int step);
  void DrawFrame(const BYTE* frame, SIZE frameSize, const RECT& source, int brightness, int filter, bool cropTop);
  void DrawTile(int tile, const BYTE* frame, const RECT& source, int brightness, int filter, bool cropTop,
                SIZE frameSize);
  void ClearView();
  void ClearTile(int tile);
  // The tile keeps the record of the picture of `camera` drawn into it.
  void KeepRecord(int tile, int camera, const searchcore::OSDData* record) {
    if (tile < 0 || tile >= static_cast<int>(std::size(m_tiles))) return;
    m_tiles[tile].pRecord = record;
    m_tiles[tile].nRecordCamera = camera;
  }
  void BlankTiles();
  void InvalidateTiles();
  void RedrawOSDAll();

  // ---- on-screen data -----------------------------------------------------------
  void DrawTileOSD(int tile);
  int DrawOSD(int tile, bool forced);
  void DrawMarks(int tile, bool forCapture);
  void UpdateTextIn();
  void RedrawCurrentOSD();
  void SetTextInOverlay(bool on);
  // Draws the tile's whole OSD from its stored state onto m_hOSDDC; a
  // capture passes toBitmap (composition coordinates) and, for a
  // full-resolution picture, its size.
  void DrawOSDToDC(int tile, bool toBitmap, int width, int height);
  // The view (or, with fullResolution, the current camera's whole frame)
  // with its OSD as a new 24-bit bottom-up DIB section attached to `bitmap`;
  // false leaves `bitmap` as it was.
  bool CaptureBitmap(CBitmap& bitmap, bool fullResolution);
  // " <time> " of the tile's stored frame time in the form its layout shows.
  void FormatTime(int tile, char* out, std::size_t size) const;

  CFont* m_pTextInFont = nullptr;
  BYTE* m_pWork1 = nullptr;
  BYTE* m_pWork2 = nullptr;
  TileInfo m_tiles[36];
  TileInfo m_tilesFull[36];
  int m_nScreenMode = 0;
  int m_nTiles = 1;
  bool m_bTextInOverlaySetting = false;
  bool m_bShowField = false;
  COLORREF m_camTextColor[32] = {};
  bool m_bTextInOverlay = false;
  bool m_bSequence = false;
  int m_nSeqTile = 0;
  bool m_bFitSingle = true;
  bool m_bFullScreen = false;
  ArrowStyle m_arrowStyle;
  POINT m_ptDragStart{};
  // An image has been shown since the source was opened (the main window
  // sets and clears it); the mouse does nothing while it is clear.
  bool m_bImageShown = false;
  bool m_bTextInDrawn = false;
  bool m_bTextInStale = false;
  TransactionHeader m_textIn{};
  int m_nBigTileCamera = -1;
  bool m_bPlayAllFrame = true;
  bool m_bCustomMap = false;
  int m_nPlaceCamera = -1;
  int m_tileMaps[10][36] = {};

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 private:
  // The first tile whose windowed rectangle holds the point, or -1.
  int HitTile(POINT point) const;
  // Where the view's requests go: the main window, else the parent.
  CWnd* RequestTarget();
  void SetZoomCursor();
  // The tile's rectangle as a capture draws it: composition coordinates,
  // single tile moved to the origin.
  RECT CaptureRect(const RECT& r) const;
  // A view rectangle in composition coordinates (the enlarged view is 1.25
  // times the composed picture).
  RECT ToComposition(const RECT& r) const;
  void DrawTextInLines(Transaction& t, RECT box);
  // Whether an empty tile of a stored map shows its camera's number, and
  // that label drawn in the rectangle.
  bool MapLabelApplies(int camera) const;
  void DrawMapLabel(const RECT& tile, int camera);
  // Header words 2 and 3 and the camera of the transaction loaded last.
  LONG m_textInLoadKey[3] = {0, 0, -1};
  // The tile's OSD rectangle: the full-screen one while in full screen.
  const RECT& OsdRect(int tile) const;
  bool CustomMapInForce() const;
  void PaintMargins(bool ring);
};
