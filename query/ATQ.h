// The scheduled text-in query runner, a 1x1 child window of the main window.
// Placeholder until the queries land; the keyword accessors are final.
#pragma once

#include "idatetime.h"
#include "searchcore/ISearchCore.h"

#include <afxwin.h>

#include <string>
#include <vector>

class CATQ : public CWnd {
 public:
  CATQ() = default;

  void SetQueryString(const CString& text) { m_strQuery = text; }
  void SetQueryPosition(const CString& text) { m_strPosition = text; }
  // The name of the current criterion; empty while the current index is 0.
  CString GetQueryText() const {
    if (m_nIndex <= 0 || m_nIndex >= static_cast<int>(m_names.size())) return CString();
    return m_names[static_cast<size_t>(m_nIndex)];
  }

  // What the text-in event handler asks of the runner; nothing until it lands.
  bool MatchTransaction(const searchcore::OSDData*) { return false; }
  bool ExtractTotal(const searchcore::OSDData*, double& amount) {
    amount = 0;
    return false;
  }
  IDateTime m_periodFrom;
  IDateTime m_periodTo;
  CString m_strQuery;
  CString m_strPosition;
  std::vector<CString> m_names;
  int m_nIndex = 0;
};
