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

#include "ITime.h"
#include "afxwin.h"
#include "searchcore/Transaction.h"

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
};

// Arrowheads of the video-analytics marks.
struct ArrowStyle {
  int nSize = 15;
  float fAngle = 0.785398f;
  bool bFilled = true;
};

class CImageView : public CWnd {
 public:
  CImageView();
  ~CImageView() override;

  virtual BOOL Create(IDisplay* display, IDDraw* ddraw, const RECT& rect, CWnd* parent, UINT id);
  void DrawText(const RECT& rect, const char* text, UINT format, COLORREF colour);
  void FillBlack(const RECT& rect);
  void DrawBorder(const RECT& rect, COLORREF colour);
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
  // rectangle; does not present.
  void DrawZoom(const BYTE* frame, SIZE frameSize, const RECT& zoomRect);
  // Paints the view black; does not present.
  void Refresh();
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
  void SetFullScreen(bool on);

  // ---- drawing -----------------------------------------------------------------
  int FindTile(int camera, int step);
  void DrawFrame(const BYTE* frame, SIZE frameSize, const RECT& source, int brightness, int filter, bool cropTop);
  void DrawTile(int tile, const BYTE* frame, const RECT& source, int brightness, int filter, bool cropTop,
                SIZE frameSize);
  void ClearView();
  void ClearTile(int tile);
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
  void DrawOSDToDC(int tile);
  CBitmap* CaptureBitmap();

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
  bool m_bPictureShown = false;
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
  DECLARE_MESSAGE_MAP()

 private:
  // The tile's OSD rectangle: the full-screen one while in full screen.
  const RECT& OsdRect(int tile) const;
  bool CustomMapInForce() const;
  void PaintMargins(bool ring);
};
