#include "site_file.h"

#include <cstring>
#include <new>

#include "le_fields.h"
#include "site_config_reader.h"
#include "windows.h"

namespace {

class OpenFile {
 public:
  explicit OpenFile(HANDLE h) : h_(h) {}
  ~OpenFile() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  HANDLE get() const { return h_; }

  // True when exactly `size` bytes were read.
  bool read(BYTE* to, std::size_t size) {
    while (size > 0) {
      DWORD want = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
      DWORD got = 0;
      if (!ReadFile(h_, to, want, &got, nullptr) || got == 0) return false;
      to += got;
      size -= got;
    }
    return true;
  }
  bool readInt32(LONG& value) {
    BYTE b[4];
    if (!read(b, 4)) return false;
    value = static_cast<LONG>(le_get32(b));
    return true;
  }

 private:
  HANDLE h_;
};

SiteFileHeader parseHeader(const BYTE (&raw)[16]) {
  auto int32 = [&](int at) {
    return static_cast<LONG>(le_get32(raw + at));
  };
  SiteFileHeader header;
  header.reserved0 = raw[0];
  header.cMajor = raw[1];
  header.cMinor = raw[2];
  header.reserved3 = raw[3];
  header.nSkip = int32(4);
  header.nDataLength = int32(8);
  header.reserved12 = int32(12);
  return header;
}

}  // namespace

LegacySiteFileResult ReadLegacySiteFile(SiteTableImage& image) {
  OpenFile file(CreateFileA("Hubra.cfg", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return LegacySiteFileResult::CannotOpen;
  std::memset(image.bytes, 0, sizeof image.bytes);
  const auto damaged = LegacySiteFileResult::Damaged;

  BYTE raw[16];
  if (!file.read(raw, sizeof raw)) return damaged;
  const SiteFileHeader header = parseHeader(raw);
  // The version bytes are signed in this form.
  const int major = static_cast<signed char>(header.cMajor);
  const int minor = static_cast<signed char>(header.cMinor);

  long long skip = header.nSkip;
  if (major >= 7 && minor >= 8) {
    LONG extraSkip = 0;
    if (!file.readInt32(extraSkip)) return damaged;
    skip += extraSkip;
  }
  LARGE_INTEGER distance, position;
  distance.QuadPart = skip;
  position.QuadPart = 0;
  if (!SetFilePointerEx(file.get(), distance, &position, FILE_CURRENT) || position.QuadPart == 0) return damaged;
  if (major != 7) return damaged;

  if (minor > 8) return file.read(image.bytes, sizeof image.bytes) ? LegacySiteFileResult::Read : damaged;

  using namespace sitetable;
  const int records = minor == 8 ? 256 : 64;
  std::memset(image.bytes + m_aRegSite.offset, 0, m_aRegSite.size);
  if (!file.read(image.bytes + m_aRegSite.offset, records * kRegSiteRecordSize)) return damaged;
  const long long block = minor == 8 ? static_cast<long long>(settingsBlock.size)
                                     : static_cast<long long>(header.nDataLength) - 64 * kRegSiteRecordSize;
  if (block < 0 || block > static_cast<long long>(sizeof image.bytes - settingsBlock.offset)) return damaged;
  if (!file.read(image.bytes + settingsBlock.offset, static_cast<std::size_t>(block))) return damaged;
  return LegacySiteFileResult::Read;
}

SiteTableSource LoadSiteTable(SiteTableImage& image) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  try {
    CSiteConfigReader reader;
    SiteFileHeader header{};
    return reader.ReadSiteTable(&header, &image) ? SiteTableSource::Xml : SiteTableSource::XmlWithoutGroup;
  } catch (...) {
    // Every failure of the XML form, of whatever kind and a failure to make
    // the reader included, turns to the older form.
  }
  switch (ReadLegacySiteFile(image)) {
    case LegacySiteFileResult::Read: return SiteTableSource::Legacy;
    case LegacySiteFileResult::Damaged: return SiteTableSource::LegacyDamaged;
    case LegacySiteFileResult::CannotOpen: break;
  }
  std::memset(image.bytes, 0, sizeof image.bytes);
  return SiteTableSource::None;
}
