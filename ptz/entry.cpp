// RunPTZOperation: the flat operation entry over the channel array and the
// standalone channel.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "entry.h"
#include "ornoptz.h"
#include "virtual.h"
#include "windows.h"

namespace {

DrPTZ_Virtual* g_ptzChannels = nullptr;
int g_ptzCount = 0;

// Built when the library is loaded and destroyed when it is unloaded; at
// unload the workers of a channel array still present are stopped and
// joined as well, so that no thread runs on into unloaded code.
struct SetupChannel {
  DrPTZ_Virtual channel;
  ~SetupChannel() { ptz::StopChannelsAtUnload(); }
} g_ptzSetupChannel;

// The workers use the platform's clock and handles, whose own static
// objects go at exit or unload in reverse order of their making; some are
// made after this file's. A handler registered at the first operation runs
// before any of them goes, and stops every worker (the standalone channel's
// too) while all they use still exists.
void StopAllWorkers() {
  ptz::StopChannelsAtUnload();
  DrPTZ_Virtual& setup = g_ptzSetupChannel.channel;
  setup.StopThread();
  setup.Join();
  while (setup.IsAlive()) Sleep(1);
}

DrPTZ_Virtual* Channel(int ch) {
  if (!g_ptzChannels || ch < 0 || ch >= g_ptzCount) return nullptr;
  return &g_ptzChannels[ch];
}

void DeleteChannels() {
  delete[] g_ptzChannels;
  g_ptzChannels = nullptr;
  g_ptzCount = 0;
}

// An answer as the entry returns it: a bool as 0 or 1.
int Result(bool value) { return value ? 1 : 0; }
int Result(int value) { return value; }
int Result(unsigned long value) { return static_cast<int>(value); }

constexpr int kFirstOp = PTZOP_CREATE_CHANNELS;
constexpr int kLastOp = PTZOP_SHUTDOWN;

struct Args {
  int a, b, c;
};

// Where an operation runs: on a channel of the array, on the standalone
// channel (argument ch passed as a), in the entry itself, or nowhere.
enum class Where { nothing, channel, setup, own };

struct OpRow {
  Where where;
  int (*run)(DrPTZ_Virtual& v, const Args& x);
};

#define PTZ_ENTRY_ROW(body) OpRow{Where::channel, [](DrPTZ_Virtual& v, const Args& x) -> int { body; }}
#define PTZ_ENTRY_PULSE(method) PTZ_ENTRY_ROW(v.method(x.a == 1); return 1)
#define PTZ_ENTRY_SPEEDY(method) PTZ_ENTRY_ROW(v.method(x.a, x.b == 1); return 1)
#define PTZ_ENTRY_SPEEDY_ZOOM(method) PTZ_ENTRY_ROW(v.method(x.a, x.b == 1, x.c >= 0, std::abs(x.c)); return 1)
#define PTZ_ENTRY_NUMBER(method) PTZ_ENTRY_ROW(v.method(x.a); return 1)
#define PTZ_ENTRY_OPTIONAL_NUMBER(method) \
  PTZ_ENTRY_ROW(if (x.a == -1) v.method(); else v.method(x.a); return 1)
#define PTZ_ENTRY_NONE(method) PTZ_ENTRY_ROW(v.method(); return 1)
#define PTZ_ENTRY_SWITCH(method) PTZ_ENTRY_ROW(v.method(x.a == 1); return 1)
#define PTZ_ENTRY_CHANNEL_SWITCH(method) PTZ_ENTRY_SWITCH(method)
#define PTZ_ENTRY_CHANNEL_ASK(method) PTZ_ENTRY_ROW(return Result(v.method()))
#define PTZ_ENTRY_ASK(method) \
  PTZ_ENTRY_ROW(DrPTZ* p = v.Protocol(); return p ? Result(p->method()) : 0)
#define PTZ_ENTRY_SETUP_NUMBER(method) \
  OpRow{Where::setup, [](DrPTZ_Virtual& v, const Args& x) -> int { v.method(x.a); return 1; }}
#define PTZ_ENTRY_OWN(method) OpRow{Where::own, nullptr}
#define PTZ_ENTRY_OP(op, name, form, code, method) t[op - kFirstOp] = PTZ_ENTRY_##form(method);
#define PTZ_ENTRY_CMD(name, code, form, method, runs)

// The operation table by number; the numbers without a row do nothing.
constexpr std::array<OpRow, kLastOp - kFirstOp + 1> kOps = [] {
  std::array<OpRow, kLastOp - kFirstOp + 1> t{};
  ORNOPTZ_OPERATIONS(PTZ_ENTRY_OP, PTZ_ENTRY_CMD)
  return t;
}();

void CopyRecord(intptr_t from, PTZ_INFO128& to) { std::memcpy(&to, reinterpret_cast<const void*>(from), sizeof to); }

}  // namespace

