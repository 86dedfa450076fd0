// Threads, events, locks and their exceptions, shared by the program and the
// pan/tilt/zoom library.
#pragma once

#include "drcore/dr_event.h"
#include "drcore/dr_exception.h"
#include "drcore/dr_mutex.h"
#include "drcore/dr_thread.h"
