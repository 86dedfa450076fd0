// Process-wide objects of the storage library that static initialisation
// builds: the clip size preset and the lock of the one-shot digests.
#pragma once

#include <cstdint>

#include "orno/clip_sizes.h"
#include "win32/types.h"

namespace Orno {

// The size record every clip copy starts from: a 1 MB player program,
// bankInfo.info and storageInfo.dat 1 MB each, clip.idx 16 KB (3,162,112
// bytes in all). Users copy it; nothing writes it.
extern const ClipCopyFileSizes g_clipSizePreset;
const ClipCopyFileSizes* clipCopySizePreset();

// Serialises computeMd5 across the process (unnamed Win32 mutex, created
// during static initialisation and closed at exit).
extern HANDLE g_digestLock;

// MD5 (RFC 1321) of `length` bytes into `output`, or into one process-wide
// 16-byte buffer when `output` is null; returns the buffer written. Waits for
// g_digestLock without time-out.
std::uint8_t* computeMd5(const void* data, std::uint32_t length, std::uint8_t* output);

}  // namespace Orno
