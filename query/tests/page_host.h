// A parent window for the query pages' tests: it counts the pages'
// "conditions changed" notes (WM_USER+7).
#pragma once

#include "afxwin.h"

namespace query_test {

class PageHost : public CWnd {
 public:
  LRESULT OnChanged(WPARAM, LPARAM) {
    ++changes;
    return 1;
  }
  int changes = 0;
  DECLARE_MESSAGE_MAP()
};

}  // namespace query_test
