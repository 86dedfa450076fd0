// The class library as our code uses it, without windows: strings,
// collections, run-time classes and exceptions, files and archives, times,
// synchronisation objects, worker threads, geometry and diagnostics.
#pragma once

#include "win32/types.h"
#include "win32/errors.h"
#include "win32/kernel.h"
#include "win32/files.h"

#include "afxstr.h"
#include "afxobj.h"
#include "afxdebug.h"
#include "afxtempl.h"
#include "afxcoll.h"
#include "atltypes.h"
#include "atltime.h"
#include "afxdisp.h"
#include "afxfile.h"
#include "afxarch.h"
#include "afxmt.h"
#include "afxthread.h"
