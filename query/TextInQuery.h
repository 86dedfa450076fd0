// Text-in queries: the stored query record, the condition set in memory, the
// test of one transaction against a condition set and the reading of a
// transaction's amount.
//
// Texts are UTF-8 (the program's multibyte code page): upper-casing touches
// ASCII letters only and a substring search cannot start inside a character,
// so neither splits a character. Stored texts hold at most 255 bytes; longer
// texts are cut between characters when a record is built.
#pragma once

#include <afxstr.h>

#include <cstddef>
#include <cstdint>

#include "searchcore/ISearchCore.h"

// One stored query: 2900 bytes, little-endian, fields back to back.
struct TextInQueryRecord {
  static constexpr int kRows = 5;
  static constexpr int kTextBytes = 256;  // each text: at most 255 bytes and a NUL
  static constexpr int kColumns = 9;

  char name[kTextBytes];
  int32_t period;
  int32_t matchCase;
  int32_t allCameras;
  char text[kRows][kTextBytes];
  int32_t compareOp[kRows];
  char value[kRows][kTextBytes];
  int32_t link[kRows - 1];
  int32_t column[kColumns];
};
static_assert(sizeof(TextInQueryRecord) == 2900, "a stored query is 2900 bytes");
static_assert(offsetof(TextInQueryRecord, compareOp) == 1548);
static_assert(offsetof(TextInQueryRecord, link) == 2848);
static_assert(offsetof(TextInQueryRecord, column) == 2864);

// The condition set in memory.
struct TextInConditions {
  int32_t allCameras = 0;
  int32_t matchCase = 0;
  CString text[TextInQueryRecord::kRows];
  CString workText[TextInQueryRecord::kRows];
  int32_t compareOp[TextInQueryRecord::kRows] = {};
  CString value[TextInQueryRecord::kRows];
  CString workValue[TextInQueryRecord::kRows];
  int32_t link[TextInQueryRecord::kRows - 1] = {};
  int32_t column[TextInQueryRecord::kColumns] = {};
};

namespace textin {

// Comparison operators and links of a condition row.
enum CompareOp : int32_t { kOpText = 0, kOpLess = 1, kOpLessEqual = 2, kOpEqual = 3,
                           kOpGreaterEqual = 4, kOpGreater = 5 };
enum Link : int32_t { kLinkIgnored = 0, kLinkAnd = 1, kLinkOr = 2 };

// Most `^` marks a value may carry: one per offset entry after the first.
constexpr int kMaxCarets = TextInQueryRecord::kColumns - 1;

// A stored text field read safely: up to its NUL, at most 255 bytes, never
// ending inside a character (a field missing its NUL is cut).
CString FieldText(const char (&field)[TextInQueryRecord::kTextBytes]);
// Stores `text` into a field: cut between characters to 255 bytes, then NUL.
// The bytes after the NUL are left as they were.
void SetFieldText(char (&field)[TextInQueryRecord::kTextBytes], const char* text);

// A record's conditions, and a record (all zero but the given name) built
// from conditions and a period.
void LoadConditions(const TextInQueryRecord& record, TextInConditions& conditions);
void BuildRecord(const TextInConditions& conditions, int32_t period, const char* name,
                 TextInQueryRecord& record);

// The leading number of `text` the way a decimal text-to-number conversion
// reads it: blanks, a sign, digits with an optional point, an optional
// exponent. Hexadecimal, inf and nan are not numbers here. 0 when none.
double LeadingNumber(const char* text);

// The numeric test of one row on one line (`d` the line offset, in and out;
// `column` the row offsets table).
bool CheckNumericCondition(int& d, const int32_t (&column)[TextInQueryRecord::kColumns],
                           const CString& line, const CString& value, int32_t op);
// The number of `line` at the column that `position` selects; the test above
// without the comparison.
bool ReadAmount(int& d, const int32_t (&column)[TextInQueryRecord::kColumns], const CString& line,
                const CString& position, float& amount);

// Whether the transaction of `osd` meets `conditions` (its working copies are
// rebuilt first). A record without a text-in block never matches; events that
// would run past the block are not read. Line i is event i's text up to its
// stored length or a NUL; lines whose stored length is below 2 are skipped.
bool MatchTransaction(TextInConditions& conditions, const searchcore::OSDData& osd);

// The amount after `keyword` in the transaction of `osd`, read at the column
// that `position` selects from `conditions`' offsets; false and 0 when none.
bool ExtractTotal(const searchcore::OSDData& osd, const TextInConditions& conditions,
                  const CString& keyword, const CString& position, float& amount);

}  // namespace textin
