// CArchive: the class library's binary archive over a CFile, with a buffer
// (4096 bytes unless told otherwise).
//
// Values are stored little-endian, field by field: BYTE, char 1 byte; WORD,
// short 2; LONG/int, DWORD/UINT, float 4; LONGLONG, ULONGLONG, double 8 (long
// is 64-bit on this build: pass LONG or int for a 4-byte field).
//
// Strings carry the class library's length prefix: one byte when the length
// is below 255; 0xFF and a 16-bit length up to 65533; 0xFF, 0xFFFF and a
// 32-bit length beyond. Our text is UTF-8 and is stored as 8-bit text. A
// stored wide string (0xFF, 0xFFFE, then its length in UTF-16 units in the
// same scheme) loads as UTF-8.
//
// Loading past the end of the data throws CArchiveException endOfFile
// (Read itself returns a short count instead); storing into a loading archive
// throws readOnly, loading from a storing one writeOnly. File errors pass up
// as CFileException. All exceptions are thrown as pointers.
#pragma once

#include <vector>

#include "afxfile.h"
#include "afxobj.h"
#include "afxstr.h"

class CArchive {
 public:
  enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // Closes the archive (a storing one writes its buffer) unless it is closed
  // already or bNoFlushOnDelete was given; errors are swallowed here.
  ~CArchive();

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsBufferEmpty() const { return m_cur == m_max; }
  CFile* GetFile() const { return m_pFile; }

  // Up to `count` bytes; fewer only at the end of the data.
  UINT Read(void* buffer, UINT count);
  void Write(const void* buffer, UINT count);
  // Storing: writes the buffer to the file. Loading: moves the file back to
  // the archive's position (when the file can seek).
  void Flush();
  // Flushes and detaches from the file (the file stays open).
  void Close();
  // Detaches without writing the buffer.
  void Abort();

  CArchive& operator<<(BYTE v);
  CArchive& operator<<(char v) { return *this << static_cast<BYTE>(v); }
  CArchive& operator<<(WORD v);
  CArchive& operator<<(short v) { return *this << static_cast<WORD>(v); }
  CArchive& operator<<(LONG v) { return *this << static_cast<DWORD>(v); }
  CArchive& operator<<(DWORD v);
  CArchive& operator<<(LONGLONG v) { return *this << static_cast<ULONGLONG>(v); }
  CArchive& operator<<(ULONGLONG v);
  CArchive& operator<<(float v);
  CArchive& operator<<(double v);
  CArchive& operator<<(const CString& s);

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(short& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(LONGLONG& v);
  CArchive& operator>>(ULONGLONG& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(CString& s);

  CFile* m_pFile;
  CString m_strFileName;

 private:
  void mustStore() const;
  void mustLoad() const;
  void storeBytes(const BYTE* bytes, UINT count);
  // Exactly `count` bytes or CArchiveException endOfFile.
  void loadBytes(BYTE* bytes, UINT count);
  ULONGLONG loadLength(bool allowWideMarker, bool& wide);
  void flushStore();

  UINT m_nMode;
  std::vector<BYTE> m_buf;
  std::size_t m_cur = 0;  // next byte to store or load
  std::size_t m_max = 0;  // end of the loaded bytes
};
