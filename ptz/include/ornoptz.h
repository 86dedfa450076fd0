/* Host interface of the pan/tilt/zoom library ORNOPTZ (libORNOPTZ.so).
 *
 * The flat operation entry RunPTZOperation serves hosts in C: operations
 * 1000 to 1144 on an array of camera channels, each with its own command
 * ring and worker thread. Commands return at once; questions are answered at
 * once.
 *
 * 64-bit note: argument d carries a pointer for operations 1039 (a serial
 * port manager) and 1041/1042 (a PTZ_INFO128 record), so it is pointer-sized
 * (intptr_t) here; for every other operation it is an int value. */
#ifndef ORNOPTZ_H
#define ORNOPTZ_H

#include <stdint.h>

#ifdef __cplusplus
#include <cstddef>
#define ORNOPTZ_EXTERN_C extern "C"
#else
#include <stdbool.h>
#include <stddef.h>
#define ORNOPTZ_EXTERN_C
#endif

#define ORNOPTZ_API __attribute__((visibility("default")))

/* The per-camera record: 2188 bytes. */
typedef struct PTZ_INFO128 {
  int32_t port;     /* 0-based serial port index (0 is COM1), -1 for none */
  int32_t protocol; /* catalogue id 0..88 */
  int32_t address;  /* camera address */
  unsigned char rest[2176]; /* carried and copied, not read by the library */
} PTZ_INFO128;

/* One catalogue entry as operation 1011 copies it (natural alignment: 24
 * bytes on this 64-bit build). The name stays valid while the library is
 * loaded. */
typedef struct PTZ_PROTOCOL_INFO {
  int32_t id;
  const char* name;
  bool flag;
  int32_t param;
} PTZ_PROTOCOL_INFO;

#ifdef __cplusplus
static_assert(sizeof(PTZ_INFO128) == 2188, "PTZ_INFO128 is 2188 bytes");
static_assert(offsetof(PTZ_INFO128, rest) == 12, "PTZ_INFO128 layout");
static_assert(offsetof(PTZ_PROTOCOL_INFO, name) == sizeof(void*) && sizeof(PTZ_PROTOCOL_INFO) == 3 * sizeof(void*),
              "PTZ_PROTOCOL_INFO layout");
#else
_Static_assert(sizeof(PTZ_INFO128) == 2188, "PTZ_INFO128 is 2188 bytes");
_Static_assert(offsetof(PTZ_INFO128, rest) == 12, "PTZ_INFO128 layout");
_Static_assert(offsetof(PTZ_PROTOCOL_INFO, name) == sizeof(void*) && sizeof(PTZ_PROTOCOL_INFO) == 3 * sizeof(void*),
               "PTZ_PROTOCOL_INFO layout");
#endif

/* Every operation number, as PTZOP_ and its name in ornoptz_ops.h (for
 * example PTZOP_CREATE_CHANNELS = 1000, PTZOP_MOVE_N = 1070). */
#include "ornoptz_ops.h"

#define ORNOPTZ_OP_NUMBER(op, name, form, code, method) PTZOP_##name = op,
#define ORNOPTZ_NO_NUMBER(name, code, form, method, runs)
enum { ORNOPTZ_OPERATIONS(ORNOPTZ_OP_NUMBER, ORNOPTZ_NO_NUMBER) };
#undef ORNOPTZ_OP_NUMBER
#undef ORNOPTZ_NO_NUMBER

ORNOPTZ_EXTERN_C ORNOPTZ_API int RunPTZOperation(int op, int ch, int a, int b, int c, intptr_t d, void* out);

#endif /* ORNOPTZ_H */
