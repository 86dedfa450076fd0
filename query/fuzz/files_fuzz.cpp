// libFuzzer target of the query file and criteria file readers. The input
// is written as both files; the query file is loaded, its first place read
// as conditions, edited and written back, and the criteria read against it.
#include <afx.h>
#include <afxfile.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "query/TextInQueryFiles.h"

namespace {

void WriteFile(const char* path, const uint8_t* data, size_t size) {
  CFile f;
  if (!f.Open(path, CFile::modeCreate | CFile::modeWrite)) return;
  try {
    if (size) f.Write(data, static_cast<UINT>(size));
    f.Close();
  } catch (CException* e) {
    e->Delete();
    f.Abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetCurrentDirectoryA("C:\\") != FALSE;
  (void)ready;
  WriteFile(textin::kQueryFileName, data, size);
  WriteFile(textin::kCriteriaFileName, data, size);
  textin::QueryBook book;
  book.Load();
  for (int i = 0; i < book.Count(); ++i)
    if (book.Name(i).IsEmpty()) std::abort();  // named places come first
  TextInConditions conditions;
  textin::LoadConditions(book.Place(0), conditions);
  for (const CString& text : conditions.text)
    if (text.GetLength() > 255) std::abort();
  if (book.Count() > 0) {
    book.Rename(0, "renamed");
    book.Delete(book.Count() - 1);
  }
  book.Save(book.Place(0), "fuzz");
  textin::CriteriaRead read = textin::ReadCriteria(book);
  if (read.names.size() > static_cast<size_t>(textin::kMaxCriteria)) std::abort();
  return 0;
}
