// Shared state of the window classes: the handle maps, the message being
// handled, the window being created and the message filter.
#pragma once

#include <cstddef>
#include <vector>

#include "afxwin.h"

namespace vistrel::mfc {

// The object a window of ours is being created for (CWnd::CreateEx,
// CDialog::DoModal / Create), with the control id it asked for.
struct PendingCreate {
  CWnd* wnd = nullptr;
  UINT id = 0;
  bool dialog = false;
};
PendingCreate& pendingCreate();

// Sets the pending object for the lifetime of the guard (nesting restores
// the outer one).
class PendingGuard {
 public:
  PendingGuard(CWnd* wnd, UINT id, bool dialog);
  ~PendingGuard();
  PendingGuard(const PendingGuard&) = delete;
  PendingGuard& operator=(const PendingGuard&) = delete;

 private:
  PendingCreate m_saved;
};

// The messages being handled on this thread, innermost last.
std::vector<MSG>& currentMessages();

// Offers a message to PreTranslateMessage of its window and its parents
// (up to the main window); true when one of them handled it.
bool walkPreTranslate(MSG& msg);

// Drops the temporary wrappers of `map` whose handle `gone` says is no
// longer valid; the next purge comes when the map has doubled.
template <class Map, class Gone>
void dropGone(Map& map, std::size_t& purgeAt, std::size_t floor, Gone gone) {
  for (auto it = map.begin(); it != map.end();) {
    if (gone(it->first))
      it = map.erase(it);
    else
      ++it;
  }
  purgeAt = map.size() * 2 > floor ? map.size() * 2 : floor;
}

// Drops temporary wrappers whose handles are gone (CWinApp::OnIdle).
// Runs a dialog's OnInitDialog for WM_INITDIALOG; its result is the focus
// answer (an exception it throws counts as TRUE).
BOOL initDialog(CDialog& dialog);

void purgeTemporaryWindows();

// The handle of a GDI object or image list the caller may pass as null (the
// class library takes a null pointer for "none"), without calling a member
// through the null pointer.
template <class T>
auto handleOf(const T* p) -> decltype(p->GetSafeHandle()) {
  return p ? p->GetSafeHandle() : nullptr;
}
void purgeTemporaryGdi();

}  // namespace vistrel::mfc
