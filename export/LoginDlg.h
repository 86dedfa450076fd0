// The login asked before the program logs into a remote recorder: a user id
// (with the ids entered before, most recent first) and a password, typed
// directly or on the on-screen keyboard. Both texts come back as typed; the
// opener cuts them to what its peer takes and turns the password into the
// form the peer expects. OK moves the id to the front of the remembered ids
// of the settings object (they reach the settings file when it is saved).
#pragma once

#include <afxwin.h>

class CSearchSetup;

class CLoginDlg : public CDialog {
 public:
  enum { IDD = 0x44f };
  enum : int {
    kIdCaption = 0x8fc,
    kIdUserId = 0x8fd,
    kIdPassword = 0x8fe,
    kIdUserIdKeyboard = 0x903,
    kIdPasswordKeyboard = 0x904,
  };
  enum : UINT { kIdsTitle = 0x92e, kIdsOk = 0x2328, kIdsCancel = 0x2329, kKeyboardIcon = 1003 };
  // The most characters the keyboards take for each field.
  static constexpr int kMaxUserIdTyped = 50;
  static constexpr int kMaxPasswordTyped = 16;
  static constexpr int kRemembered = 16;

  explicit CLoginDlg(CWnd* parent);
  ~CLoginDlg() override;

  // In: a preset id (may be empty). Out after OK: the id entered.
  CString m_strUserId;
  // Out after OK: the password as typed. Kept only in memory.
  CString m_strPassword;
  // The settings whose remembered ids are listed and updated; not owned.
  CSearchSetup* m_pSetup = nullptr;
  // Shown above the fields: the recorder's address.
  CString m_strCaption;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnUserIdKeyboard();
  void OnPasswordKeyboard();
  DECLARE_MESSAGE_MAP()

 private:
  void EditWithKeyboard(CString& text, int maxLength, bool hidden);
};
