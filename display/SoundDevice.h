// Whether sound can be played: the general settings page asks before it
// offers the audio switches.
#pragma once

#include "dsound.h"

// False without a DirectSound device (the audio player's device object, null
// when it has none); else true when the default wave-out device opens for
// 8 kHz 16-bit mono PCM, or exists but is busy.
bool IsSoundDeviceAvailable(LPDIRECTSOUND device);
