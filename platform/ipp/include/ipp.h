// The signal and image routines as our code sees them: one include for every
// family the layer provides. Each family has its own header under ipp/.
#pragma once

#include "ipp/ippdefs.h"
#if __has_include("ipp/ippsc.h")
#include "ipp/ippsc.h"
#endif
#if __has_include("ipp/ipps.h")
#include "ipp/ipps.h"
#endif
#if __has_include("ipp/ippi.h")
#include "ipp/ippi.h"
#endif
#if __has_include("ipp/ippcc.h")
#include "ipp/ippcc.h"
#endif
#if __has_include("ipp/ippcore.h")
#include "ipp/ippcore.h"
#endif
