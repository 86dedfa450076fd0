// The export kind dialog of the Save command: a still picture, a video
// export, a clip copy or the disc burner program. It also enforces the save
// authority: without it OK stays disabled and the dialog can only be
// cancelled.
#pragma once

#include <afxwin.h>

class CSaveTypeDlg : public CDialog {
 public:
  enum { IDD = 1112 };
  enum : int {
    kIdGroup = 4500,
    kIdStill = 4501,
    kIdVideo = 4502,
    kIdClip = 10000,
    kIdBurner = 4553,
  };
  enum Kind : int { kKindStill = 0, kKindVideo = 1, kKindClip = 2, kKindBurner = 3 };
  // Pixels the dialog closes up by when the burner choice is hidden.
  static constexpr int kBurnerRowPixels = 30;

  explicit CSaveTypeDlg(CWnd* parent);
  ~CSaveTypeDlg() override;

  // Set before the dialog runs: the disc burner choice may be picked.
  bool m_bBurnerEnabled = false;
  // The chosen kind (Kind); the still picture unless the user picks another.
  int m_nKind = kKindStill;

  // The registry value that grants saving: "ClipAuthRemote" while the
  // search core's source is the network one, else "ClipAuth".
  static const char* AuthorityValueName();
  // Whether that value is 1 under HKLM "Software\ORNO".
  static bool SaveAuthorized();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

 private:
  void SwapButtons(int first, int second);
  void HideBurnerChoice();
};
