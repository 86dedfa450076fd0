// The search time limit: how far back the operator may search, either a
// number of days before today or a start date (decimal YYYYMMDD). Both forms
// are computed from local calendar fields through the make-time function, so
// a daylight-saving change between then and now shifts nothing, and a start
// date that is no calendar date is clamped and normalised, never an error.
//
// Every place that applies the limit (the dates the local source lists, the
// deletion of old recordings, the bookmarks kept in period) uses the one
// cutoff below, so a second is searchable in all of them or in none.
#pragma once

#include <cstdint>

#include "win32/crt.h"

// Local midnight that began the day `days` days before the local day of
// `now`; -1 when no such time exists.
__time64_t SearchLimitDaysStart(int days, __time64_t now);

// The last second before the start date: local midnight of the date minus
// one second. The year is clamped to 1970..3000, then the month (taken from
// the clamped year) to 1..12 and the day to 1..31; a day beyond the month's
// end carries into the next month (30 February is 1 March).
__time64_t SearchLimitDateCutoff(std::int32_t fromDate);

// The cutoff: the last second that is no longer searchable, in 32-bit
// seconds. By days it is 23:59:59 of the day `days` + 1 days before the
// local day of `now`; by date, local midnight of the start date minus one
// second. 0 means no limit: a cutoff that cannot be formed, lies before
// 1970, or lies past the 32-bit range (January 2038), where no recorded
// time could be compared with it.
std::int32_t SearchLimitCutoff(bool byDays, int days, std::int32_t fromDate, __time64_t now);

// The earliest time a copy or export may cover, in 32-bit seconds: by days,
// local midnight that began the day `days` days before the local day of
// `now`; by date, the last second before the start date. false, leaving
// `limit` alone, when no limit applies: a start date that is no calendar
// date (month 1..12, day 1..31, year from 1900) or a time that cannot be
// formed.
bool SearchLimitEarliest(bool byDays, int days, std::int32_t fromDate, __time64_t now, std::int32_t& limit);
