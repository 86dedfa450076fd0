// Common dialogs: the file open and save dialog and the print dialog.
//
// There is no system dialog to borrow here, so the layer brings its own:
// - The file dialog is an explorer-like "#32770" dialog: a look-in combo of
//   the drives of the drive map and the folders down to the current one, an
//   Up-one-level button, a file list (a "SysListView32" inside a
//   "SHELLDLL_DefView" host: folders first, then the files that match the
//   current filter, names compared without case), the file-name box 1148,
//   the type combo 1136, OK (1) and Cancel (2). Keyboard and mouse messages
//   for the file list come through the thread's queue, so WH_GETMESSAGE
//   hooks of the program see (and may rewrite) them.
// - Paths given and returned are Windows paths on the drive map.
// - Only the explorer style exists: OFN_EXPLORER is implied. With
//   OFN_ENABLEHOOK the hook gets WM_INITDIALOG (lParam: the OPENFILENAMEA)
//   and WM_NOTIFY with OFNOTIFY for the CDN_* notifications; with
//   OFN_ENABLETEMPLATE as well, the template lpTemplateName of hInstance is
//   made a child of the dialog with the hook as its dialog procedure (gets
//   WM_SIZE when the dialog lays itself out), otherwise the hook gets its
//   messages through an empty child dialog as on Windows. CDM_* messages go
//   to the dialog (the parent of that child).
// - A non-zero DWLP_MSGRESULT of the child after CDN_FILEOK refuses the name
//   and keeps the dialog open.
// - The print dialog lists the printers of the print layer (win32/print.h)
//   and returns hDevMode / hDevNames blocks (GlobalAlloc) and, with
//   PD_RETURNDC, a printer DC. PD_RETURNDEFAULT takes the default printer
//   without showing anything. PD_ENABLEPRINTHOOK gives the hook the dialog's
//   messages first (WM_INITDIALOG with the PRINTDLGA), so that a class
//   library can add controls (a check box next to OK, for example).
#pragma once

#include "win32/types.h"
#include "win32/user.h"

#include "win32/commctrl.h"

// ---- file dialog ----------------------------------------------------------------

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;        // "Text\0*.ext;*.ex2\0...\0\0"
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;        // 1-based; in and out
  LPSTR lpstrFile;           // in: initial name or path; out: the full path
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;      // out: name and extension only
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;          // out: offset of the name in lpstrFile
  WORD nFileExtension;       // out: offset of the extension (after the dot), or of the end
  LPCSTR lpstrDefExt;        // without the dot
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
};
using OPENFILENAME = OPENFILENAMEA;
using LPOPENFILENAMEA = OPENFILENAMEA*;
using LPOPENFILENAME = OPENFILENAMEA*;

constexpr DWORD OFN_READONLY = 0x00000001u;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002u;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008u;
constexpr DWORD OFN_SHOWHELP = 0x00000010u;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020u;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040u;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080u;
constexpr DWORD OFN_NOVALIDATE = 0x00000100u;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200u;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400u;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800u;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000u;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000u;
constexpr DWORD OFN_SHAREAWARE = 0x00004000u;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000u;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000u;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000u;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000u;
constexpr DWORD OFN_EXPLORER = 0x00080000u;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000u;
constexpr DWORD OFN_LONGNAMES = 0x00200000u;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000u;
constexpr DWORD OFN_ENABLESIZING = 0x00800000u;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000u;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000u;
constexpr DWORD OFN_EX_NOPLACESBAR = 0x00000001u;

// Sizes older callers put in lStructSize; both are accepted.
constexpr DWORD OPENFILENAME_SIZE_VERSION_400 = 76;

// TRUE when the user chose a file (lpstrFile holds it); FALSE on Cancel or
// failure (CommDlgExtendedError tells which: 0 for Cancel).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline BOOL GetOpenFileName(LPOPENFILENAMEA ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(LPOPENFILENAMEA ofn) { return GetSaveFileNameA(ofn); }
// The name part of a path (as lpstrFileTitle gets it) into `title`; 0 on
// success, else the size needed.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size);
inline short GetFileTitle(LPCSTR file, LPSTR title, WORD size) { return GetFileTitleA(file, title, size); }

// WM_NOTIFY from the file dialog to the hook (child) dialog.
struct OFNOTIFYA {
  NMHDR hdr;          // hwndFrom: the file dialog
  LPOPENFILENAMEA lpOFN;
  LPSTR pszFile;      // CDN_SHAREVIOLATION only
};
using OFNOTIFY = OFNOTIFYA;
using LPOFNOTIFYA = OFNOTIFYA*;
using LPOFNOTIFY = OFNOTIFYA*;

constexpr UINT CDN_FIRST = 0u - 601u;
constexpr UINT CDN_LAST = 0u - 699u;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0x0000u;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 0x0001u;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 0x0002u;
constexpr UINT CDN_SHAREVIOLATION = CDN_FIRST - 0x0003u;
constexpr UINT CDN_HELP = CDN_FIRST - 0x0004u;
constexpr UINT CDN_FILEOK = CDN_FIRST - 0x0005u;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 0x0006u;
constexpr UINT CDN_INCLUDEITEM = CDN_FIRST - 0x0007u;

// Messages the hook sends to the file dialog. The text requests take
// wParam = buffer size and lParam = buffer, copy what fits (cut, always
// terminated) and return the length needed including the terminating zero,
// or -1 on failure.
constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_LAST = WM_USER + 200;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0x0000;        // the file-name box's text
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 0x0001;    // full path of the typed or selected name
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 0x0002;  // the current folder
constexpr UINT CDM_GETFOLDERIDLIST = CDM_FIRST + 0x0003;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 0x0004; // wParam control id, lParam text
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 0x0005;    // wParam control id
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 0x0006;      // lParam extension without the dot

