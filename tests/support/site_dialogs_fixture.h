// A "Hubra.cfg" of the XML form made from a few sites, for the dialogs that
// list them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "searchcore/CORNO_Crypt.h"
#include "site_table.h"
#include "site_test_util.h"

namespace sitetest {

struct SiteSpec {
  std::string name, address;
  int kind = 0;  // 0 LAN, other modem
  std::string userId, password, hash;
  BYTE ddns = 0, hostKind = 0, noPrompt = 0;
  int port = 0;
};

inline std::string base64(const Bytes& data) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    const unsigned n = (data[i] << 16) | (i + 1 < data.size() ? data[i + 1] << 8 : 0) |
                       (i + 2 < data.size() ? data[i + 2] : 0);
    out += a[(n >> 18) & 63];
    out += a[(n >> 12) & 63];
    out += i + 1 < data.size() ? a[(n >> 6) & 63] : '=';
    out += i + 2 < data.size() ? a[n & 63] : '=';
  }
  return out;
}

inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The XML form of a site table with these sites and m_bAutoConnect; the
// reader takes the keys in the table's order.
inline std::u16string siteXml(const std::vector<SiteSpec>& sites, bool autoConnect) {
  Bytes records(sites.size() * sitetable::kRegSiteRecordSize), ports(sites.size() * sitetable::kRegSitePortRecordSize),
      extras(sites.size() * sitetable::kRegSiteExRecordSize);
  for (size_t i = 0; i < sites.size(); ++i) {
    const SiteSpec& s = sites[i];
    BYTE* r = &records[i * sitetable::kRegSiteRecordSize];
    std::memcpy(r, s.name.data(), std::min<size_t>(s.name.size(), 17));
    std::memcpy(r + 17, s.address.data(), std::min<size_t>(s.address.size(), 35));
    for (int b = 0; b < 4; ++b) r[52 + b] = static_cast<BYTE>(s.kind >> (8 * b));
    std::memcpy(r + 56, s.userId.data(), std::min<size_t>(s.userId.size(), 17));
    char cipher[11] = {};
    std::strncpy(cipher, s.password.c_str(), 10);
    CORNO_Crypt::EncryptInvertable(cipher);
    std::memcpy(r + 73, cipher, std::strlen(cipher));
    r[84] = s.ddns;
    r[85] = s.hostKind;
    r[88] = s.noPrompt;
    BYTE* p = &ports[i * sitetable::kRegSitePortRecordSize];
    for (int b = 0; b < 4; ++b) p[60 + b] = static_cast<BYTE>(s.port >> (8 * b));
    std::memcpy(&extras[i * sitetable::kRegSiteExRecordSize + 56], s.hash.data(), std::min<size_t>(s.hash.size(), 67));
  }
  const auto item = [](const std::string& name, const std::string& value) {
    return u"<conf_item name=\"" + u16(name) + u"\" value=\"" + u16(value) + u"\"/>";
  };
  return u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<cfg majorVer=\"7\" minorVer=\"9\">"
         u"<configure_group name=\"SITE_SETUP\">" +
         item("m_nNumRegSite", std::to_string(sites.size())) + item("m_aRegSite", base64(records)) +
         item("m_bAutoConnect", autoConnect ? "true" : "false") + item("m_aRegSitePort", base64(ports)) +
         item("m_aRegSiteEx", base64(extras)) + u"</configure_group></cfg>";
}

}  // namespace sitetest
