#include "export/CompressorList.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Orno::savevideo {
namespace {

const char* const kLeftOutByDescription[] = {"xvid", "divx", "vmnc", "h.261", "h.263", "yuv", "rle"};
const char* const kLeftOutByDriver[] = {"ir50_32", "msh263"};

std::string ansi(const WCHAR* text, int room) {
  int n = 0;
  while (n < room && text[n]) ++n;
  if (n == 0) return {};
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  if (bytes > 0) ::WideCharToMultiByte(CP_ACP, 0, text, n, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool leftOut(const std::string& description, const std::string& driver) {
  for (const char* word : kLeftOutByDescription)
    if (description.find(word) != std::string::npos) return true;
  for (const char* word : kLeftOutByDriver)
    if (driver.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

void CodecInfoManager::Enumerate() {
  ICINFO info{};
  info.dwSize = sizeof(ICINFO);
  for (DWORD i = 0; i <= 0xFFFF; ++i) {
    if (!ICInfo(ICTYPE_VIDEO, i, &info) || info.fccHandler == 0) break;
    HIC ic = ICOpen(info.fccType, info.fccHandler, ICMODE_QUERY);
    if (!ic) continue;
    ICGetInfo(ic, &info, sizeof info);
    DWORD seen = 0;
    if (!m_handlers.Lookup(info.fccHandler, seen)) {
      const std::string description = ansi(info.szDescription, 128);
      if (!leftOut(lower(description), lower(ansi(info.szDriver, 128)))) {
        _codec_Info c;
        c.icInfo = info;
        c.nId = static_cast<WORD>(i);
        c.strDescription = description.c_str();
        c.bTemporal = (info.dwFlags & VIDCF_TEMPORAL) ? 1 : 0;
        m_arrCodecs.Add(c);
        m_handlers.SetAt(info.fccHandler, info.fccHandler);
      }
    }
    ICClose(ic);
  }
  m_nCount = static_cast<DWORD>(m_arrCodecs.GetSize());
}

_codec_Info* CodecInfoManager::GetNext(DWORD& position) {
  if (position == 0 || position > m_nCount) {
    position = 0;
    return nullptr;
  }
  _codec_Info* c = &m_arrCodecs[static_cast<INT_PTR>(position - 1)];
  ++position;
  if (position > m_nCount) position = 0;
  return c;
}

bool CodecInfoManager::FindById(WORD id, _codec_Info& out) const {
  for (INT_PTR i = 0; i < m_arrCodecs.GetSize(); ++i)
    if (m_arrCodecs[i].nId == id) {
      out = m_arrCodecs[i];
      return true;
    }
  return false;
}

bool CodecInfoManager::Select(WORD id) {
  m_nSelectedId = 0;
  for (INT_PTR i = 0; i < m_arrCodecs.GetSize(); ++i)
    if (m_arrCodecs[i].nId == id) {
      m_nSelectedId = id;
      return true;
    }
  return false;
}

void CodecInfoManager::Clear() {
  m_arrCodecs.RemoveAll();
  m_handlers.RemoveAll();
  m_nCount = 0;
}

}  // namespace Orno::savevideo
