// Text-in conditions written as a table: a row's first text, operator,
// value and link (rows 1 to 4), the match-case flag and column offsets.
#pragma once

#include <initializer_list>
#include <utility>

#include "query/TextInQuery.h"

struct TextInRow {
  const char* text;
  int op;
  const char* value;
  int link;  // of rows 1-4; ignored for row 0
};

inline TextInConditions TextInRows(std::initializer_list<TextInRow> rows, int matchCase = 0,
                                   std::initializer_list<std::pair<int, int>> columns = {}) {
  TextInConditions c;
  c.matchCase = matchCase;
  int r = 0;
  for (const TextInRow& row : rows) {
    c.text[r] = row.text;
    c.compareOp[r] = row.op;
    c.value[r] = row.value;
    if (r > 0) c.link[r - 1] = row.link;
    ++r;
  }
  for (const auto& [entry, bytes] : columns) c.column[entry] = bytes;
  return c;
}
