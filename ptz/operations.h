// The command codes of the operation table by name, and how the table's
// forms pass a queued command's parameters to the protocol object: shared
// by the channel's worker and DrPTZ::ExecuteCommand.
#pragma once

#include "drptz.h"
#include "ornoptz_ops.h"

namespace ptz {

// CMD_ and the table's name: the code of each row that queues one.
#define PTZ_CODE_NAME_PULSE(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_SPEEDY(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_SPEEDY_ZOOM(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_MOVE_ZOOM(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_NUMBER(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_OPTIONAL_NUMBER(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_NONE(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_SWITCH(name, code) CMD_##name = code,
#define PTZ_CODE_NAME_SETUP_NUMBER(name, code)
#define PTZ_CODE_NAME_CHANNEL_SWITCH(name, code)
#define PTZ_CODE_NAME_ASK(name, code)
#define PTZ_CODE_NAME_CHANNEL_ASK(name, code)
#define PTZ_CODE_NAME_OWN(name, code)
#define PTZ_CODE_NAME_OP(op, name, form, code, method) PTZ_CODE_NAME_##form(name, code)
#define PTZ_CODE_NAME_CMD(name, code, form, method, runs) PTZ_CODE_NAME_##form(name, code)
enum Command : int { ORNOPTZ_OPERATIONS(PTZ_CODE_NAME_OP, PTZ_CODE_NAME_CMD) };
#undef PTZ_CODE_NAME_PULSE
#undef PTZ_CODE_NAME_SPEEDY
#undef PTZ_CODE_NAME_SPEEDY_ZOOM
#undef PTZ_CODE_NAME_MOVE_ZOOM
#undef PTZ_CODE_NAME_NUMBER
#undef PTZ_CODE_NAME_OPTIONAL_NUMBER
#undef PTZ_CODE_NAME_NONE
#undef PTZ_CODE_NAME_SWITCH
#undef PTZ_CODE_NAME_SETUP_NUMBER
#undef PTZ_CODE_NAME_CHANNEL_SWITCH
#undef PTZ_CODE_NAME_ASK
#undef PTZ_CODE_NAME_CHANNEL_ASK
#undef PTZ_CODE_NAME_OWN
#undef PTZ_CODE_NAME_OP
#undef PTZ_CODE_NAME_CMD

// Which parameter is a command's pulse flag: the channel re-sends a
// continuous move (pulse 0) at the protocol's repeat interval.
enum class Pulse { none, first, second };

struct CommandArgs {
  int p1, p2, p3, p4;
};

struct CommandRow {
  void (*run)(DrPTZ& p, const CommandArgs& c);
  Pulse pulse;
};

enum class Runner { channel, base };

// The row of code for one runner; null for a code it does not run.
const CommandRow* FindCommand(Runner runner, int code);

}  // namespace ptz
