// The motion page of the query dialog: the tool bar that chooses how the
// search area is painted in the picture view, the comparison mode and the
// sensitivity and minimum-size sliders. It owns the motion detector and with
// it the 40 x 30 area grid.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include <cstdint>

#include "query/SensorMotion.h"
#include "searchcore/CORNO_Image.h"

// Six check buttons in two groups: set / clear cells, and pen, line,
// rectangle, fill.
class CMotionToolBar : public CToolBarCtrl {
 public:
  static constexpr UINT kFirstCommand = 4300;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

  TBBUTTON m_buttons[6] = {};
};

class CMotionDlg : public CDialog {
 public:
  enum { IDD = 0x457 };
  enum Tool : int32_t { kPen = 0, kLine = 1, kRectangle = 2, kFill = 3 };
  enum CompareMode : int32_t { kSuccessive = 1, kReference = 2 };
  static constexpr int kIdToolBar = 1002;

  CMotionDlg();

  // Cells of the area grid that are not 0.
  int32_t GetAreaCellCount() const;
  // Hands the page's settings to the detector at the start of a search.
  void ApplySettings();
  // The detector takes its reference from the picture the view shows.
  void SetReference();
  // The compare mode on motion, -1 otherwise.
  int32_t Detect(const BYTE* plane, int width, int height);

  CORNO_Image* m_pReferenceImage = nullptr;
  CORNO_SensorMotion m_sensor;
  int32_t m_nSensitivity = 2;
  int32_t m_nMinCells = 10;
  CMotionToolBar m_toolBar;
  uint8_t m_bDrawMode = 1;
  int32_t m_nTool = kRectangle;
  int32_t m_nCompareMode = kSuccessive;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  afx_msg void OnDrawMode(UINT id);
  afx_msg void OnTool(UINT id);
  afx_msg void OnSuccessive();
  afx_msg void OnReferenceMode();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()

 private:
  void EnableMinimumSize(bool enable);
  void NotifyParent();
};
