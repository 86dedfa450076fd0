// What the core's tests see of the playback engine inside ISearchCore.
#pragma once

#include "core/play_clock.h"
#include "core/player.h"

namespace searchcore {

// The counters of a started core's engine (`engine` is its m_pEngine); null
// before BeginSearch.
const vistrel::searchcore::engine::PlayStats* PlaybackStats(const void* engine);

// The clock the next BeginSearch paces playback with (null: the machine's
// steady clock). The caller keeps ownership until EndSearch.
void SetPlaybackClock(vistrel::searchcore::engine::PlayClock* clock);

}  // namespace searchcore
