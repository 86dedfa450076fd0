#include "app/AppVersion.h"

CAppVersion g_appVersion;
