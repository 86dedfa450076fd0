// The signal and image routines as our code sees them: one include for every
// family the layer provides. Each family has its own header under ipp/ and
// its own library: vistrel_ipp (speech coding), vistrel_ipp_image (images).
#pragma once

#include "ipp/ippdefs.h"
#include "ipp/ippi.h"
#include "ipp/ippsc.h"
