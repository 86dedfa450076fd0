// The command vocabulary by code, built from the operation table: what the
// channel's worker and DrPTZ::ExecuteCommand call for each code.
#include "operations.h"

#include <array>

namespace ptz {
namespace {

using Table = std::array<CommandRow, 256>;

// The table's runs column.
enum class Runs { CHANNEL, BASE, BOTH };

#define PTZ_RUN_PULSE(method) {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1 != 0); }, Pulse::first}
#define PTZ_RUN_SPEEDY(method) {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1, c.p2 != 0); }, Pulse::second}
#define PTZ_RUN_SPEEDY_ZOOM(method) \
  {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1, c.p2 != 0, c.p3 != 0, c.p4); }, Pulse::second}
#define PTZ_RUN_MOVE_ZOOM(method) \
  {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1 != 0, c.p2 != 0, c.p3); }, Pulse::none}
#define PTZ_RUN_NUMBER(method) {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1); }, Pulse::none}
#define PTZ_RUN_OPTIONAL_NUMBER(method) PTZ_RUN_NUMBER(method)
#define PTZ_RUN_NONE(method) {[](DrPTZ& p, const CommandArgs&) { p.method(); }, Pulse::none}
#define PTZ_RUN_SWITCH(method) {[](DrPTZ& p, const CommandArgs& c) { p.method(c.p1 == 1); }, Pulse::none}

// Rows of the forms that queue a command add it; the others add nothing.
#define PTZ_ADD_QUEUED(code, form, method, runs) add(code, Runs::runs, CommandRow PTZ_RUN_##form(method));
#define PTZ_ADD_PULSE PTZ_ADD_QUEUED
#define PTZ_ADD_SPEEDY PTZ_ADD_QUEUED
#define PTZ_ADD_SPEEDY_ZOOM PTZ_ADD_QUEUED
#define PTZ_ADD_MOVE_ZOOM PTZ_ADD_QUEUED
#define PTZ_ADD_NUMBER PTZ_ADD_QUEUED
#define PTZ_ADD_OPTIONAL_NUMBER PTZ_ADD_QUEUED
#define PTZ_ADD_NONE PTZ_ADD_QUEUED
#define PTZ_ADD_SWITCH PTZ_ADD_QUEUED
// The standalone channel's rows share their codes with the channel rows.
#define PTZ_ADD_SETUP_NUMBER(code, form, method, runs)
#define PTZ_ADD_CHANNEL_SWITCH(code, form, method, runs)
#define PTZ_ADD_ASK(code, form, method, runs)
#define PTZ_ADD_CHANNEL_ASK(code, form, method, runs)
#define PTZ_ADD_OWN(code, form, method, runs)
#define PTZ_ADD_OP(op, name, form, code, method) PTZ_ADD_##form(code, form, method, BOTH)
#define PTZ_ADD_CMD(name, code, form, method, runs) PTZ_ADD_##form(code, form, method, runs)

constexpr Table Build(Runner runner) {
  Table t{};
  auto add = [&](int code, Runs runs, CommandRow row) {
    if (runs == Runs::BOTH || (runs == Runs::CHANNEL) == (runner == Runner::channel)) t[code] = row;
  };
  ORNOPTZ_OPERATIONS(PTZ_ADD_OP, PTZ_ADD_CMD)
  return t;
}

constexpr Table kChannel = Build(Runner::channel);
constexpr Table kBase = Build(Runner::base);

}  // namespace

const CommandRow* FindCommand(Runner runner, int code) {
  if (code < 0 || code >= static_cast<int>(kChannel.size())) return nullptr;
  const CommandRow& row = (runner == Runner::channel ? kChannel : kBase)[code];
  return row.run ? &row : nullptr;
}

}  // namespace ptz
