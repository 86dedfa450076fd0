// The panel of the still-image tools in the 32-channel editions: BLUR,
// SHARP, EQUALIZE, STRETCH, UNDO, REVERT, SAVE, PRINT, POS and TEXT. Every
// click goes on to the main window (sent, so the main window has acted when
// the panel's handler returns); the panel decides which buttons are usable.
// The object exists in every edition and holds the save permission.
#pragma once

#include "controls/ORNO_Button.h"
#include "controls/SkinPanel.h"

class CToolPanel : public CSkinPanel {
 public:
  CToolPanel() = default;
  ~CToolPanel() override;

  void EnableImageTools(bool enable);
  // PRINT follows `enable`; SAVE only with the save permission.
  void EnableOutput(bool enable);
  // TEXT and POS follow `enable` only with the text-in feature.
  void EnableText(bool enable);
  void EnablePos(bool enable);
  // False disables SAVE at once; true waits for the next enabling call.
  void SetSaveAllowed(bool allowed);
  bool IsSaveAllowed() const { return m_bSaveAllowed; }

  CBitmap m_background;
  CORNO_Button m_btnBlur, m_btnSharp, m_btnEqualize, m_btnStretch, m_btnUndo, m_btnRevert;
  CORNO_Button m_btnSave, m_btnPrint, m_btnPos, m_btnText;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnToolButton(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  bool m_bSaveAllowed = false;
};
