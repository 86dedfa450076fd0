// What the remote source and the remote clip copy share inside the core.
#pragma once

#include "searchcore/ISearchCore.h"
#include "searchcore/net/recorder_link.h"

// The +100 code of a remote session's failure.
LONG RemoteErrorCode(searchcore::net::LinkError e);
