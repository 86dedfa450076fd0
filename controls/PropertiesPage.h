// The settings dialog's version page: product and version, and the notice.
#pragma once

#include <afxwin.h>

class CPropertiesPage : public CDialog {
 public:
  enum { IDD = 1106 };
  static constexpr int kIdProduct = 3751;
  static constexpr int kIdNotice = 3752;

  CPropertiesPage();

  // The notice text: the first "%d" of `format` replaced by `year`; any
  // other '%' stays as written.
  static CString NoticeText(const CString& format, int year);

 protected:
  BOOL OnInitDialog() override;
};
