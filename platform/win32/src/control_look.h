// The one plain look every control draws with: flat 3D frames in the system
// colours, the dialog font, the dotted focus rectangle, check box and radio
// marks, arrow glyphs, push-button faces and disabled (embossed grey) text.
// Controls draw with these and never with variants of their own, so that a
// change of colours or font reaches all of them at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/user.h"

namespace vistrel::win32::look {

// ---- colours and font ------------------------------------------------------------

// GetSysColor with a brush made on demand and kept (never delete it).
HBRUSH sysBrush(int colourIndex);

// The dialog font: "MS Sans Serif" at 8 points through the GDI font layer.
// Made once per process and shared; never delete it.
HFONT dialogFont();
// The font a control draws with: the one WM_SETFONT gave it, else the
// dialog font.
inline HFONT fontOr(HFONT set) { return set ? set : dialogFont(); }
// A fixed-pitch font of the same size (read-only multi-line edits).
HFONT fixedFont();
// Height of a line of text in `font` (tmHeight + tmExternalLeading).
int lineHeight(HFONT font);
// Width of `text` in `font` (bytes, UTF-8).
int textWidth(HFONT font, std::string_view text);

// Asks the parent of `control` for its colours with `message`
// (WM_CTLCOLORSTATIC, WM_CTLCOLOREDIT, WM_CTLCOLORBTN, WM_CTLCOLORLISTBOX,
// WM_CTLCOLORSCROLLBAR); a parent that returns no brush gets the defaults:
// the DC's text colour set to `defaultText`, its background to the colour
// of `defaultBack`, and that brush returned.
HBRUSH controlColours(HWND control, HDC dc, UINT message, int defaultBack = COLOR_BTNFACE,
                      int defaultText = COLOR_WINDOWTEXT);

// ---- frames ----------------------------------------------------------------------

enum class Frame {
  Raised,  // two-pixel raised frame (push buttons, scroll-bar thumbs)
  Sunken,  // two-pixel sunken frame (edits, list boxes, check boxes)
  Flat,    // one-pixel frame in the shadow colour
  Etched,  // group boxes, SS_ETCHEDFRAME
  RaisedThin,  // one-pixel raised (pressed buttons use Flat + offset)
  SunkenThin,  // one-pixel sunken (SS_SUNKEN, WS_EX_STATICEDGE)
};
// Draws the frame just inside `rect` and returns the rectangle left inside it.
RECT drawFrame(HDC dc, const RECT& rect, Frame frame);
// The width of the frame on each side.
int frameWidth(Frame frame);
// Fills `rect` with COLOR_BTNFACE.
void fillFace(HDC dc, const RECT& rect);
void fillColour(HDC dc, const RECT& rect, int colourIndex);

// A push-button face: face colour, raised frame (pressed: flat shadow frame),
// one more black outline when it is the default button. Returns the area for
// its content, already shifted by one pixel while pressed.
RECT drawPushFace(HDC dc, const RECT& rect, bool pressed, bool isDefault);

// The dotted focus rectangle.
void drawFocus(HDC dc, const RECT& rect);

// ---- marks and glyphs ------------------------------------------------------------

// The side of a check box or radio mark in pixels.
constexpr int kMarkSize = 13;

// A check box square at `box` (kMarkSize square): white (face colour while
// pushed or disabled) with a sunken frame; BST_CHECKED draws a tick,
// BST_INDETERMINATE a grey tick.
void drawCheckMark(HDC dc, const RECT& box, UINT check, bool pushed, bool disabled);
// A round radio mark; checked draws the centre dot.
void drawRadioMark(HDC dc, const RECT& box, bool checked, bool pushed, bool disabled);

enum class Arrow { Up, Down, Left, Right };
// A filled triangle centred in `rect`, in the button-text colour (grey and
// embossed when disabled).
void drawArrow(HDC dc, const RECT& rect, Arrow arrow, bool disabled);
// A raised square button face with an arrow (scroll-bar arrows, combo box
// drop button, spin buttons).
void drawArrowButton(HDC dc, const RECT& rect, Arrow arrow, bool pressed, bool disabled);

// ---- text -----------------------------------------------------------------------

// Draws `text` with DrawText `format` in `font` inside `rect`, transparent
// background; `colourIndex` gives the colour, `disabled` draws it embossed in
// COLOR_GRAYTEXT over COLOR_3DHIGHLIGHT instead. Restores the DC.
void drawText(HDC dc, std::string_view text, RECT rect, UINT format, HFONT font, bool disabled,
              int colourIndex = COLOR_BTNTEXT);
// As drawText, keeping the DC's current text colour (set by a WM_CTLCOLOR*
// answer) unless disabled.
void drawTextInDcColour(HDC dc, std::string_view text, RECT rect, UINT format, HFONT font, bool disabled);

// ---- pictures --------------------------------------------------------------------

// Draws `bitmap` at (x, y), cut to `clip` (may be null).
void drawBitmap(HDC dc, HBITMAP bitmap, int x, int y, const RECT* clip = nullptr);
// The size of a bitmap ({0, 0} for null or a non-bitmap).
SIZE bitmapSize(HBITMAP bitmap);
// Draws an icon at (x, y) in its own size (DrawIcon of the icon layer).
void drawIcon(HDC dc, HICON icon, int x, int y);
// The size of an icon's colour bitmap (SM_CXICON x SM_CYICON when unknown).
SIZE iconSize(HICON icon);

// ---- small helpers ---------------------------------------------------------------

// The text of a window as a string.
std::string windowText(HWND window);
// Whether WM_SETTEXT's lParam names the text the window holds already (a
// control then has nothing to draw again).
bool holdsText(HWND window, LPARAM text);
// Mouse input over a control that lets it through (group boxes, statics
// without SS_NOTIFY): the message goes on to the enabled, visible sibling
// below it under the point (in that window's coordinates). True when one
// took it.
bool passMouseThrough(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
// Answers WM_PAINT: `draw` gets the paint DC between BeginPaint and EndPaint.
void paintWindow(HWND window, const std::function<void(HDC)>& draw);
// Sends WM_COMMAND (MAKEWPARAM(id, code), control) to the control's parent.
void notifyParent(HWND control, WORD code);

}  // namespace vistrel::win32::look
