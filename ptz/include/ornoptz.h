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

/* Operation numbers a host uses most (the full list: 1000..1144). */
enum {
  PTZOP_CREATE_CHANNELS = 1000,
  PTZOP_DELETE_CHANNELS = 1002,
  PTZOP_POST_COMMAND = 1003,
  PTZOP_PROTOCOL_INFO = 1011,
  PTZOP_PROTOCOL_COUNT = 1012,
  PTZOP_SETUP_PROTOCOL_COUNT = 1013,
  PTZOP_SET_COMM_MAN = 1039,
  PTZOP_GET_INFO = 1040,
  PTZOP_CONFIGURE_SETUP = 1041,
  PTZOP_CONFIGURE = 1042,
  PTZOP_SET_PRESET = 1043,
  PTZOP_GOTO_PRESET = 1045,
  PTZOP_ZOOM_IN = 1046,
  PTZOP_ZOOM_OUT = 1048,
  PTZOP_ZOOM_STOP = 1050,
  PTZOP_MOVE_N = 1070,
  PTZOP_MOVE_E = 1074,
  PTZOP_STOP = 1086,
  PTZOP_SELF_TEST = 1108,
  PTZOP_START = 1131,
  PTZOP_STOP_THREAD = 1132,
  PTZOP_ALL_RINGS_EMPTY = 1133,
  PTZOP_SHUTDOWN = 1144
};

ORNOPTZ_EXTERN_C ORNOPTZ_API int RunPTZOperation(int op, int ch, int a, int b, int c, intptr_t d, void* out);

#endif /* ORNOPTZ_H */
