#include "site_list.h"

CList<__site> g_siteList(10);
