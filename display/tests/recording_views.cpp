// Recording bodies of the views (see recording_views.h).
#include "recording_views.h"

#include <cstdio>

#include "display/IDDraw.h"
#include "display/Views.h"

namespace views_record {

// One global log shared by all view objects, filled in call order. Each recording body appends a
// single line that starts with the method's name and goes on with its arguments, so a test can
// check the order of calls as well as their presence. Bodies that append nothing can be observed
// just through the members they set.
std::vector<std::string> calls;
std::map<int, int> tiles;
bool createFails = false;

// The log, the table and the switch are globals that outlive a test, so a test that skips this
// sees the lines and tile answers of the one before it.
void reset() {
  calls.clear();
  tiles.clear();
  createFails = false;
}

bool called(const std::string& prefix) { return count(prefix) > 0; }

// Matches the start of a line as plain text, not whole words: "DrawTile 1" also counts "DrawTile
// 10 ..."; add the following space to tell them apart. A line shorter than the prefix doesn't
// match, and an empty prefix counts every line.
int count(const std::string& prefix) {
  int n = 0;
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

}  // namespace views_record

using views_record::calls;

namespace {
std::string rect(const RECT& r) {
  // Four 32-bit values take at most 47 characters with their commas, so 64 bytes hold them and the
  // terminator.
  char b[64];
  std::snprintf(b, sizeof b, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                static_cast<long>(r.right), static_cast<long>(r.bottom));
  return b;
}
}  // namespace

// The maps hold no handlers, so messages pass on to the base class named in each.
BEGIN_MESSAGE_MAP(CImageView, CWnd)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CMultiView, CImageView)
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CSingleView, CImageView)
END_MESSAGE_MAP()

CImageView::CImageView() = default;
CImageView::~CImageView() = default;
// Makes no window. The members are stored and the line is logged before createFails is looked at,
// so a refused creation still shows up in the log.
BOOL CImageView::Create(IDisplay* display, IDDraw* ddraw, const RECT& r, CWnd*, UINT id) {
  m_pDisplay = display;
  m_pDDraw = ddraw;
  m_rcView = r;
  calls.push_back("Create " + std::to_string(id));
  return views_record::createFails ? FALSE : TRUE;
}
void CImageView::DrawText(const RECT&, const char*, UINT, COLORREF) {}
void CImageView::FillBlack(const RECT&) {}
void CImageView::DrawBorder(const RECT&, COLORREF) {}
void CImageView::DrawFrameRect(const RECT&, COLORREF) {}
CDC* CImageView::BeginOSDDraw() { return nullptr; }
void CImageView::EndOSDDraw() {}

CSingleView::CSingleView() = default;
CSingleView::~CSingleView() = default;
void CSingleView::DrawZoom(const BYTE*, SIZE, const RECT& z) { calls.push_back("DrawZoom " + rect(z)); }
void CSingleView::Refresh() { calls.push_back("Refresh"); }

CMultiView::CMultiView() = default;
CMultiView::~CMultiView() = default;
void CMultiView::LayoutTiles(int mode) {
  m_nScreenMode = mode;
  calls.push_back("LayoutTiles " + std::to_string(mode));
}
void CMultiView::ShowCameraPage(int camera) { calls.push_back("ShowCameraPage " + std::to_string(camera)); }
// Leaves the caller's array as it was; just the count is answered.
int CMultiView::GetTileCameras(int*) { return m_nTiles; }
// Gives each tile its own 10 x 10 square in one row, so a rectangle tells its tile: tile 3 is
// 30,0,40,10.
void CMultiView::GetTileRect(int tile, RECT* out) {
  *out = RECT{tile * 10, 0, tile * 10 + 10, 10};
  calls.push_back("GetTileRect " + std::to_string(tile));
}
void CMultiView::SetPlayAllFrame(bool on) { m_bPlayAllFrame = on; }
void CMultiView::SetSequenceMode(bool on) {
  m_bSequence = on;
  calls.push_back(std::string("SetSequenceMode ") + (on ? "1" : "0"));
}
void CMultiView::SetCustomMap(bool on) {
  m_bCustomMap = on;
  calls.push_back(std::string("SetCustomMap ") + (on ? "1" : "0"));
}
void CMultiView::SetFullScreen(bool on) { m_bFullScreen = on; }
// Lookups aren't logged. find is used because operator[] would insert a missing camera with tile 0
// instead of answering -1.
int CMultiView::FindTile(int camera, int) {
  auto it = views_record::tiles.find(camera);
  return it == views_record::tiles.end() ? -1 : it->second;
}
// The pixel pointer is never read, so a test may pass anything. " crop" comes last, so a prefix
// without it matches both kinds of call.
void CMultiView::DrawFrame(const BYTE*, SIZE s, const RECT& z, int b, int f, bool crop) {
  calls.push_back("DrawFrame " + std::to_string(s.cx) + "x" + std::to_string(s.cy) + " zoom " + rect(z) + " b" +
                  std::to_string(b) + " f" + std::to_string(f) + (crop ? " crop" : ""));
}
void CMultiView::DrawTile(int tile, const BYTE*, const RECT& z, int b, int f, bool, SIZE s) {
  calls.push_back("DrawTile " + std::to_string(tile) + " " + std::to_string(s.cx) + "x" + std::to_string(s.cy) +
                  " zoom " + rect(z) + " b" + std::to_string(b) + " f" + std::to_string(f));
}
void CMultiView::ClearView() { calls.push_back("ClearView"); }
void CMultiView::ClearTile(int tile) { calls.push_back("ClearTile " + std::to_string(tile)); }
void CMultiView::BlankTiles() { calls.push_back("BlankTiles"); }
void CMultiView::InvalidateTiles() { calls.push_back("InvalidateTiles"); }
void CMultiView::RedrawOSDAll() { calls.push_back("RedrawOSDAll"); }
void CMultiView::DrawTileOSD(int) {}
int CMultiView::DrawOSD(int, bool) { return 0; }
void CMultiView::DrawMarks(int, bool) {}
void CMultiView::UpdateTextIn() {}
void CMultiView::RedrawCurrentOSD() {}
void CMultiView::SetTextInOverlay(bool on) { m_bTextInOverlay = on; }
void CMultiView::DrawOSDToDC(int, bool, int, int) {}
bool CMultiView::CaptureBitmap(CBitmap&, bool) { return false; }
bool CMultiView::IsCustomMap() const { return m_bCustomMap; }
