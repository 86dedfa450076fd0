/*
 * orno_siteArchive: describes one recording server (its network identity and
 * its product model) in the site archive format, and decodes such archives.
 *
 * Calling order: create an object, give it a buffer of at least
 * ORNO_SITEARCHIVE_BUFFER_SIZE bytes, optionally set the four texts (UTF-8),
 * then call orno_siteArchive_setItem whenever the site changes; destroy the
 * object at the end. The buffer stays the caller's. After setItem the first
 * four bytes of the buffer hold the archive's length (unsigned 32-bit,
 * little-endian) and the archive follows at offset 4; the length is 0 when
 * the site could not be encoded (for example a text too long to fit).
 *
 * orno_siteArchive_parseObject and orno_siteArchive_printObject decode an
 * archive from any source; they need only a valid handle. parseObject
 * changes the record only when the whole archive could be read.
 *
 * No function returns a status; every function but createObject does
 * nothing when the handle is null. Only setItem locks (one lock for the
 * whole process), so an object must not be changed or destroyed while
 * setItem runs on it.
 */
#ifndef ORNO_SITEARCHIVE_H
#define ORNO_SITEARCHIVE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ORNO_SITEARCHIVE_BUILD)
#define ORNO_SITEARCHIVE_API __attribute__((visibility("default")))
#else
#define ORNO_SITEARCHIVE_API
#endif

/* The shared buffer: a 4-byte length word, then up to 4096 archive bytes. */
#define ORNO_SITEARCHIVE_MAX_ARCHIVE 4096
#define ORNO_SITEARCHIVE_BUFFER_SIZE (4 + ORNO_SITEARCHIVE_MAX_ARCHIVE)

/* Product lines (productLine; only its low 16 bits are examined). */
#define ORNO_SITE_LINE_SORVEN 1
#define ORNO_SITE_LINE_PEM 2
#define ORNO_SITE_LINE_ZK 3
#define ORNO_SITE_LINE_KDR 4

/* The flat site record. Hosts fill it by offset; the library reads and
 * writes nothing beyond remoteAccessFlag (ORNO_SITERECORD_USED_BYTES). */
typedef struct SiteRecord {
  uint8_t reserved[4];      /* 0x00 never touched */
  uint16_t port0;           /* 0x04 encoded as port 0; decoding leaves it */
  uint16_t portW;           /* 0x06 port 1 */
  uint16_t portS;           /* 0x08 port 2 */
  uint16_t portA;           /* 0x0A port 4 */
  uint16_t portN;           /* 0x0C port 5 */
  uint16_t port6;           /* 0x0E encoded as port 6; decoding leaves it */
  uint32_t cameraCount;     /* 0x10 */
  uint32_t audioInCount;    /* 0x14 */
  uint32_t audioOutCount;   /* 0x18 */
  uint32_t alarmInCount;    /* 0x1C */
  uint32_t alarmOutCount;   /* 0x20 */
  uint32_t textInCount;     /* 0x24 */
  uint32_t oemCode;         /* 0x28 the host's OEM code */
  uint32_t productLine;     /* 0x2C ORNO_SITE_LINE_* */
  uint8_t lineFlag;         /* 0x30 line-dependent feature flag */
  uint8_t hybrid;           /* 0x31 non-zero: the hybrid recorder of line 1 */
  uint8_t padding[2];       /* 0x32 */
  int32_t networkValue;     /* 0x34 */
  uint8_t remoteAccessFlag; /* 0x38 */
#ifdef __cplusplus
  /* Stores the six counts, the OEM code, the line and its two flags. */
  void set(uint32_t cameras, uint32_t audioIns, uint32_t audioOuts, uint32_t alarmIns, uint32_t alarmOuts,
           uint32_t textIns, uint32_t oem, uint32_t line, uint8_t flag, uint8_t isHybrid) {
    cameraCount = cameras;
    audioInCount = audioIns;
    audioOutCount = audioOuts;
    alarmInCount = alarmIns;
    alarmOutCount = alarmOuts;
    textInCount = textIns;
    oemCode = oem;
    productLine = line;
    lineFlag = flag;
    hybrid = isHybrid;
  }
#endif
} SiteRecord;

#define ORNO_SITERECORD_USED_BYTES 0x39

#ifdef __cplusplus
#define ORNO_SITEARCHIVE_STATIC_ASSERT(condition, text) static_assert(condition, text)
#else
#define ORNO_SITEARCHIVE_STATIC_ASSERT(condition, text) _Static_assert(condition, text)
#endif
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, port0) == 0x04, "port0");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, portW) == 0x06, "portW");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, portS) == 0x08, "portS");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, portA) == 0x0A, "portA");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, portN) == 0x0C, "portN");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, port6) == 0x0E, "port6");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, cameraCount) == 0x10, "cameraCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, audioInCount) == 0x14, "audioInCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, audioOutCount) == 0x18, "audioOutCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, alarmInCount) == 0x1C, "alarmInCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, alarmOutCount) == 0x20, "alarmOutCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, textInCount) == 0x24, "textInCount");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, oemCode) == 0x28, "oemCode");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, productLine) == 0x2C, "productLine");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, lineFlag) == 0x30, "lineFlag");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, hybrid) == 0x31, "hybrid");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, networkValue) == 0x34, "networkValue");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, remoteAccessFlag) == 0x38, "remoteAccessFlag");
ORNO_SITEARCHIVE_STATIC_ASSERT(offsetof(SiteRecord, remoteAccessFlag) + 1 == ORNO_SITERECORD_USED_BYTES, "used bytes");

/* A new object with the default texts ("PEM Series", "PEM R427K 1.0",
 * "x.xx.xxx", "20xxxxxxxx"); null when it cannot be made. */
ORNO_SITEARCHIVE_API void* orno_siteArchive_createObject(void);
ORNO_SITEARCHIVE_API void orno_siteArchive_destroyObject(void* handle);
/* The caller's buffer (null is accepted: setItem then does nothing). */
ORNO_SITEARCHIVE_API void orno_siteArchive_setSharedBufferPtr(void* handle, void* buffer);
ORNO_SITEARCHIVE_API void* orno_siteArchive_getSharedBufferPtr(void* handle);
/* Terminated UTF-8 texts; a null text leaves the value as it is. */
ORNO_SITEARCHIVE_API void orno_siteArchive_setName(void* handle, const char* text);
ORNO_SITEARCHIVE_API void orno_siteArchive_setHwVersion(void* handle, const char* text);
ORNO_SITEARCHIVE_API void orno_siteArchive_setSwVersion(void* handle, const char* text);
ORNO_SITEARCHIVE_API void orno_siteArchive_setSwBuild(void* handle, const char* text);
/* Encodes the site into the shared buffer. */
ORNO_SITEARCHIVE_API void orno_siteArchive_setItem(void* handle, const SiteRecord* record);
/* Decodes `size` bytes at `data` into the record. */
ORNO_SITEARCHIVE_API void orno_siteArchive_parseObject(void* handle, const void* data, uint32_t size,
                                                       SiteRecord* record);
/* Decodes `size` bytes at `data` and writes their content to the debugger
 * output, one line per call. */
ORNO_SITEARCHIVE_API void orno_siteArchive_printObject(void* handle, const void* data, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif /* ORNO_SITEARCHIVE_H */