namespace ptz {
void StopChannelsAtUnload() {
  for (int i = 0; i < g_ptzCount; ++i) {
    g_ptzChannels[i].StopThread();
    g_ptzChannels[i].Join();
    while (g_ptzChannels[i].IsAlive()) Sleep(1);
  }
}

DrPTZ_Virtual* ChannelForTest(int ch) { return ch == -1 ? &g_ptzSetupChannel.channel : Channel(ch); }
}  // namespace ptz

extern "C" int RunPTZOperation(int op, int ch, int a, int b, int c, intptr_t d, void* out) {
  if (op < kFirstOp || op > kLastOp) return 0;
  static const bool stopAtExit = std::atexit(&StopAllWorkers) == 0;
  (void)stopAtExit;
  DrPTZ_Virtual& setup = g_ptzSetupChannel.channel;
  const OpRow& row = kOps[op - kFirstOp];

  switch (row.where) {
    case Where::nothing: return 0;
    case Where::setup: return row.run(setup, Args{ch, 0, 0});
    case Where::channel:
    case Where::own: break;
  }

  // The entry's own operations that need no channel of the array.
  switch (op) {
    case PTZOP_CREATE_CHANNELS:
      DeleteChannels();
      if (ch > 0) {
        g_ptzChannels = new (std::nothrow) DrPTZ_Virtual[ch];
        if (g_ptzChannels) g_ptzCount = ch;
      }
      return 0;
    case PTZOP_DELETE_CHANNELS:
      DeleteChannels();
      return 0;
    case PTZOP_ALWAYS_ONE:
      return 1;
    case PTZOP_SETUP_PROTOCOL_COUNT:
      return setup.CatalogueCount();
    case PTZOP_SET_COMM_MAN:
      DrPTZ::SetCommMan(reinterpret_cast<void*>(d));
      return 1;
    case PTZOP_CONFIGURE_SETUP: {
      if (!d) return 0;
      PTZ_INFO128 info;
      CopyRecord(d, info);
      setup.Configure(info, ch == 1);
      return 1;
    }
    case PTZOP_ALL_RINGS_EMPTY:
      for (int i = 0; i < g_ptzCount; ++i)
        if (!g_ptzChannels[i].RingEmpty()) return 0;
      return 1;
    case PTZOP_SHUTDOWN:
      for (int i = 0; i < g_ptzCount; ++i) g_ptzChannels[i].Shutdown();
      return 1;
    default:
      break;
  }

  DrPTZ_Virtual* channel = Channel(ch);
  if (!channel) return 0;
  DrPTZ_Virtual& v = *channel;

  if (row.where == Where::channel) {
    if (op == PTZOP_SPEEDY_MOVE_E_ZOOM) {
      char trace[64];
      std::snprintf(trace, sizeof trace, "[%d],[%d]\n", a, std::abs(c));
      OutputDebugStringA(trace);
    }
    return row.run(v, Args{a, b, c});
  }

  switch (op) {
    case PTZOP_POST_COMMAND: v.PostCommand(a, b, c, -1, 0); return 0;
    case PTZOP_CONFIGURE_NONE: v.ConfigureNone(a == 1); return 0;
    case PTZOP_PROTOCOL_INFO: {
      if (!out || a < 0 || a >= v.CatalogueCount()) return 0;
      std::memcpy(out, &v.Catalogue()[a], sizeof(PTZ_PROTOCOL_INFO));
      return 1;
    }
    case PTZOP_GET_INFO: {
      DrPTZ* p = v.Protocol();
      if (!p || !out) return 0;
      std::memcpy(out, &p->Info(), sizeof(PTZ_INFO128));
      return 1;
    }
    case PTZOP_CONFIGURE: {
      if (!d) return 0;
      PTZ_INFO128 info;
      CopyRecord(d, info);
      v.Configure(info, a == 1);
      return 1;
    }
    case PTZOP_START:
      if (!v.IsRunning()) v.Start();
      return 1;
    case PTZOP_STOP_THREAD:
      if (v.IsRunning()) v.StopThread();
      return 1;
    default: return 0;
  }
}
