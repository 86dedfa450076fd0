// The windows layer's answers to the desktop entry (internal to
// platform/win32): what a tool outside the process sees and does.
#pragma once

#include <string>

#include "bus_desk.h"

namespace vistrel::win32::user {

// Answers one request of the desktop entry in this process.
bus::desk::Reply answerDesk(const bus::desk::Request& request);
// Puts this process's desktop entry in place (or back after a machine reset).
void ensureDeskEntry();

// A key name as tools write it: a letter, digit or punctuation key ("A",
// "7", ";"), a named key ("Enter", "F5", "PageDown", "Num3", ...), each
// after any of "Shift+", "Ctrl+" and "Alt+"; compared without case. False
// for anything else.
bool keyOfName(const std::string& name, unsigned& vk, unsigned& modifiers);
// The key (US layout) that types `ch`, and whether it needs Shift. False for
// characters no key types.
bool keyOfChar(unsigned ch, unsigned& vk, bool& shift);

}  // namespace vistrel::win32::user
