#include "site_table.h"

#include <stdexcept>

#include "le_fields.h"

namespace sitetable {

namespace {

// Text of a fixed field: up to its first NUL or the field's end.
std::string fieldText(const BYTE* field, std::size_t size) {
  std::size_t n = 0;
  while (n < size && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

std::size_t recordOffset(const Region& array, std::size_t recordSize, int index) {
  if (index < 0 || index >= kMaxSites) throw std::out_of_range("site index outside the site table");
  return array.offset + std::size_t(index) * recordSize;
}

}  // namespace

LONG readInt32(const SiteTableImage& image, std::size_t offset) {
  return static_cast<LONG>(le_get32(image.bytes + offset));
}

void writeInt32(SiteTableImage& image, std::size_t offset, LONG value) {
  le_put32(image.bytes + offset, static_cast<DWORD>(value));
}

RegSiteRecord regSiteRecord(const SiteTableImage& image, int index) {
  std::size_t at = recordOffset(m_aRegSite, kRegSiteRecordSize, index);
  const BYTE* r = image.bytes + at;
  RegSiteRecord record;
  record.szName = fieldText(r + 0, 17);
  record.szAddress = fieldText(r + 17, 35);
  record.nKind = readInt32(image, at + 52);
  record.szUserId = fieldText(r + 56, 17);
  for (std::size_t i = 0; i < 10 && r[73 + i]; ++i) record.abPassword[i] = static_cast<char>(r[73 + i]);
  record.bDdns = r[84];
  record.byHostKind = r[85];
  record.bLoginWithoutPrompt = r[88];
  return record;
}

LONG regSitePort(const SiteTableImage& image, int index) {
  return readInt32(image, recordOffset(m_aRegSitePort, kRegSitePortRecordSize, index) + 60);
}

std::string regSitePasswordHash(const SiteTableImage& image, int index) {
  std::size_t at = recordOffset(m_aRegSiteEx, kRegSiteExRecordSize, index) + 56;
  return fieldText(image.bytes + at, kRegSiteExRecordSize - 56);
}

int siteCount(const SiteTableImage& image) {
  LONG n = readInt32(image, m_nNumRegSite.offset);
  return n < 1 ? 0 : n > kMaxSites ? kMaxSites : static_cast<int>(n);
}

bool autoConnect(const SiteTableImage& image) { return image.bytes[m_bAutoConnect.offset] != 0; }

}  // namespace sitetable
