// Devices outside the program that change what the main window offers: a
// present device of a set-up class found by its description, and the
// maker's capture card.
#pragma once

#include <windows.h>

// True when a present device of `deviceClass` has a description that holds
// `text` (case-sensitive). A class that cannot be listed has no devices.
bool FindMediaDevice(const GUID* deviceClass, const char* text);

// The maker's capture card ("Plurio") among the media devices.
bool IsCaptureCardPresent();
