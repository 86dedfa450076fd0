// Whole files as bytes, and places of hand-made query files, for the tests
// of the saved text-in queries.
#pragma once

#include <afx.h>
#include <afxfile.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "query/TextInQuery.h"

namespace query_test {

using Bytes = std::vector<BYTE>;

inline Bytes ReadAll(const char* path) {
  CFile f;
  Bytes out;
  if (!f.Open(path, CFile::modeRead)) return out;
  out.resize(static_cast<size_t>(f.GetLength()));
  if (!out.empty()) f.Read(out.data(), static_cast<UINT>(out.size()));
  f.Close();
  return out;
}

inline void WriteAll(const char* path, const Bytes& bytes) {
  CFile f;
  ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
  if (!bytes.empty()) f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  f.Close();
}

// A place of a hand-made query file: a name, period 1 and a first text,
// everything else zero.
inline void Place(Bytes& file, int place, const std::string& name, const char* text) {
  constexpr size_t kRec = sizeof(TextInQueryRecord);
  std::memcpy(file.data() + kRec * place, name.data(), name.size());
  std::memcpy(file.data() + kRec * place + 256, "\x01\0\0\0", 4);
  std::memcpy(file.data() + kRec * place + 268, text, std::strlen(text));
}

}  // namespace query_test
