#include "program_base/ProfileSection.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace {

// Keys compare without regard to the letters' case, as the profile does.
bool SameKey(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

CProfileSection::CProfileSection(const char* section, const char* path, bool keep) : m_section(section), m_path(path) {
  if (!keep) return;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const DWORD n = GetPrivateProfileSectionA(m_section, buffer.data(), static_cast<DWORD>(buffer.size()), m_path);
    if (n + 2 < buffer.size()) break;
    buffer.resize(buffer.size() * 2);  // cut to the buffer: read again
  }
  for (const char* line = buffer.data(); *line; line += std::strlen(line) + 1) {
    const char* eq = std::strchr(line, '=');
    if (!eq) continue;  // a line without a key is no value
    m_keys.emplace_back(std::string(line, eq), std::string(eq + 1));
  }
}

void CProfileSection::Set(const char* key, const char* value) {
  // A value is one line of the file: a line break in it becomes a blank.
  std::string text = value ? value : "";
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  for (auto& [k, v] : m_keys)
    if (SameKey(k, key)) {
      v = std::move(text);
      return;
    }
  m_keys.emplace_back(key, std::move(text));
}

void CProfileSection::Remove(const char* key) {
  std::erase_if(m_keys, [&](const auto& kv) { return SameKey(kv.first, key); });
}

bool CProfileSection::Write() const {
  std::string body;
  for (const auto& [k, v] : m_keys) {
    body += k;
    body += '=';
    body += v;
    body += '\0';
  }
  body += '\0';
  return WritePrivateProfileSectionA(m_section, body.data(), m_path) != FALSE;
}

void ReportProfileWriteFailure(HWND owner, const char* what) {
  const std::string text = std::string(what) +
                           " could not be saved: the drive may be full or write-protected. The values saved before "
                           "are kept.";
  ::MessageBoxA(owner, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}
