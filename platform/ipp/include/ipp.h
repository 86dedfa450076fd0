// The signal and image routines as our code sees them: one include for every
// family the layer provides. Each family has its own header under ipp/.
#pragma once

#include "ipp/ippdefs.h"
#include "ipp/ippsc.h"
