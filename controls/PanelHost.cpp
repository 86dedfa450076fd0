/*
 * Defines the shared host pointer, which is null until it is set.
 */
#include "controls/PanelHost.h"

IPanelHost* g_pPanelHost = nullptr;