// Control ids of the file dialog.
constexpr int stc2 = 0x0441;  // "Files of type:" label
constexpr int stc3 = 0x0442;  // "File name:" label
constexpr int stc4 = 0x0443;  // "Look in:" / "Save in:" label
constexpr int chx1 = 0x0410;  // read-only box (file dialog), print-to-file box (print dialog)
constexpr int cmb1 = 0x0470;  // 1136: file type combo
constexpr int cmb2 = 0x0471;  // 1137: look-in combo (drives and folders)
constexpr int cmb4 = 0x0473;  // 1139: printer combo (print dialog)
constexpr int cmb13 = 0x047C; // 1148: file name box
constexpr int edt1 = 0x0480;
constexpr int edt3 = 0x0482;  // 1154: copies (print dialog)
constexpr int lst1 = 0x0460;  // 1120: place of the file list
constexpr int lst2 = 0x0461;  // 1121: the file list host ("SHELLDLL_DefView")
constexpr int psh1 = 0x0400;  // first extra push button of a template
// The list view inside the file list host has this id.
constexpr int FILE_LIST_VIEW_ID = 1;
// The Up-one-level button of the file dialog.
constexpr int FILE_UP_BUTTON_ID = 0x04A0;

// ---- print dialog ------------------------------------------------------------------

using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;       // DEVMODEA block (GlobalAlloc), in and out
  HGLOBAL hDevNames;      // DEVNAMES block (GlobalAlloc), in and out
  HDC hDC;                // out with PD_RETURNDC
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using PRINTDLG = PRINTDLGA;
using LPPRINTDLGA = PRINTDLGA*;
using LPPRINTDLG = PRINTDLGA*;
// The size the original 32-bit platform put in lStructSize; accepted too.
constexpr DWORD PRINTDLG_SIZE_32BIT = 66;

constexpr DWORD PD_ALLPAGES = 0x00000000u;
constexpr DWORD PD_SELECTION = 0x00000001u;
constexpr DWORD PD_PAGENUMS = 0x00000002u;
constexpr DWORD PD_NOSELECTION = 0x00000004u;
constexpr DWORD PD_NOPAGENUMS = 0x00000008u;
constexpr DWORD PD_COLLATE = 0x00000010u;
constexpr DWORD PD_PRINTTOFILE = 0x00000020u;
constexpr DWORD PD_PRINTSETUP = 0x00000040u;
constexpr DWORD PD_NOWARNING = 0x00000080u;
constexpr DWORD PD_RETURNDC = 0x00000100u;
constexpr DWORD PD_RETURNIC = 0x00000200u;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400u;
constexpr DWORD PD_SHOWHELP = 0x00000800u;
constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000u;
constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000u;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000u;
constexpr DWORD PD_ENABLESETUPTEMPLATE = 0x00008000u;
constexpr DWORD PD_ENABLEPRINTTEMPLATEHANDLE = 0x00010000u;
constexpr DWORD PD_ENABLESETUPTEMPLATEHANDLE = 0x00020000u;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000u;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000u;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000u;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000u;
constexpr DWORD PD_NONETWORKBUTTON = 0x00200000u;
constexpr DWORD PD_CURRENTPAGE = 0x00400000u;
constexpr DWORD PD_NOCURRENTPAGE = 0x00800000u;

// Names of a printer: offsets (in characters from the start of the block)
// of the driver, device and output port texts.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;
static_assert(sizeof(DEVNAMES) == 8);
constexpr WORD DN_DEFAULTPRN = 0x0001;

// TRUE on OK (or the default printer taken); FALSE on Cancel (extended
// error 0) or failure (PDERR_*).
BOOL PrintDlgA(LPPRINTDLGA pd);
inline BOOL PrintDlg(LPPRINTDLGA pd) { return PrintDlgA(pd); }

// ---- errors ------------------------------------------------------------------------

// The reason the last common dialog of this thread returned FALSE; 0 when
// the user cancelled.
DWORD CommDlgExtendedError();

constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD CDERR_GENERALCODES = 0x0000;
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_NOHINSTANCE = 0x0004;
constexpr DWORD CDERR_LOADSTRFAILURE = 0x0005;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD CDERR_LOADRESFAILURE = 0x0007;
constexpr DWORD CDERR_LOCKRESFAILURE = 0x0008;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD CDERR_MEMLOCKFAILURE = 0x000A;
constexpr DWORD CDERR_NOHOOK = 0x000B;
constexpr DWORD CDERR_REGISTERMSGFAIL = 0x000C;
constexpr DWORD PDERR_PRINTERCODES = 0x1000;
constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_PARSEFAILURE = 0x1002;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1003;
constexpr DWORD PDERR_LOADDRVFAILURE = 0x1004;
constexpr DWORD PDERR_GETDEVMODEFAIL = 0x1005;
constexpr DWORD PDERR_INITFAILURE = 0x1006;
constexpr DWORD PDERR_NODEVICES = 0x1007;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_DNDMMISMATCH = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;
constexpr DWORD PDERR_DEFAULTDIFFERENT = 0x100C;
constexpr DWORD FNERR_FILENAMECODES = 0x3000;
constexpr DWORD FNERR_SUBCLASSFAILURE = 0x3001;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
