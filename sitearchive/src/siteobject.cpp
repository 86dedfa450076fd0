/*
 * Connects the host's shared buffer and records to the archive code. setItem writes a length
 * followed by the archive into the shared buffer, while parseObject and printObject read archives
 * the caller passes in. All three run their work inside guarded, which turns exceptions into
 * debugger lines, so the host gets no error result.
 */
#include "siteobject.h"

#include <afxmt.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "iphlpapi.h"
#include "sitedecode.h"
#include "windows.h"

namespace Orno {
namespace {

// Created without a name, so it serves the threads of this process only.
CMutex g_mutex;

// The hardware address of the first network adapter (all zero when there is
// none). A list larger than the first buffer is asked for again with the
// size the system reports.
void readAdapterAddress(std::uint8_t (&mac)[6]) {
  std::vector<unsigned char> buffer(10240);
  ULONG size = static_cast<ULONG>(buffer.size());
  DWORD result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  // The required size can grow between two calls, so the query is repeated, at most four times.
  for (int attempt = 0; result == ERROR_BUFFER_OVERFLOW && attempt < 4; ++attempt) {
    buffer.assign(size, 0);
    result = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size);
  }
  // On failure the caller's bytes stay as they are, which is zero for the identity made in
  // setItem.
  if (result != ERROR_SUCCESS) return;
  const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  std::memcpy(mac, first->Address, std::min<std::size_t>(first->AddressLength, 6));
}

void debugLine(const std::string& line) { OutputDebugStringA(line.c_str()); }

// "<what> Exception : domain[...], code[...]" for whatever stopped a call.
void reportFailure(const char* what, const std::string& domain, int code) {
  debugLine(fittedLine(std::string("### siteArchive ") + what + " Exception : domain[", domain,
                       "], code[" + std::to_string(code) + "]\n"));
}

// Z8Exception has its own handler because it carries a domain and code; other failures are
// reported with code 0.
template <class Body>
void guarded(const char* what, Body&& body) {
  try {
    body();
  } catch (const Z8Exception& e) {
    reportFailure(what, toUtf8(e.domain), e.code);
  } catch (const std::exception& e) {
    reportFailure(what, e.what(), 0);
  } catch (...) {
    reportFailure(what, "unknown", 0);
  }
}

// Stores the low byte first whatever the machine's byte order: 300 becomes 2C 01 00 00.
void storeLength(std::uint8_t* buffer, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<std::uint8_t>(length >> (8 * i));
}

}  // namespace

CMutex& siteArchiveMutex() { return g_mutex; }

COrno_siteArchive::COrno_siteArchive() = default;
COrno_siteArchive::~COrno_siteArchive() = default;

void COrno_siteArchive::setItem(const SiteRecord& record) {
  if (!sharedBuffer) return;
  CSingleLock lock(&g_mutex, TRUE);
  // Until the new archive is complete the buffer holds no valid one.
  storeLength(sharedBuffer, 0);
  guarded("setItem", [&] {
    // The stream is a member reused across calls, so an earlier attachment is dropped before the
    // new one.
    if (opened) stream.reset();
    stream.attach(sharedBuffer + 4, ORNO_SITEARCHIVE_MAX_ARCHIVE, 0);
    archive.attach(stream, true);
    opened = true;

    ServerNetworkInfo identity;
    readAdapterAddress(identity.mac);
    // The positions must match those decodeSiteArchive reads: W, S, A and N in slots 1, 2, 4 and
    // 5.
    const std::uint16_t ports[9] = {record.port0, record.portW, record.portS, 0, record.portA,
                                    record.portN, record.port6, 0,            0};
    std::memcpy(identity.ports, ports, sizeof ports);
    identity.networkValue = record.networkValue;
    archive.writeObject(1, identity);

    // A record that names no product still gives a complete archive, holding the network identity
    // only.
    if (const auto product = buildSiteProduct(record, name)) {
      product->hw = hwVersion;
      product->sw = swVersion;
      product->build = swBuild;
      archive.writeObject(2, *product);
    }
    // Must stay the last step: an exception above skips it and leaves the length at 0.
    storeLength(sharedBuffer, stream.size());
  });
}

void COrno_siteArchive::parseObject(const void* data, std::uint32_t size, SiteRecord& record) const {
  // The host may have allocated only the bytes the library uses.
  SiteRecord decoded{};
  // Starting from the caller's values keeps the fields that the archive does not set.
  std::memcpy(&decoded, &record, ORNO_SITERECORD_USED_BYTES);
  bool complete = false;
  guarded("parseNetInfo", [&] {
    decodeSiteArchive(data, size, decoded);
    complete = true;
  });
  // Copied back only after a full decode, so a failure leaves the caller's record unchanged.
  if (complete) std::memcpy(&record, &decoded, ORNO_SITERECORD_USED_BYTES);
}

void COrno_siteArchive::printObject(const void* data, std::uint32_t size) const {
  guarded("print", [&] { printSiteArchive(data, size, debugLine); });
}

}  // namespace Orno
