/*
 * Translates between the flat site record and the objects kept in a site archive, and prints an
 * archive as text. For encoding, buildSiteProduct maps the host's OEM code and picks a recorder
 * class from line, hybrid flag and camera count. For decoding, decodeSiteArchive and
 * printSiteArchive both open the raw bytes through OpenArchive, read the network identity and then
 * the product, and use dynamic_cast to find out which capability records the product has. The
 * meaning of lineFlag depends on the product line, so the encoding and decoding branches must be
 * kept in step.
 */
#include "sitedecode.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "recorders.h"
#include "z8archive.h"

namespace Orno {

// ---- network identity -------------------------------------------------------

ServerNetworkInfo::~ServerNetworkInfo() = default;

void ServerNetworkInfo::writeArchive(Z8Archive& a) const {
  a.writeUInt8Array(1, mac, 6);
  a.writeInt32(2, networkValue);
  a.writeUInt16Array(3, ports, 9);
}

// The arrays are read into vectors first because their stored length need not match the members.
// Extra elements are dropped and a shorter array leaves the rest unchanged: with four stored
// ports, ports[4] to ports[8] keep their zeros in a new object.
void ServerNetworkInfo::readArchive(Z8Archive& a) {
  std::vector<std::uint8_t> address;
  if (a.readUInt8Array(1, address)) std::copy_n(address.begin(), std::min<std::size_t>(address.size(), 6), mac);
  a.readInt32(2, networkValue);
  std::vector<std::uint16_t> stored;
  if (a.readUInt16Array(3, stored)) std::copy_n(stored.begin(), std::min<std::size_t>(stored.size(), 9), ports);
}

// ---- OEM codes --------------------------------------------------------------

std::uint32_t encodeOem(std::uint32_t code) {
  // Several host codes share one product code, so the original one is lost: 1004, 1018 and 8005
  // all become 380. Unlisted codes become 0.
  switch (code) {
    case 1000: return 410;
    case 1004: case 1018: case 8005: return 380;
    case 1005: case 1009: case 1023: return 390;
    case 1006: return 400;
    case 1007: case 1015: case 8007: return 110;
    case 1010: return 420;
    case 1011: return 310;
    case 1012: return 100;
    case 1016: return 460;
    case 1017: case 8004: return 2;
    case 1019: return 470;
    case 1020: return 160;
    case 1021: return 230;
    case 1022: case 8002: return 370;
    case 1024: case 8003: return 120;
    case 1025: return 300;
    case 1026: case 8006: return 430;
    case 1027: return 450;
    case 1028: case 8008: return 440;
    case 2000: case 2002: case 2003: return 200;
    default: return 0;
  }
}

std::uint32_t decodeOem(std::uint32_t oem, bool pc) {
  // Only seven product codes differ by recorder kind: 2, 110, 120, 370, 380, 430 and 440 give an
  // 8000-range code when pc is set. Host code 1004 is stored as 380 and comes back as 1018, or as
  // 8005 for a PC line.
  switch (oem) {
    case 2: return pc ? 8004 : 1017;
    case 100: return 1012;
    case 110: return pc ? 8007 : 1015;
    case 120: return pc ? 8003 : 1024;
    case 160: return 1020;
    case 200: return 2003;
    case 230: return 1021;
    case 300: return 1025;
    case 310: return 1011;
    case 370: return pc ? 8002 : 1022;
    case 380: return pc ? 8005 : 1018;
    case 390: return 1009;
    case 400: return 1006;
    case 410: return 1000;
    case 420: return 1010;
    case 430: return pc ? 8006 : 1026;
    case 440: return pc ? 8008 : 1028;
    case 450: return 1027;
    case 460: return 1016;
    case 470: return 1019;
    // Product code 0, which encodeOem gives for an unlisted host code, comes back as 1000.
    default: return 1000;
  }
}

// ---- encoding ---------------------------------------------------------------

std::unique_ptr<Z8ProductInfo_VideoServer> buildSiteProduct(const SiteRecord& r, const Z8String& name) {
  // The device record holds counts of one byte, so only the low eight bits survive: 256 is stored
  // as 0. The model choice below still compares the full count from the record.
  const auto low8 = [](std::uint32_t v) { return static_cast<std::uint8_t>(v); };
  Z8DeviceCaps d;
  d.cameraCount = low8(r.cameraCount);
  d.audioInCount = low8(r.audioInCount);
  d.audioOutCount = low8(r.audioOutCount);
  d.alarmInCount = low8(r.alarmInCount);
  d.alarmOutCount = low8(r.alarmOutCount);
  d.textInCount = low8(r.textInCount);
  const std::uint32_t oem = encodeOem(r.oemCode);
  // Only the low 16 bits select the line; higher bits are ignored.
  const std::uint32_t line = r.productLine & 0xFFFF;

  // The hybrid flag counts for the SORVEN line alone and is ignored on other lines. This test
  // comes before the switch because a hybrid recorder is accepted with whatever camera count the
  // record has.
  if (r.hybrid != 0 && line == ORNO_SITE_LINE_SORVEN) {
    Z8HybridDeviceCaps h;
    // This compares the product's code, so host codes 1007, 1015 and 8007 all lead to a recorder
    // without network cameras.
    const bool networkCameras = oem != 110;
    h.flag11 = networkCameras;
    h.localCameraCount = d.cameraCount;
    h.alarmInCount = d.alarmInCount;
    h.alarmOutCount = d.alarmOutCount;
    h.audioInCount = d.audioInCount;
    h.audioOutCount = d.audioOutCount;
    h.networkCameraCount = networkCameras ? d.cameraCount : 0;
    h.value4 = h.value8 = h.value9 = h.value10 = 0;
    // The hybrid recorder takes its remote-access flag from lineFlag.
    return std::make_unique<Z8ProductInfo_SORVEN_M01>(oem, name, d, h, r.lineFlag);
  }
  // The same lineFlag is read in two ways: SORVEN and PEM take its negation as event120, while ZK
  // and KDR take it directly as extended.
  const bool event120 = r.lineFlag == 0;
  const bool extended = r.lineFlag != 0;
  switch (line) {
    case ORNO_SITE_LINE_SORVEN:
      // The model follows from the exact camera count; a count other than 16 or 32 yields no
      // product.
      if (r.cameraCount == 32) return std::make_unique<Z8ProductInfo_SORVEN_M03>(oem, name, d, event120, r.remoteAccessFlag);
      if (r.cameraCount == 16) return std::make_unique<Z8ProductInfo_SORVEN_M02>(oem, name, d, event120, r.remoteAccessFlag);
      return nullptr;
    case ORNO_SITE_LINE_PEM:
      if (r.cameraCount == 32) return std::make_unique<Z8ProductInfo_PEM_M02>(oem, name, d, event120, r.remoteAccessFlag);
      if (r.cameraCount == 16) return std::make_unique<Z8ProductInfo_PEM_M01>(oem, name, d, event120, r.remoteAccessFlag);
      return nullptr;
    case ORNO_SITE_LINE_ZK:
      // The PC lines have one model each, so the camera count is stored but not checked.
      return std::make_unique<Z8ProductInfo_ZK_M01>(oem, name, d, extended, extended, r.remoteAccessFlag);
    case ORNO_SITE_LINE_KDR:
      return std::make_unique<Z8ProductInfo_KDR_M01>(oem, name, d, extended, extended, r.remoteAccessFlag);
    default:
      return nullptr;
  }
}

// ---- decoding ---------------------------------------------------------------

namespace {

// Holds a stream over the caller's bytes together with the archive reading from it. The bytes are
// not owned and must outlive this object.
struct OpenArchive {
  // A null pointer is opened as an empty stream, whatever size was passed.
  OpenArchive(const void* data, std::uint32_t size)
      : stream(const_cast<void*>(data), data ? size : 0, 0) {
    archive.attach(stream, false);
  }
  // Declared before the archive so that it is destroyed after it, as the archive is attached to
  // this stream.
  Z8MemoryStream stream;
  Z8Archive archive;
};

}  // namespace

// Fills the record in stages: ports and network value first, then the remote-access flag, then the
// device fields. An exception on the way leaves the earlier stages in the record, so a caller that
// wants all or nothing has to decode into a copy.
void decodeSiteArchive(const void* data, std::uint32_t size, SiteRecord& r) {
  OpenArchive in(data, size);
  ServerNetworkInfo n;
  in.archive.readObject(1, n);
  // Only slots 1, 2, 4 and 5 go back to the record; port0 and port6 are not touched.
  r.portW = n.ports[1];
  r.portS = n.ports[2];
  r.portA = n.ports[4];
  r.portN = n.ports[5];
  r.networkValue = n.networkValue;

  const std::unique_ptr<Z8ProductInfo> p = readProductInfo(in.archive, 2);
  if (!p) return;
  // Done before the recorder check, so a product with remote access that is not a recorder still
  // sets this flag.
  if (const auto* access = dynamic_cast<const Z8ProductInfo_RemoteAccessable*>(p.get()))
    r.remoteAccessFlag = access->remoteAccessableCaps.flag1 ? 1 : 0;
  const auto* server = dynamic_cast<const Z8ProductInfo_VideoServer*>(p.get());
  if (!server) return;
  const auto& d = server->deviceCaps;
  const auto store = [&](std::uint32_t oem, std::uint32_t line, std::uint8_t flag, std::uint8_t hybrid) {
    r.set(d.cameraCount, d.audioInCount, d.audioOutCount, d.alarmInCount, d.alarmOutCount, d.textInCount, oem, line,
          flag, hybrid);
  };
  // Mirrors event120 in buildSiteProduct: event id 120 present means lineFlag 0, absent means 1.
  const std::uint8_t without120 = server->eventCaps.set1.count(120) ? 0 : 1;
  // A recorder with another model code leaves the counts, OEM code and line of the record as they
  // were.
  switch (p->modelCode()) {
    case Z8ProductInfo_PEM_M01::kModelCode:
    case Z8ProductInfo_PEM_M02::kModelCode:
      store(decodeOem(p->oem, false), ORNO_SITE_LINE_PEM, without120, 0);
      break;
    case Z8ProductInfo_SORVEN_M01::kModelCode:
      // The hybrid recorder took lineFlag as its remote-access flag, so that value returns in
      // remoteAccessFlag and lineFlag becomes 0.
      store(decodeOem(p->oem, false), ORNO_SITE_LINE_SORVEN, 0, 1);
      break;
    case Z8ProductInfo_SORVEN_M02::kModelCode:
    case Z8ProductInfo_SORVEN_M03::kModelCode:
      store(decodeOem(p->oem, false), ORNO_SITE_LINE_SORVEN, without120, 0);
      break;
    case Z8ProductInfo_ZK_M01::kModelCode:
      // The PC lines use the second OEM table and take lineFlag from flag8 instead of the event
      // ids.
      store(decodeOem(p->oem, true), ORNO_SITE_LINE_ZK, server->remoteAccessableCaps.flag8 ? 1 : 0, 0);
      break;
    case Z8ProductInfo_KDR_M01::kModelCode:
      store(decodeOem(p->oem, true), ORNO_SITE_LINE_KDR, server->remoteAccessableCaps.flag8 ? 1 : 0, 0);
      break;
    default:
      break;
  }
}

// ---- printing ---------------------------------------------------------------

std::string fittedLine(const std::string& prefix, const std::string& text, const std::string& suffix) {
  // With the prefix "## name : [" and its two-byte suffix, 13 bytes are fixed and 486 remain for
  // the text.
  constexpr std::size_t kLine = 499;
  std::string body = text;
  const std::size_t fixed = prefix.size() + suffix.size();
  if (fixed + body.size() > kLine) {
    // body[keep] is the first byte to be dropped. If it is a UTF-8 continuation byte, the cut
    // moves back to the start of that character, so the result may be a little shorter than the
    // limit.
    std::size_t keep = fixed < kLine ? kLine - fixed : 0;
    // Never cut inside a UTF-8 sequence.
    while (keep > 0 && (static_cast<unsigned char>(body[keep]) & 0xC0) == 0x80) --keep;
    body.resize(keep);
  }
  return prefix + body + suffix;
}

namespace {

template <class... Arg>
std::string printed(const char* format, Arg... arg) {
  // Room for 499 characters and the terminator, the same limit as fittedLine; snprintf cuts off
  // anything longer.
  char line[500];
  std::snprintf(line, sizeof line, format, arg...);
  return line;
}

}  // namespace

void printSiteArchive(const void* data, std::uint32_t size, const std::function<void(const std::string&)>& emit) {
  OpenArchive in(data, size);
  ServerNetworkInfo n;
  // Read before the first heading is emitted, so a failure here produces no lines at all, while a
  // failure in the product comes after the network lines.
  in.archive.readObject(1, n);
  emit("### Site Archive Network Info...\n");
  emit(printed("## mac : [%02x-%02x-%02x-%02x-%02x-%02x]\n", n.mac[0], n.mac[1], n.mac[2], n.mac[3], n.mac[4],
               n.mac[5]));
  emit(printed("## Port : w[%d], s[%d], a[%d], n[%d]\n", n.ports[1], n.ports[2], n.ports[4], n.ports[5]));
  emit("### Site Archive Product Info...\n");
  const std::unique_ptr<Z8ProductInfo> p = readProductInfo(in.archive, 2);
  if (!p) return;
  emit(printed("## oem : %d\n", static_cast<int>(p->oem)));
  emit(fittedLine("## name : [", toUtf8(p->name), "]\n"));
  emit(fittedLine("## HwVer : [", toUtf8(p->hw), "]\n"));
  emit(fittedLine("## SwVer : [", toUtf8(p->sw), "]\n"));
  emit(fittedLine("## SwBuild : [", toUtf8(p->build), "]\n"));
  // The capability lines of the products that have these records.
  if (const auto* server = dynamic_cast<const Z8ProductInfo_VideoServer*>(p.get())) {
    const auto& d = server->deviceCaps;
    emit(printed("## Cap : c[%d], aui[%d], auo[%d], ai[%d], ao[%d], t[%d]\n", d.cameraCount, d.audioInCount,
                 d.audioOutCount, d.alarmInCount, d.alarmOutCount, d.textInCount));
  }
  // A separate test, not an alternative to the one above: a product that matches both casts gets
  // both lines.
  if (const auto* hybrid = dynamic_cast<const Z8ProductInfo_HybridDVR*>(p.get())) {
    const auto& h = hybrid->hybridDeviceCaps;
    emit(printed("## Hybrid Cap : lc[%d], aui[%d], auo[%d], ai[%d], ao[%d], nc[%d]\n", h.localCameraCount,
                 h.audioInCount, h.audioOutCount, h.alarmInCount, h.alarmOutCount, h.networkCameraCount));
  }
}

}  // namespace Orno
