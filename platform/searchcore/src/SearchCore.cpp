// Construction, public fields, the records' helpers and the notices every
// area of the core posts.
#include <cstring>

#include "searchcore/ISearchCore.h"

ISearchCore* g_pSearchCore = nullptr;

namespace searchcore {

// The record's own size wins when both sides are nonzero; otherwise the resolution code decides,
// and the result may be false.
bool OSDData::pictureSize(int& w, int& h) const {
  if (width != 0 && height != 0) {
    w = width;
    h = height;
    return true;
  }
  return ResolutionSize(resolutionCode(), w, h);
}

TransactionHeader TextInBlock::header() const { return valid() ? TransactionHeader::Read(bytes) : TransactionHeader{}; }

void TextInBlock::LoadInto(Transaction& t) const {
  // Cleared before the check, so a block that is not valid leaves an empty transaction.
  t.clear();
  if (!valid()) return;
  const TransactionHeader h = header();
  t.setHeader(&h);
  t.setTransaction(static_cast<int>(h.present), h.time, h.key, h.word4, h.word5, h.eventCount,
                   reinterpret_cast<char*>(const_cast<BYTE*>(events())), eventBytes());
}

}  // namespace searchcore

ISearchCore::ISearchCore(HWND hMain) : m_hMainWnd(hMain) {
  // Every camera starts permitted and visible until the program says otherwise.
  std::memset(m_permitted, 1, sizeof m_permitted);
  std::memset(m_visible, 1, sizeof m_visible);
}

ISearchCore::~ISearchCore() {
  // The engine is deleted before the clip copy's state is released.
  ISearchCore::EndSearch();
  ReleaseClipCopy();
}

void ISearchCore::setVideoType(int signalFormat) { m_nVideoType = signalFormat; }

int ISearchCore::getVideoType() { return m_nVideoType; }

bool ISearchCore::getCurWidthHeight(int& width, int& height, int code) {
  return searchcore::ResolutionSize(code, width, height);
}

// True means the message was queued, not that its handler has run.
bool ISearchCore::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hMainWnd != nullptr && PostMessage(m_hMainWnd, message, wParam, lParam) != FALSE;
}

bool ISearchCore::PostNotServed(LONG code) {
  // Outside BeginSearch and EndSearch no error is posted. While started, the code travels in both
  // wParam and lParam.
  if (!m_bStarted) return false;
  return Post(searchcore::kMsgError, static_cast<WPARAM>(code), static_cast<LPARAM>(code));
}
