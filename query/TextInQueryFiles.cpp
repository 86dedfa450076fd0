/*
 * Keeps the stored queries in one buffer laid out exactly like their file, and reads and writes
 * the separate list of chosen query names. In the buffer the named records come first, m_nCount of
 * them, and the free places behind them are zero; Load establishes this, and Save and Delete
 * preserve it. Changes stay in memory until Write is called. ReadCriteria needs a loaded book,
 * because it keeps only names the book contains.
 */
#include "query/TextInQueryFiles.h"

#include <afx.h>
#include <afxarch.h>
#include <afxfile.h>

#include <algorithm>
#include <cstring>

namespace textin {

namespace {
constexpr size_t kRecord = sizeof(TextInQueryRecord);

bool Named(const TextInQueryRecord& r) { return r.name[0] != '\0'; }

// Runs `write` on an open file and closes it; false (the file abandoned) when
// a write or the close fails.
template <class Write>
bool WriteAndClose(CFile& file, Write&& write) {
  try {
    write();
    file.Close();
    return true;
  } catch (CException* e) {
    e->Delete();
    // Abort closes the file without throwing, so a failed close cannot raise a second exception
    // here.
    file.Abort();
    return false;
  }
}
}  // namespace

QueryBook::QueryBook() : m_buffer(kQueryFileBytes, 0) {}

TextInQueryRecord& QueryBook::At(int place) {
  // Unlike Place, this does not clamp; callers check the place first.
  return *reinterpret_cast<TextInQueryRecord*>(m_buffer.data() + kRecord * place);
}

const TextInQueryRecord& QueryBook::Place(int place) const {
  place = std::clamp(place, 0, kPlaces - 1);
  return *reinterpret_cast<const TextInQueryRecord*>(m_buffer.data() + kRecord * place);
}

bool QueryBook::Load(const char* path) {
  // Clearing first means a file that cannot be opened gives an empty book, and a short one gives
  // free places at the end.
  std::fill(m_buffer.begin(), m_buffer.end(), 0);
  m_nCount = 0;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return false;
  try {
    UINT got = 0;
    while (got < m_buffer.size()) {
      const UINT n = file.Read(m_buffer.data() + got, static_cast<UINT>(m_buffer.size() - got));
      if (n == 0) break;
      got += n;
    }
  } catch (CException* e) {
    e->Delete();  // what was read stays; the rest reads as free places
  }
  file.Abort();
  // Named places to the front, in their order; free places all zero.
  std::vector<BYTE> compact(m_buffer.size(), 0);
  // If only places 0 and 3 are named, they end up at 0 and 1 and the count is 2.
  for (int i = 0; i < kPlaces; ++i) {
    const TextInQueryRecord& r = Place(i);
    if (!Named(r)) continue;
    std::memcpy(compact.data() + kRecord * m_nCount, &r, kRecord);
    TextInQueryRecord& copy = *reinterpret_cast<TextInQueryRecord*>(compact.data() + kRecord * m_nCount);
    // Find and SortNamed use strcmp, which needs a NUL inside the name field.
    if (!std::memchr(copy.name, 0, sizeof copy.name)) SetFieldText(copy.name, FieldText(r.name));
    ++m_nCount;
  }
  m_buffer.swap(compact);
  return true;
}

bool QueryBook::Write(const char* path) const {
  CFile file;
  // An existing file is overwritten from the start, not emptied first; the buffer's size is fixed,
  // so a file of that size is replaced completely.
  if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) return false;
  return WriteAndClose(file, [&] { file.Write(m_buffer.data(), static_cast<UINT>(m_buffer.size())); });
}

CString QueryBook::Name(int place) const {
  if (place < 0 || place >= m_nCount) return CString();
  return FieldText(Place(place).name);
}

int QueryBook::Find(const CString& name) const {
  for (int i = 0; i < m_nCount; ++i)
    if (std::strcmp(Place(i).name, name) == 0) return i;
  return -1;
}

