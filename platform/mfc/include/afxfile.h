// CFile, CStdioFile and CFileFind over the Windows file API (win32/files.h).
//
// Open returns FALSE and fills the caller's CFileException; the constructor
// that opens, and Read, Write, Seek, SetLength, GetLength, GetPosition, Flush
// and Close, throw a CFileException* on failure (catch it and call Delete).
// A write that the device cannot take whole throws with cause diskFull.
#pragma once

#include <string>

#include "afxobj.h"
#include "afxstr.h"
#include "atltime.h"
#include "win32/files.h"
#include "win32/types.h"

struct CFileStatus {
  CTime m_ctime;  // creation
  CTime m_mtime;  // last write
  CTime m_atime;  // last access
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;
  BYTE _m_padding = 0;
  TCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  // The value of m_hFile while no file is open.
  static const HANDLE hFileNull;

  CFile();
  // Wraps an open handle; the handle is not closed by the destructor.
  explicit CFile(HANDLE file);
  // Opens or throws the CFileException that Open would have filled.
  CFile(LPCTSTR fileName, UINT openFlags);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  ~CFile() override;

  // Flags: one of modeRead / modeWrite / modeReadWrite, one share mode,
  // modeCreate (+ modeNoTruncate), modeNoInherit and the os* hints. FALSE
  // with the error's cause, system code and full file name in `error` (may
  // be null). Fails with ERROR_INVALID_PARAMETER when a file is already open
  // or the flags are contradictory.
  virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

  // Bytes read; fewer than asked (0) only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // Moves by a signed 64-bit offset from begin, current or end; returns the
  // new position. Before the start: CFileException badSeek.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  // Cuts or extends the file; the position is then the new length.
  virtual void SetLength(ULONGLONG newLength);
  virtual ULONGLONG GetLength() const;
  virtual ULONGLONG GetPosition() const;
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  virtual CString GetFileName() const;   // "name.ext"
  virtual CString GetFileTitle() const;  // "name"
  virtual CString GetFilePath() const;   // full path as opened
  virtual void SetFilePath(LPCTSTR newName) { m_strFileName = newName; }

  virtual BOOL GetStatus(CFileStatus& status) const;
  // FALSE when the file or folder does not exist.
  static BOOL GetStatus(LPCTSTR fileName, CFileStatus& status);
  // Throw a CFileException with the system's reason on failure.
  static void Remove(LPCTSTR fileName);
  static void Rename(LPCTSTR oldName, LPCTSTR newName);

  operator HANDLE() const { return m_hFile; }

  HANDLE m_hFile;
  BOOL m_bCloseOnDelete = FALSE;
  CString m_strFileName;

 protected:
  [[noreturn]] void throwLastError() const;
};

// The CreateFile arguments that CFile::Open passes for a set of open flags;
// false when the flags are contradictory.
namespace vistrel::mfc {
struct CreateFileArgs {
  DWORD access = 0;
  DWORD share = 0;
  DWORD disposition = 0;
  DWORD flags = 0;
  BOOL inherit = FALSE;
};
bool createFileArgs(UINT openFlags, CreateFileArgs& args);
}  // namespace vistrel::mfc

// A CFile for text lines. Without typeBinary it is in text mode: "\n"
// written becomes "\r\n", and reading turns "\r\n" into "\n", so lines ending
// in either read the same.
class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)
 public:
  CStdioFile() = default;
  CStdioFile(LPCTSTR fileName, UINT openFlags);

  BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr) override;

  // One line without its line end; FALSE at the end of the file.
  virtual BOOL ReadString(CString& line);
  // At most maxChars - 1 bytes up to and including "\n", terminated; null at
  // the end of the file.
  virtual LPTSTR ReadString(LPTSTR buffer, UINT maxChars);
  virtual void WriteString(LPCTSTR text);

  UINT Read(void* buffer, UINT count) override;
  void Write(const void* buffer, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  void SetLength(ULONGLONG newLength) override;
  ULONGLONG GetPosition() const override;
  void Close() override;
  void Abort() override;

 private:
  // Next byte after text-mode conversion, or -1 at the end of the file.
  int nextByte();
  bool fill();
  void dropReadBuffer();

  bool m_bText = true;
  std::string m_buffer;  // raw bytes read ahead of the caller
  std::size_t m_pos = 0;
};

class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
 public:
  CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;
  ~CFileFind() override;

  // Starts a search (default "*.*" in the current folder). FALSE when nothing
  // matches. Call FindNextFile before reading the first match.
  virtual BOOL FindFile(LPCTSTR name = nullptr, DWORD unused = 0);
  // Moves to the next match; FALSE when that match is the last one (it can
  // still be read).
  virtual BOOL FindNextFile();
  void Close();

  ULONGLONG GetLength() const;
  virtual CString GetFileName() const;
  virtual CString GetFilePath() const;
  virtual CString GetFileTitle() const;
  // The folder searched, with its trailing backslash.
  virtual CString GetRoot() const;
  virtual BOOL GetLastWriteTime(FILETIME* time) const;
  virtual BOOL GetLastAccessTime(FILETIME* time) const;
  virtual BOOL GetCreationTime(FILETIME* time) const;
  BOOL GetLastWriteTime(CTime& time) const;

  // True when the current match has every attribute bit of `mask`.
  virtual BOOL MatchesMask(DWORD mask) const;
  virtual BOOL IsDots() const;
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

 private:
  HANDLE m_hFind;
  WIN32_FIND_DATAA m_found{};
  WIN32_FIND_DATAA m_next{};
  bool m_haveFound = false;
  bool m_haveNext = false;
  CString m_strRoot;
};
