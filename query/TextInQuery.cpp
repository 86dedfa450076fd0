/*
 * Decides whether a transaction meets five linked condition rows, and reads an amount out of it.
 * MatchTransaction prepares upper-cased working copies, loads the transaction and puts its lines
 * through RowHolds. Numeric rows and ExtractTotal end in the same ReadNumber, which obeys marks
 * typed into the value or position text: `]` moves down a line and `^` moves to the next entry of
 * the column table. LoadConditions and BuildRecord convert between the stored record and the set
 * in memory.
 */
#include "query/TextInQuery.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/TextCut.h"
#include "searchcore/Transaction.h"

namespace textin {

namespace {

constexpr int kRows = TextInQueryRecord::kRows;
constexpr size_t kMaxText = TextInQueryRecord::kTextBytes - 1;

// Characters skipped in front of a number: the ASCII symbols but `-` and `.`,
// the letters, the blank and the tab.
bool IsLeadingChar(unsigned char c) {
  static constexpr char kSymbols[] = "`~!@#$%^&*()_=+\\|{}[]:;\"'<>,/?";
  if (c == ' ' || c == '\t') return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // strchr also finds the NUL that ends the list, so a zero byte is excluded first.
  return c != 0 && std::strchr(kSymbols, c) != nullptr;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Removes every `c` from `s`; the number removed.
int RemoveAll(std::string& s, char c) {
  int n = 0;
  std::string out;
  out.reserve(s.size());
  for (char x : s) {
    if (x == c) ++n;
    else out += x;
  }
  s.swap(out);
  return n;
}

bool Compare(float n, float v, int32_t op) {
  switch (op) {
    case kOpLess: return n < v;
    case kOpLessEqual: return n <= v;
    case kOpEqual: return n == v;
    case kOpGreaterEqual: return n >= v;
    case kOpGreater: return n > v;
    // Text rows and unknown operators do not hold as a numeric test.
    default: return false;
  }
}

// Steps shared by the numeric test and the amount reading: the marks of
// `marks` give the line offset and the column; on success `number` is the
// line's number there. `rest` receives the marks text without its marks.
bool ReadNumber(int& d, const int32_t (&column)[TextInQueryRecord::kColumns],
                const std::string& line, std::string marks, float& number, std::string& rest) {
  const int brackets = RemoveAll(marks, ']');
  // The line offset takes two calls. With "]]^100" the first call sets d to 2 and fails; the
  // caller repeats it with the line two further down, and the nonzero d now lets the reading go
  // on. The brackets are removed both times, so they don't disturb the number in `rest`.
  if (d == 0) {
    d = brackets;
    if (d > 0) return false;  // the caller tries again on line i + d
  }
  RemoveAll(marks, ',');
  RemoveAll(marks, '$');
  RemoveAll(marks, '\\');
  const int carets = RemoveAll(marks, '^');
  rest = marks;
  // The count of `^` marks indexes the column table, so it must not exceed its last entry, 8. No
  // mark selects entry 0.
  if (carets > kMaxCarets) return false;
  const int32_t c = column[carets];
  // A negative entry selects no column, and the line must have at least one byte there: column 10
  // needs 11 bytes.
  if (c < 0 || line.size() < static_cast<size_t>(c) + 1) return false;
  // From the column on, "TOTAL: $1,234.50 USD" loses its leading letters and symbols, then its
  // comma, then all from the blank on, leaving "1234.50".
  std::string part = line.substr(static_cast<size_t>(c));
  size_t start = 0;
  while (start < part.size() && IsLeadingChar(static_cast<unsigned char>(part[start]))) ++start;
  part.erase(0, start);
  RemoveAll(part, ',');
  const size_t blank = part.find(' ');
  if (blank != std::string::npos) part.erase(blank);
  number = static_cast<float>(LeadingNumber(part.c_str()));
  // LeadingNumber also returns 0 when it finds no number, so a zero counts only if the text starts
  // with a digit or a minus and a digit: "0.00" passes, an empty rest does not.
  if (number == 0.0f) {
    const bool digit = !part.empty() && (IsDigit(part[0]) || (part[0] == '-' && part.size() > 1 && IsDigit(part[1])));
    if (!digit) return false;
  }
  return true;
}

// Line i of a read transaction: its text up to its length or a NUL.
std::string LineText(Transaction& t, int i, bool upper) {
  const EventDataHeader* h = t.eventDataHeader(i);
  const char* data = t.eventData(i);
  if (!h || !data) return {};
  std::string s(data, strnlen(data, h->length));
  return upper ? Upper(std::move(s)) : s;
}

int LineLength(Transaction& t, int i) {
  const EventDataHeader* h = t.eventDataHeader(i);
  return h ? static_cast<int>(h->length) : 0;
}

bool Occurs(const std::string& line, const CString& text) {
  return line.find(static_cast<const char*>(text)) != std::string::npos;
}

// A text row searches for whichever of its two texts is filled; it holds on any line when both are
// empty and on none when both are filled. A numeric row needs its text in the line first, and an
// empty text occurs in every line, so such a row tests the number alone.
bool RowHolds(TextInConditions& c, int r, Transaction& t, int i, int n, const std::string& line) {
  const CString& text = c.workText[r];
  const CString& value = c.workValue[r];
  if (c.compareOp[r] == kOpText) {
    if (text.IsEmpty() && value.IsEmpty()) return true;
    if (!text.IsEmpty() && !value.IsEmpty()) return false;
    return Occurs(line, text.IsEmpty() ? value : text);
  }
  if (!Occurs(line, text)) return false;
  // Without a value the text alone decides, whatever the operator.
  if (value.IsEmpty()) return true;
  int d = 0;
  if (CheckNumericCondition(d, c.column, CString(line.c_str()), value, c.compareOp[r])) return true;
  // A positive d means the value held `]` marks and the number belongs to a lower line, which must
  // still lie inside the transaction. The row's text was already found on line i and is not looked
  // for again below.
  if (d > 0 && i + d < n) {
    const std::string below = LineText(t, i + d, c.matchCase == 0);
    return CheckNumericCondition(d, c.column, CString(below.c_str()), value, c.compareOp[r]);
  }
  return false;
}

}  // namespace

CString FieldText(const char (&field)[TextInQueryRecord::kTextBytes]) {
  const size_t len = strnlen(field, sizeof field);
  return CString(std::string(field, text_cut::BytePrefix(field, len, kMaxText)).c_str());
}

void SetFieldText(char (&field)[TextInQueryRecord::kTextBytes], const char* text) {
  const size_t len = text ? std::strlen(text) : 0;
  const size_t cut = text_cut::BytePrefix(text ? text : "", len, kMaxText);
  // With a null text the cut is 0, so memcpy is not given the null pointer.
  if (cut) std::memcpy(field, text, cut);
  field[cut] = '\0';
}

void LoadConditions(const TextInQueryRecord& record, TextInConditions& c) {
  // Starting from an empty set also drops the working copies of earlier conditions;
  // MatchTransaction builds new ones.
  c = TextInConditions{};
  c.allCameras = record.allCameras;
  c.matchCase = record.matchCase;
  for (int r = 0; r < kRows; ++r) {
    c.text[r] = FieldText(record.text[r]);
    c.value[r] = FieldText(record.value[r]);
    c.compareOp[r] = record.compareOp[r];
  }
  std::memcpy(c.link, record.link, sizeof c.link);
  std::memcpy(c.column, record.column, sizeof c.column);
}

void BuildRecord(const TextInConditions& c, int32_t period, const char* name,
                 TextInQueryRecord& record) {
  // SetFieldText leaves the bytes behind the NUL alone, so clearing first keeps old contents of
  // the caller's record out of the stored one.
  std::memset(&record, 0, sizeof record);
  SetFieldText(record.name, name);
  record.period = period;
  record.matchCase = c.matchCase;
  record.allCameras = c.allCameras;
  for (int r = 0; r < kRows; ++r) {
    SetFieldText(record.text[r], c.text[r]);
    SetFieldText(record.value[r], c.value[r]);
    record.compareOp[r] = c.compareOp[r];
  }
  std::memcpy(record.link, c.link, sizeof record.link);
  std::memcpy(record.column, c.column, sizeof record.column);
}

double LeadingNumber(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  while (IsDigit(*p)) ++p;
  // A digit on either side of the point is enough: "5." and ".5" are numbers, "." and "-" are not.
  bool any = p != digits;
  if (*p == '.') {
    const char* frac = ++p;
    while (IsDigit(*p)) ++p;
    any = any || p != frac;
  }
  if (!any) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    if (*e == '+' || *e == '-') ++e;
    // The exponent counts only with a digit behind it: "3e2" gives 300, while "12EUR" stays 12.
    if (IsDigit(*e)) {
      while (IsDigit(*e)) ++e;
      p = e;
    }
  }
  // Only the decimal prefix found above reaches the conversion.
  return std::strtod(std::string(start, p).c_str(), nullptr);
}

bool CheckNumericCondition(int& d, const int32_t (&column)[TextInQueryRecord::kColumns],
                           const CString& line, const CString& value, int32_t op) {
  float n = 0;
  std::string rest;
  if (!ReadNumber(d, column, std::string(line), std::string(value), n, rest)) return false;
  // Line number and value are both rounded from double to float, so 12.10 in the line equals 12.10
  // in the condition.
  const float v = static_cast<float>(LeadingNumber(rest.c_str()));
  return Compare(n, v, op);
}

bool ReadAmount(int& d, const int32_t (&column)[TextInQueryRecord::kColumns], const CString& line,
                const CString& position, float& amount) {
  float n = 0;
  std::string rest;
  // On failure `amount` keeps its old value, but d may have been set for a second call.
  if (!ReadNumber(d, column, std::string(line), std::string(position), n, rest)) return false;
  amount = n;
  return true;
}

bool MatchTransaction(TextInConditions& c, const searchcore::OSDData& osd) {
  const bool upper = c.matchCase == 0;
  for (int r = 0; r < kRows; ++r) {
    // LineText folds the lines by the same rule, so both sides agree; the marks are not letters
    // and stay intact.
    c.workText[r] = upper ? CString(Upper(std::string(c.text[r])).c_str()) : c.text[r];
    c.workValue[r] = upper ? CString(Upper(std::string(c.value[r])).c_str()) : c.value[r];
  }
  if (!osd.textIn.valid()) return false;
  Transaction t;
  osd.textIn.LoadInto(t);
  const int n = t.m_nEventCount;
  bool met[kRows];
  met[0] = false;
  // Only row 0 and rows linked by "and" start as unmet. With links and, or, ignored, ignored, rows
  // 0 and 1 must each hold somewhere, not necessarily on the same line, or row 2 alone must hold.
  for (int r = 1; r < kRows; ++r) met[r] = c.link[r - 1] != kLinkAnd;
  for (int i = 0; i < n; ++i) {
    // A skipped line still counts for `]` offsets and can be read as the lower line.
    if (LineLength(t, i) < 2) continue;
    const std::string line = LineText(t, i, upper);
    if (RowHolds(c, 0, t, i, n, line)) met[0] = true;
    for (int r = 1; r < kRows; ++r) {
      const int32_t link = c.link[r - 1];
      if (link != kLinkAnd && link != kLinkOr) continue;
      if (!RowHolds(c, r, t, i, n, line)) continue;
      // One "or" row that holds settles the result, whatever the other rows say.
      if (link == kLinkOr) return true;
      met[r] = true;
    }
  }
  for (bool m : met)
    if (!m) return false;
  return true;
}

bool ExtractTotal(const searchcore::OSDData& osd, const TextInConditions& c,
                  const CString& keyword, const CString& position, float& amount) {
  amount = 0;
  std::string key(keyword);
  // An empty keyword would be found in every line, so it is refused, as is one made only of
  // blanks.
  if (key.find_first_not_of(' ') == std::string::npos) return false;
  std::string pos(position);
  const bool upper = c.matchCase == 0;
  if (upper) {
    key = Upper(key);
    pos = Upper(pos);
  }
  if (!osd.textIn.valid()) return false;
  Transaction t;
  osd.textIn.LoadInto(t);
  const int n = t.m_nEventCount;
  const CString positionText(pos.c_str());
  for (int i = 0; i < n; ++i) {
    const std::string line = LineText(t, i, upper);
    if (line.find(key) == std::string::npos) continue;
    int d = 0;
    float value = 0;
    if (ReadAmount(d, c.column, CString(line.c_str()), positionText, value)) {
      amount = value;
      return true;
    }
    if (d > 0 && i + d < n) {
      const std::string below = LineText(t, i + d, upper);
      if (ReadAmount(d, c.column, CString(below.c_str()), positionText, value)) {
        amount = value;
        return true;
      }
    }
  }
  return false;
}

}  // namespace textin
