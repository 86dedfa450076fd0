// Common-control wrappers of the class library: image lists, list view,
// tab control, trackbar, progress bar, up-down, date-time picker, tool tips,
// tool bar, rich edit and the extended combo box. Each member sends the
// control's own message (win32/commctrl.h).
#pragma once

#include "afxwin.h"
#include "win32/commctrl.h"

// Puts C++ objects over control windows and image lists. The control classes derive from CWnd and
// declare no data members, so items, ranges and selections live in the control, which must exist
// before the other members are used. CImageList is different: a CObject holding a handle, which
// list views, tabs, tool bars and extended combo boxes take through SetImageList. COleDateTime and
// CTime are only declared, since pointers and references need no more; code that creates such
// values needs their own headers.
class COleDateTime;
class CTime;

class CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
 public:
  CImageList() = default;
  // A copy would hold the same handle, and both destructors would then destroy one list.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  // Destroys the attached list.
  ~CImageList() override;

  // Null while no list is attached. Writing it directly changes which list the destructor
  // destroys.
  HIMAGELIST m_hImageList = nullptr;
  // A null CImageList pointer gives a null handle here instead of a read of the field. Keep the
  // test in the helper: a compiler may assume that this is never null and drop a plain comparison.
  operator HIMAGELIST() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return vistrel::mfc::isNullObject(this) ? nullptr : m_hImageList; }
  static CImageList* FromHandle(HIMAGELIST h);

  // cx and cy are the pixel size shared by the images of the list. nGrow is the room added when
  // the list is full, not a limit on its size.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // A bitmap resource cut into images cx wide (crMask CLR_NONE: no mask).
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);
  // The image count follows from the bitmap's width: 96 pixels with cx 16 gives 6 images. Pixels
  // of colour crMask become transparent.
  BOOL Create(LPCTSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  // The destructor will destroy the attached list, so no other owner may do so too.
  BOOL Attach(HIMAGELIST hImageList);
  // After this the destructor has nothing to destroy; the caller must destroy the returned list.
  HIMAGELIST Detach();
  BOOL DeleteImageList();

  int GetImageCount() const;
  // Returns the index of the first new image, or -1 on failure. The list copies the pixels, so the
  // caller keeps its bitmaps.
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  int Add(HICON hIcon);
  // Later images move down by one, so image indexes stored in items or buttons can then name a
  // different picture. -1 removes the whole set.
  BOOL Remove(int nImage);
  BOOL Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask);
  COLORREF SetBkColor(COLORREF cr);
  COLORREF GetBkColor() const;
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle);
  // Makes a new icon, which the caller must destroy.
  HICON ExtractIcon(int nImage);
  BOOL GetIconSize(int* cx, int* cy) const;
};

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The extended style is set as a whole (LVS_EX_xxx).
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const;
  int InsertColumn(int nCol, const LVCOLUMN* pColumn);
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL SetColumnWidth(int nCol, int cx);
  int GetColumnWidth(int nCol) const;
  // Adds a whole row; text for further columns follows through SetItemText. Use the returned index
  // for that, because a sorting list may place the row elsewhere than asked.
  int InsertItem(const LVITEM* pItem);
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  BOOL SetItem(const LVITEM* pItem);
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  // The value stays with its item when sorting changes the index, so it suits a link to the
  // caller's own record.
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  DWORD_PTR GetItemData(int nItem) const;
  // nMask names the bits to change and nState their new values: state LVIS_SELECTED with mask
  // LVIS_SELECTED | LVIS_FOCUSED selects the item and clears its focus. Item -1 applies the change
  // to the whole list.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  BOOL SetItemState(int nItem, LVITEM* pItem);
  UINT GetItemState(int nItem, UINT nMask) const;
  // Later items move down: after deleting 2, the old 3 is 2. A loop deleting several indexes
  // should run from the highest down.
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL Scroll(CSize size);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  UINT GetSelectedCount() const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);
  // POSITION of the first selected item (index + 1), null when none.
  POSITION GetFirstSelectedItemPosition() const;
  // The index at pos; pos moves to the next selected item (null after the last).
  int GetNextSelectedItem(POSITION& pos) const;
  // The search starts after nItem, which is itself left out; -1 starts at the first item. Returns
  // -1 when nothing matches.
  int GetNextItem(int nItem, int nFlags) const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  // The callback gets the item data of two items, not their indexes, and dwData as its third
  // argument. Set the item data first, and look up kept indexes again afterwards.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
  // Returns the previous list. Without LVS_SHAREIMAGELISTS the control destroys its lists with
  // itself, so ownership must be settled with the CImageList.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageListType) const;
  BOOL SetBkColor(COLORREF cr);
  BOOL SetTextColor(COLORREF cr);
  BOOL SetTextBkColor(COLORREF cr);
  BOOL RedrawItems(int nFirst, int nLast);
  BOOL Update(int nItem);
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem);
  LONG InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const;
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem);
  int GetItemCount() const;
  int GetCurSel() const;
  // Returns the previous index. No TCN_SELCHANGE is sent, so the caller must switch the visible
  // page itself.
  int SetCurSel(int nItem);
  BOOL GetItemRect(int nItem, LPRECT lpRect) const;
  // Converts the rectangle in place: bLarger TRUE turns a display area into the window rectangle
  // around it, FALSE a window rectangle into the area left for a page.
  void AdjustRect(BOOL bLarger, LPRECT lpRect);
  CImageList* SetImageList(CImageList* pImageList);
  int HitTest(TCHITTESTINFO* pHitTestInfo) const;
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  void GetRange(int& nMin, int& nMax) const;
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE);
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE);
  int GetRangeMin() const;
  int GetRangeMax() const;
  // Needs TBS_AUTOTICKS. A range of 0 to 100 with nFreq 10 gives a tick at each tenth position.
  void SetTicFreq(int nFreq);
  BOOL SetTic(int nTic);
  void ClearTics(BOOL bRedraw = FALSE);
  int SetPageSize(int nSize);
  int GetPageSize() const;
  int SetLineSize(int nSize);
  int GetLineSize() const;
  // A position outside the range is moved to the nearer end, so set the range first.
  void SetPos(int nPos);
  int GetPos() const;
};

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // 16-bit ends (PBM_SETRANGE).
  void SetRange(short nLower, short nUpper);
  // 32-bit ends (PBM_SETRANGE32).
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  int SetPos(int nPos);
  int GetPos() const;
  int OffsetPos(int nPos);
  int SetStep(int nStep);
  // Advances by the SetStep amount and starts over from the beginning once past the upper end,
  // unlike OffsetPos.
  int StepIt();
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Takes 16-bit ends, at most 32767; larger ranges need SetRange32 together with SetPos32 and
  // GetPos32.
  void SetRange(short nLower, short nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int& nLower, int& nUpper) const;
  void GetRange32(int& nLower, int& nUpper) const;
  int SetPos(int nPos);
  int GetPos() const;
  int SetPos32(int nPos);
  int GetPos32(LPBOOL lpbError = nullptr) const;
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
  int SetBase(int nBase);
  int GetBase() const;
};

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // A custom format ("yyyy-MM-dd HH:mm:ss"); null: the style's default.
  BOOL SetFormat(LPCTSTR pstrFormat);
  // Either end may be null (or invalid) for no limit on that side.
  BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
  BOOL SetRange(const CTime* pMinRange, const CTime* pMaxRange);
  DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
  // A null (status null) value sets the "none" state (DTS_SHOWNONE).
  BOOL SetTime(const COleDateTime& timeNew);
  BOOL SetTime(const CTime* pTimeNew);
  BOOL SetTime(LPSYSTEMTIME pTimeNew = nullptr);
  // GDT_VALID, or GDT_NONE (the value's status is then null).
  BOOL GetTime(COleDateTime& timeDest) const;
  // GDT_VALID is 0, so compare the result by name; a plain truth test would take a valid date for
  // a failure.
  DWORD GetTime(CTime& timeDest) const;
  DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
};

class CToolTipCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolTipCtrl)
 public:
  // A tool tip owned by pParentWnd (style TTS_xxx).
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  // A tool for the whole of pWnd (lpRectTool null: uId is the window) or for
  // a rectangle of it with id nIDTool.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Mouse messages go to the tool's window, not to the tip. Pass them on here before dispatching
  // them, or a tool without TTF_SUBCLASS shows no tip.
  void RelayEvent(LPMSG lpMsg);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void Activate(BOOL bActivate);
  void SetDelayTime(UINT nDelay);
  void SetDelayTime(DWORD dwDuration, int iTime);
  int GetToolCount() const;
  void SetMaxTipWidth(int iWidth);
  void Pop();
  void Update();
};

class CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // nNumButtons images from the bitmap resource nBitmapID (of the resource
  // chain) or from a bitmap.
  int AddBitmap(int nNumButtons, UINT nBitmapID);
  int AddBitmap(int nNumButtons, CBitmap* pBitmap);
  BOOL AddButtons(int nNumButtons, LPTBBUTTON lpButtons);
  BOOL InsertButton(int nIndex, LPTBBUTTON lpButton);
  BOOL DeleteButton(int nIndex);
  int GetButtonCount() const;
  BOOL GetButton(int nIndex, LPTBBUTTON lpButton) const;
  void AutoSize();
  BOOL CheckButton(int nID, BOOL bCheck = TRUE);
  BOOL EnableButton(int nID, BOOL bEnable = TRUE);
  BOOL PressButton(int nID, BOOL bPress = TRUE);
  BOOL HideButton(int nID, BOOL bHide = TRUE);
  BOOL IsButtonChecked(int nID) const;
  BOOL IsButtonEnabled(int nID) const;
  int GetState(int nID) const;
  // Replaces the whole state: leaving out TBSTATE_ENABLED disables the button, and leaving out
  // TBSTATE_CHECKED unchecks it.
  BOOL SetState(int nID, UINT nState);
  // Call with sizeof(TBBUTTON) before adding buttons; the control uses it to tell which layout of
  // the structure it is given.
  void SetButtonStructSize(int nSize);
  BOOL SetButtonSize(CSize size);
  BOOL SetBitmapSize(CSize size);
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
  // Turns a command id into the position that GetButton, DeleteButton and GetItemRect expect;
  // CheckButton and its neighbours take the id itself.
  int CommandToIndex(UINT nID) const;
  CImageList* SetImageList(CImageList* pImageList);
};

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Lays out (bDisplay: and draws) the range; returns the index of the first
  // character that did not fit. Null frees the control's cached layout.
  long FormatRange(FORMATRANGE* pfr, BOOL bDisplay = TRUE);
  BOOL SetDefaultCharFormat(CHARFORMAT& cf);
  DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
  BOOL SetSelectionCharFormat(CHARFORMAT& cf);
  // 0 and -1 select the whole text.
  void SetSel(long nStartChar, long nEndChar);
  void SetSel(CHARRANGE& cr);
  void GetSel(long& nStartChar, long& nEndChar) const;
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  void LimitText(long nChars = 0);
  long GetTextLength() const;
  // Replaces the mask and returns the old one. Notifications such as EN_CHANGE reach the parent
  // only if their ENM_xxx bit is set.
  DWORD SetEventMask(DWORD dwEventMask);
  BOOL SetTargetDevice(HDC hDC, long lLineWidth);
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
};

class CComboBoxEx : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxEx)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
  int InsertItem(const COMBOBOXEXITEM* pCBItem);
  // Item -1 appends. With I_IMAGECALLBACK the control asks its parent for the image when it needs
  // it.
  int InsertItem(int iItem, LPCTSTR pszText, int iImage = I_IMAGECALLBACK, int iSelectedImage = I_IMAGECALLBACK,
                 int iIndent = 0, int iOverlay = 0, LPARAM lParam = 0, UINT mask = 0);
  int DeleteItem(int iIndex);
  BOOL GetItem(COMBOBOXEXITEM* pCBItem);
  BOOL SetItem(const COMBOBOXEXITEM* pCBItem);
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;
  CComboBox* GetComboBoxCtrl();
  CEdit* GetEditCtrl();
  // dwExMask picks the styles to change and leaves the rest as they are; a zero mask applies
  // dwExStyles as a whole.
  DWORD SetExtendedStyle(DWORD dwExMask, DWORD dwExStyles);
  DWORD GetExtendedStyle() const;
};
