#include "controls/PropertiesPage.h"

#include <string>

#include "program_base/AppVersion.h"

CPropertiesPage::CPropertiesPage() : CDialog(IDD, nullptr) {}

CString CPropertiesPage::NoticeText(const CString& format, int year) {
  // The notice comes from the resource library: it is filled by hand rather
  // than used as a format, so a stray '%' in it cannot misread arguments.
  std::string text = static_cast<const char*>(format);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(year));
  return CString(text.c_str());
}

BOOL CPropertiesPage::OnInitDialog() {
  CDialog::OnInitDialog();
  CString product;
  product.Format("%s  (Ver. %s)", static_cast<const char*>(g_appVersion.m_strProduct),
                 static_cast<const char*>(g_appVersion.m_strVersion));
  SetDlgItemText(kIdProduct, product);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SetDlgItemText(kIdNotice, NoticeText(g_appVersion.m_strCopyright, now.wYear));
  return TRUE;
}
