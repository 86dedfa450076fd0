// Free text of a print unit: text blocks whose control characters place
// pieces left, centred or right on a line with dot leaders between them, and
// the entries of a table of contents.
//
// Control characters inside a block's text (doubled, each stands for itself):
//   0x0A  ends the piece; the next piece starts one line lower
//   0x1E  ends the piece; the next piece is aligned right
//   0x1F  ends the piece; the next piece is centred
//   0x1C  the next piece after this one gets a dot leader before it
// Texts are stepped by whole UTF-8 characters.
#pragma once

#include <afxtempl.h>
#include <afxwin.h>

constexpr char kPrintLineBreak = 0x0A;
constexpr char kPrintRight = 0x1E;
constexpr char kPrintCentre = 0x1F;
constexpr char kPrintLeader = 0x1C;

struct GPrintTextBlock {
  const char* text = nullptr;  // never null
  UINT format = 0;             // DrawText bits; DT_CENTER / DT_RIGHT also place pieces
  RECT rect{};                 // left, top and right of the first line
  int lineHeight = 0;          // 0: the unit's line height (written back)
  int options = 0;             // kBreakFirst | kMoveBelow
  static constexpr int kBreakFirst = 1, kMoveBelow = 2;
};

struct GPrintTextPiece {
  CString text;
  int alignment = 0;  // 0 left, 1 centre, 2 right
  int leader = 0;
  int newLine = 0;
};

class GPrintTextLineParser {
 public:
  enum { kNoMore = 1, kPiece = 2, kPieceEndsLine = 3 };
  GPrintTextLineParser() = default;
  virtual ~GPrintTextLineParser() = default;

  int Next(GPrintTextPiece& piece, const char* text);
  static int CountLines(const char* text);
  static bool HasLeaders(const char* text);
  // Bytes of the character at `p` (1 for a byte that starts no well-formed
  // character); 0 at the closing NUL.
  static int CharBytes(const char* p);

 private:
  const char* m_pos = nullptr;
  int m_step = 0;
  char m_last = 0;
  int m_pendingAlignment = 0;
  int m_pendingLeader = 0;
  int m_pendingNewLine = 0;
};

class GPrintIndexTree;

class GIndexItem {
 public:
  static constexpr UINT kLeader = 1, kShowPage = 2;
  CString text;
  UINT flags = 0;
  GPrintIndexTree* children = nullptr;  // owned by the tree that holds the item
  WORD page = 0;
};

class GPrintIndexTree : public CArray<GIndexItem, const GIndexItem&> {
 public:
  GPrintIndexTree() = default;
  ~GPrintIndexTree() override;
  GPrintIndexTree(const GPrintIndexTree&) = delete;
  GPrintIndexTree& operator=(const GPrintIndexTree&) = delete;
  // Deletes every child tree below and empties the array.
  void Empty();
};

struct GIndexEntryStyle {
  CFont* font = nullptr;
  int indent = 0;
  int lineHeight = 0;  // 0: measure
};
