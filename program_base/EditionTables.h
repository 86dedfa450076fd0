// The names by which the resource library tells the edition and the
// interface language, with the ids the program works with.
#pragma once

#include <afx.h>

struct EditionEntry {
    const char* name;  // string 9101, compared case-sensitively
    int id;            // also the layout id of the layout table
};

inline constexpr EditionEntry kEditions[] = {
    {"ORNO", 0},  {"ORNO32CH", 10}, {"VENTRA32CH", 12}, {"Q7", 1},     {"Q7_LT", 7},
    {"PELLU", 8}, {"PELLU32CH", 11}, {"KDR", 9},         {"CORRAT", 13}, {"Q7_ID", 14},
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
