/* A host of the operation entry, in C: configures channel 0 for a protocol
 * on a serial port, then runs the operations named on its command line and
 * shuts the channel down.
 *
 *   ptz_host [--leave] <protocol id> <port index> <address> <op>[:a[:b[:c]]] ...
 *
 * Every op is queued on channel 0; the program waits until the channel's
 * ring is empty, shuts down (1144) and frees the channels (1002). Operation
 * 1007 (sensor value) is polled until it reads 1 or three seconds pass; its
 * result is printed as "sensor <0|1>". With --leave the program ends with
 * the channels still there and their workers running. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ornoptz.h"

static void pause_ms(long ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (ms % 1000) * 1000000L;
  nanosleep(&ts, NULL);
}

int main(int argc, char** argv) {
  int leave = 0;
  if (argc > 1 && strcmp(argv[1], "--leave") == 0) {
    leave = 1;
    --argc;
    ++argv;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: ptz_host <protocol> <port> <address> <op>[:a[:b[:c]]] ...\n");
    return 2;
  }
  PTZ_INFO128 info;
  memset(&info, 0, sizeof info);
  info.protocol = atoi(argv[1]);
  info.port = atoi(argv[2]);
  info.address = atoi(argv[3]);

  RunPTZOperation(PTZOP_CREATE_CHANNELS, 1, 0, 0, 0, 0, NULL);
  if (!RunPTZOperation(PTZOP_CONFIGURE, 0, 1, 0, 0, (intptr_t)&info, NULL)) {
    fprintf(stderr, "configure failed\n");
    return 1;
  }
  for (int i = 4; i < argc; ++i) {
    int op = 0, a = 0, b = 0, c = 0;
    sscanf(argv[i], "%d:%d:%d:%d", &op, &a, &b, &c);
    if (op == PTZOP_READ_SENSOR) {
      int value = RunPTZOperation(op, 0, 0, 0, 0, 0, NULL);
      for (int waited = 0; !value && waited < 3000; waited += 20) {
        pause_ms(20);
        value = RunPTZOperation(op, 0, 0, 0, 0, 0, NULL);
      }
      printf("sensor %d\n", value);
      fflush(stdout);
      continue;
    }
    RunPTZOperation(op, 0, a, b, c, 0, NULL);
    /* One command at a time, so the far end sees them in order. */
    while (!RunPTZOperation(PTZOP_ALL_RINGS_EMPTY, 0, 0, 0, 0, 0, NULL)) pause_ms(5);
  }
  if (leave) {
    printf("left\n");
    return 0;
  }
  pause_ms(300); /* the last command leaves the ring before it is sent */
  RunPTZOperation(PTZOP_SHUTDOWN, 0, 0, 0, 0, 0, NULL);
  RunPTZOperation(PTZOP_DELETE_CHANNELS, 0, 0, 0, 0, 0, NULL);
  printf("done\n");
  return 0;
}
