/*
 * Provides the shared clip size preset and an MD5 helper whose calls run one at a time under a
 * process-wide mutex.
 */
#include "orno/globals.h"

#include "md5.h"
#include "win32/kernel.h"

namespace Orno {

constinit const ClipCopyFileSizes g_clipSizePreset(ClipCopyFileSizes::executableUnit);

const ClipCopyFileSizes* clipCopySizePreset() { return &g_clipSizePreset; }

HANDLE g_digestLock = CreateMutex(nullptr, FALSE, nullptr);

namespace {

// Closes the digest lock after main has returned.
struct DigestLockCleanup {
  ~DigestLockCleanup() {
    if (g_digestLock) CloseHandle(g_digestLock);
    g_digestLock = nullptr;
  }
} digestLockCleanup;

std::uint8_t sharedDigest[16];

}  // namespace

std::uint8_t* computeMd5(const void* data, std::uint32_t length, std::uint8_t* output) {
  // Without an output buffer the digest goes to one shared array, which the next such call
  // overwrites.
  std::uint8_t* target = output ? output : sharedDigest;
  WaitForSingleObject(g_digestLock, INFINITE);
  CMD5 md5;
  md5.Init();
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::uint32_t done = 0; done < length;) {
    // Update takes an int length, so input goes in pieces of at most 1 GiB; 3 GiB takes three.
    const std::uint32_t chunk = length - done < 0x40000000u ? length - done : 0x40000000u;
    md5.Update(bytes + done, static_cast<int>(chunk));
    done += chunk;
  }
  md5.Final(target);
  ReleaseMutex(g_digestLock);
  return target;
}

}  // namespace Orno