std::vector<CString> QueryBook::Names() const {
  std::vector<CString> names;
  for (int i = 0; i < m_nCount; ++i) names.push_back(Name(i));
  return names;
}

void QueryBook::SortNamed() {
  std::vector<TextInQueryRecord> named(static_cast<size_t>(m_nCount));
  std::memcpy(named.data(), m_buffer.data(), kRecord * m_nCount);
  // Names sort by byte value, so "Zoo" comes before "apple". Equal names, possible after Rename,
  // keep their order.
  std::stable_sort(named.begin(), named.end(), [](const TextInQueryRecord& a, const TextInQueryRecord& b) {
    return std::strcmp(a.name, b.name) < 0;
  });
  std::memcpy(m_buffer.data(), named.data(), kRecord * m_nCount);
}

QueryBook::SaveResult QueryBook::Save(const TextInQueryRecord& record, const CString& name) {
  TextInQueryRecord stored = record;
  // The name is cut to its stored length before the checks, so Find compares what would really be
  // stored.
  SetFieldText(stored.name, name);
  if (stored.name[0] == '\0') return SaveResult::EmptyName;
  if (m_nCount >= kMaxNamedPlaces) return SaveResult::Full;
  if (Find(stored.name) >= 0) return SaveResult::NameExists;
  At(m_nCount) = stored;
  ++m_nCount;
  // Sorting can move other records too, so place numbers obtained before a save may no longer fit.
  SortNamed();
  return SaveResult::Saved;
}

bool QueryBook::Delete(int place) {
  if (place < 0 || place >= m_nCount) return false;
  // Deleting place 1 of 5 moves three records down and clears place 4; the order is unchanged.
  std::memmove(m_buffer.data() + kRecord * place, m_buffer.data() + kRecord * (place + 1),
               kRecord * (m_nCount - 1 - place));
  std::memset(&At(m_nCount - 1), 0, kRecord);
  --m_nCount;
  return true;
}

bool QueryBook::Rename(int place, const CString& name) {
  if (place < 0 || place >= m_nCount || name.IsEmpty()) return false;
  // The record stays at its place; sorting happens at the next Save.
  SetFieldText(At(place).name, name);
  return true;
}

CriteriaRead ReadCriteria(const QueryBook& book, const char* path) {
  CriteriaRead read;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return read;
  read.found = true;
  try {
    CArchive ar(&file, CArchive::load, 4096);
    LONG count = 0;
    ar >> count;
    if (count < 0) {
      read.damaged = true;
    } else {
      // An excessive count marks the list as damaged, yet the first kMaxCriteria names are still
      // read.
      if (count > kMaxCriteria) read.damaged = true;
      const LONG take = std::min<LONG>(count, kMaxCriteria);
      for (LONG i = 0; i < take; ++i) {
        CString name;
        ar >> name;
        // Names no longer in the book are dropped without marking damage.
        if (book.Find(name) >= 0) read.names.push_back(name);
      }
    }
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    // Names read before the failure are kept.
    read.damaged = true;
  }
  file.Abort();
  return read;
}

bool WriteCriteria(const std::vector<CString>& names, const char* path) {
  CFile file;
  // The list varies in length, so the old file is emptied; a longer earlier list would otherwise
  // leave its tail.
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  return WriteAndClose(file, [&] {
    CArchive ar(&file, CArchive::store, 4096);
    const LONG count = static_cast<LONG>(std::min<size_t>(names.size(), kMaxCriteria));
    ar << count;
    for (LONG i = 0; i < count; ++i) ar << names[static_cast<size_t>(i)];
    // Closing flushes the archive's buffer into the file, so it must come before WriteAndClose
    // closes the file, and inside its try block.
    ar.Close();
  });
}

bool AddCriterion(std::vector<CString>& names, const CString& name) {
  // This is WriteCriteria's limit too, so a list built here is written whole.
  if (names.size() >= static_cast<size_t>(kMaxCriteria)) return false;
  names.push_back(name);
  return true;
}

}  // namespace textin
