// The video compressors the AVI export may offer: the installed ones less a
// fixed set left out by name, and the one the user chose.
#pragma once

#include <afxtempl.h>
#include <afxwin.h>

#include <vfw.h>

namespace Orno::savevideo {

struct _codec_Info {
  ICINFO icInfo{};
  WORD nId = 0;  // index in the system enumeration
  CString strDescription;
  BYTE bTemporal = 0;
};

class CodecInfoManager {
 public:
  CodecInfoManager() = default;
  virtual ~CodecInfoManager() { Clear(); }
  CodecInfoManager(const CodecInfoManager&) = delete;
  CodecInfoManager& operator=(const CodecInfoManager&) = delete;

  // Appends the installed compressors not listed yet.
  void Enumerate();
  DWORD GetStartPosition() const { return 1; }
  // The element at 1-based `position`, or null; the position moves on and
  // becomes 0 after the last.
  _codec_Info* GetNext(DWORD& position);
  bool FindById(WORD id, _codec_Info& out) const;
  bool Select(WORD id);
  bool GetSelected(_codec_Info& out) const { return FindById(m_nSelectedId, out); }
  void Clear();
  DWORD GetCount() const { return m_nCount; }

  CArray<_codec_Info, const _codec_Info&> m_arrCodecs;
  CMap<DWORD, DWORD, DWORD, DWORD> m_handlers;
  DWORD m_nCount = 0;
  WORD m_nSelectedId = 0;
};

}  // namespace Orno::savevideo
