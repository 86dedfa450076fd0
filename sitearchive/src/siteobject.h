// The object behind the C interface: packs a site (network identity and
// product) into the caller's shared buffer, and decodes or prints archives.
#pragma once

#include <cstdint>

#include "orno_siteArchive.h"
#include "z8archive.h"

class CMutex;

namespace Orno {

class COrno_siteArchive {
 public:
  COrno_siteArchive();
  COrno_siteArchive(const COrno_siteArchive&) = delete;
  COrno_siteArchive& operator=(const COrno_siteArchive&) = delete;
  virtual ~COrno_siteArchive();

  // Encodes the record into the shared buffer: the length word reads 0
  // while the archive is being written and stays 0 when it does not fit.
  void setItem(const SiteRecord& record);
  // Decodes into a copy of the record and copies it back only when the
  // whole archive could be read; errors become one debugger line.
  void parseObject(const void* data, std::uint32_t size, SiteRecord& record) const;
  // Writes the archive's content to the debugger output, one line per call.
  void printObject(const void* data, std::uint32_t size) const;

  bool opened = false;
  Z8MemoryStream stream;
  Z8Archive archive;
  Z8String name{u"PEM Series"};
  Z8String hwVersion{u"PEM R427K 1.0"};
  Z8String swVersion{u"x.xx.xxx"};
  Z8String swBuild{u"20xxxxxxxx"};
  std::uint8_t* sharedBuffer = nullptr;
};

// The one lock of the library, made when the library is loaded; setItem
// holds it for its whole encoding.
CMutex& siteArchiveMutex();

}  // namespace Orno
