// The names by which the resource library tells the edition and the
// interface language, with the ids the program works with.
#pragma once

#include <afx.h>

struct EditionEntry {
    const char* name;  // string 9101, compared case-sensitively
    int id;            // also the layout id of the layout table
    int series;        // the OEM series the edition belongs to
};

inline constexpr EditionEntry kEditions[] = {
    {"ORNO", 0, 1000},      {"ORNO32CH", 10, 1000}, {"VENTRA32CH", 12, 1016}, {"Q7", 1, 2000},
    {"Q7_LT", 7, 2001},     {"PELLU", 8, 1007},     {"PELLU32CH", 11, 1007},  {"KDR", 9, 8000},
    {"CORRAT", 13, 1009},   {"Q7_ID", 14, 2000},
};

struct LanguageEntry {
    const char* name;  // string 9003, compared case-sensitively
    int id;
};

inline constexpr LanguageEntry kLanguages[] = {
    {"Kor", 0}, {"Enu", 1}, {"Chs", 2}, {"Jpn", 3}, {"Esp", 4}, {"Frn", 5}, {"Ger", 6}, {"Dutch", 7},
};

// -1 when the name is not in the table.
int EditionIdOf(const CString& name);
int LanguageIdOf(const CString& name);
// The OEM series of an edition id; 0 for ids that name no edition.
int EditionSeriesOf(int editionId);
