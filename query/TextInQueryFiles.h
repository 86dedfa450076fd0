// The files of saved text-in queries, in the current directory:
// - "QueryInfo.dat": 100 places of one stored query each (2900 bytes), no
//   header; named places first, sorted by name (unsigned bytes), free places
//   all zero. Read and written whole.
// - "criteria.dat": the names the scheduled query runs, in order, written by
//   the class library's archive: a 32-bit count, then each name as an
//   archive string. At most 100 names.
#pragma once

#include <afxstr.h>

#include <vector>

#include "query/TextInQuery.h"
#include "win32/types.h"

class CTextInQueryEditDlg;

namespace textin {

constexpr char kQueryFileName[] = "QueryInfo.dat";
constexpr char kCriteriaFileName[] = "criteria.dat";
constexpr int kPlaces = 100;
constexpr int kMaxNamedPlaces = 99;  // a save is refused once 99 names exist
constexpr int kQueryFileBytes = kPlaces * static_cast<int>(sizeof(TextInQueryRecord));
constexpr int kMaxCriteria = 100;   // what the scheduled query keeps
constexpr int kMaxNameKeyboard = 50;  // names typed on the on-screen keyboard

// The query file held whole in memory while a dialog works on it.
class QueryBook {
 public:
  enum class SaveResult { Saved, EmptyName, Full, NameExists };

  QueryBook();

  // Reads the first 290000 bytes of the file; a missing or short file leaves
  // the missing places free. Named places found after a free one are moved
  // up in their order, free places are cleared and names missing their NUL
  // are cut, so the book always has its named places first. True when the
  // file was there.
  bool Load(const char* path = kQueryFileName);
  // Writes the whole 290000 bytes from the file's first byte; the file is
  // created when missing and not truncated. False when it cannot be written.
  bool Write(const char* path = kQueryFileName) const;

  int Count() const { return m_nCount; }
  CString Name(int place) const;
  const TextInQueryRecord& Place(int place) const;
  // The named place holding exactly `name`, or -1.
  int Find(const CString& name) const;
  std::vector<CString> Names() const;

  // Stores a copy of `record` under `name` (cut between characters to 255
  // bytes) and sorts the named places by name.
  SaveResult Save(const TextInQueryRecord& record, const CString& name);
  // Removes a named place; the later ones move up, the last becomes free.
  bool Delete(int place);
  // Gives a named place a new, non-empty name; the places are not re-sorted
  // (the next save sorts them) and duplicates are not checked.
  bool Rename(int place, const CString& name);

  const BYTE* Bytes() const { return m_buffer.data(); }

 private:
  TextInQueryRecord& At(int place);
  void SortNamed();

  std::vector<BYTE> m_buffer;
  int m_nCount = 0;
};

// The criteria of the file that still name a query of `book`, in file
// order (a name may occur more than once). `damaged`: the file was cut short,
// carried a bad length or count, or listed more than 100 names; the names
// read before the damage are kept, at most 100.
struct CriteriaRead {
  std::vector<CString> names;
  bool found = false;
  bool damaged = false;
};
CriteriaRead ReadCriteria(const QueryBook& book, const char* path = kCriteriaFileName);
// Creates (truncates) the file and writes at most 100 names. False when the
// file cannot be created or written.
bool WriteCriteria(const std::vector<CString>& names, const char* path = kCriteriaFileName);
// Appends a criterion; refused (false) once the list holds 100 names.
bool AddCriterion(std::vector<CString>& names, const CString& name);

// Sets up the one-line edit dialog to rename a saved query: the old name,
// no title, at most 50 characters on the keyboard, an empty name refused.
void PrepareRename(CTextInQueryEditDlg& dialog, const CString& name);

}  // namespace textin
