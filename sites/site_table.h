// The companion remote client's site table: the memory image that both forms
// of "Hubra.cfg" fill, its regions and records, and the header that opens the
// file's older binary form. The layout belongs to the companion program and
// to its file, so every offset and size here is fixed; all integers are
// little-endian and are read and written byte by byte.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "win32/types.h"

// The whole table: 3,971,308 bytes, owned by whoever loads the sites.
struct SiteTableImage {
  BYTE bytes[3'971'308];
};
static_assert(sizeof(SiteTableImage) == 3'971'308);

// The 16 bytes that open the older binary form. The XML form reports its
// version in cMajor and cMinor as well.
struct SiteFileHeader {
  BYTE reserved0;
  BYTE cMajor;       // the older form is only valid with 7
  BYTE cMinor;       // read as signed 8-bit by the older form
  BYTE reserved3;
  LONG nSkip;        // bytes to skip before the site records
  LONG nDataLength;  // site records plus settings block, for cMinor below 8
  LONG reserved12;
};
static_assert(sizeof(SiteFileHeader) == 16);

namespace sitetable {

// One region of the image.
struct Region {
  std::size_t offset;
  std::size_t size;
  constexpr std::size_t end() const { return offset + size; }
};

// The regions, named by their keys in the XML form.
inline constexpr Region m_aRegSite{0, 942'080};                // 10,240 site records
inline constexpr Region m_nNumRegSite{942'080, 4};             // sites in use
inline constexpr Region m_aRegGroup{942'084, 19'520};
inline constexpr Region m_nNumGroup{961'604, 4};
inline constexpr Region m_bEnableFullScreen{961'608, 1};
inline constexpr Region m_nNumRetry{961'612, 4};
inline constexpr Region m_sAutoPasswd{961'616, 11};
inline constexpr Region m_bAutoConnect{961'627, 1};
inline constexpr Region m_bUseModem{961'628, 4};               // an int32, not a flag byte
inline constexpr Region m_anWindows{961'632, 40'960};
inline constexpr Region _connectWhenCallback{1'002'592, 1};
inline constexpr Region _disconnectAfter{1'002'593, 1};
inline constexpr Region _nDisconnectInterval{1'002'596, 4};
inline constexpr Region _phoneAddress{1'002'600, 819'200};
inline constexpr Region _ipDDNS{1'821'800, 64};                // text of at most 63 bytes and a NUL
inline constexpr Region _portDDNS{1'821'864, 4};
inline constexpr Region m_aRegGroupEx{1'821'868, 19'520};
inline constexpr Region m_aRegSitePort{1'841'388, 860'160};    // 10,240 port records
inline constexpr Region m_aRegSiteEx{2'701'548, 1'269'760};    // 10,240 extra records

// The settings block that the older form stores behind its site records:
// m_nNumRegSite through m_bUseModem.
inline constexpr Region settingsBlock{942'080, 19'552};

inline constexpr int kMaxSites = 10'240;
inline constexpr std::size_t kRegSiteRecordSize = 92;
inline constexpr std::size_t kRegSitePortRecordSize = 84;
inline constexpr std::size_t kRegSiteExRecordSize = 124;

static_assert(m_aRegSite.size == kMaxSites * kRegSiteRecordSize);
static_assert(m_aRegSitePort.size == kMaxSites * kRegSitePortRecordSize);
static_assert(m_aRegSiteEx.size == kMaxSites * kRegSiteExRecordSize);
static_assert(m_aRegSite.end() == m_nNumRegSite.offset && m_nNumRegSite.end() == m_aRegGroup.offset &&
              m_aRegGroup.end() == m_nNumGroup.offset && m_nNumGroup.end() == m_bEnableFullScreen.offset &&
              m_bEnableFullScreen.end() + 3 == m_nNumRetry.offset && m_nNumRetry.end() == m_sAutoPasswd.offset &&
              m_sAutoPasswd.end() == m_bAutoConnect.offset && m_bAutoConnect.end() == m_bUseModem.offset &&
              m_bUseModem.end() == m_anWindows.offset && m_anWindows.end() == _connectWhenCallback.offset &&
              _connectWhenCallback.end() == _disconnectAfter.offset &&
              _disconnectAfter.end() + 2 == _nDisconnectInterval.offset &&
              _nDisconnectInterval.end() == _phoneAddress.offset && _phoneAddress.end() == _ipDDNS.offset &&
              _ipDDNS.end() == _portDDNS.offset && _portDDNS.end() == m_aRegGroupEx.offset &&
              m_aRegGroupEx.end() == m_aRegSitePort.offset && m_aRegSitePort.end() == m_aRegSiteEx.offset &&
              m_aRegSiteEx.end() == sizeof(SiteTableImage),
              "the regions tile the image, leaving only the two reserved stretches");
static_assert(settingsBlock.offset == m_nNumRegSite.offset && settingsBlock.end() == m_bUseModem.end());

// Little-endian 32-bit integers of the image.
LONG readInt32(const SiteTableImage& image, std::size_t offset);
void writeInt32(SiteTableImage& image, std::size_t offset, LONG value);

// Site record i of m_aRegSite (92 bytes). Texts end at their first NUL or at
// the end of their field and are kept as the bytes stored.
struct RegSiteRecord {
  std::string szName;        // offset 0, 17 bytes
  std::string szAddress;     // offset 17, 35 bytes: address or host name (LAN), phone number (modem)
  LONG nKind = 0;            // offset 52: 0 LAN, any other value modem
  std::string szUserId;      // offset 56, 17 bytes
  // Offset 73, 10 bytes: the login password in the companion program's
  // cipher, exactly as stored up to its first NUL, with a NUL behind it (the
  // form the outside decipher routine takes). Never logged.
  std::array<char, 11> abPassword{};
  BYTE bDdns = 0;                // offset 84: szAddress is a dynamic-DNS name
  BYTE byHostKind = 0;           // offset 85
  BYTE bLoginWithoutPrompt = 0;  // offset 88
};

// Record i (0 <= i < kMaxSites; std::out_of_range otherwise) of each array.
RegSiteRecord regSiteRecord(const SiteTableImage& image, int index);
// nPort at offset 60 of the port record: 0 or less means none set.
LONG regSitePort(const SiteTableImage& image, int index);
// szPasswordHash at offset 56 of the extra record (at most 67 bytes).
std::string regSitePasswordHash(const SiteTableImage& image, int index);

// Sites in use: m_nNumRegSite limited to 0..kMaxSites.
int siteCount(const SiteTableImage& image);
bool autoConnect(const SiteTableImage& image);

}  // namespace sitetable
