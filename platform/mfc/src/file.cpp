// CFile, CStdioFile and CFileFind.
#include <cstring>

#include "afxfile.h"
#include "win32/kernel.h"

// Wraps Win32 file handles in CFile, adds line and text handling in CStdioFile, and lists
// directories with CFileFind. Open turns the open flags into CreateFileA arguments and reports
// failure by FALSE and an optional exception object, while reading, writing and seeking throw.
// CStdioFile reads ahead into m_buffer, with m_pos marking the caller's place, so the system's
// file pointer can be ahead of the caller by the unread bytes; Write, Seek and GetPosition allow
// for that. CFileFind also works one entry ahead, so FindNextFile must follow FindFile before an
// entry can be queried.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CFileFind, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

CString fullPath(LPCTSTR name) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(name, sizeof buf, buf, nullptr);
  // A result of at least the buffer size is the length needed, not a length written, so the name
  // is then returned as given.
  if (n == 0 || n >= sizeof buf) return CString(name);
  return CString(buf, static_cast<int>(n));
}

// The last name of a path (after the last backslash, slash or drive colon).
CString lastName(const CString& path) {
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i) {
    char c = path.GetString()[i];
    if (c == '\\' || c == '/' || c == ':') cut = i;
  }
  // Without a separator cut is still -1, and Mid(0) yields the whole path.
  return path.Mid(cut + 1);
}

CString withoutExtension(const CString& name) {
  int dot = name.ReverseFind('.');
  // The dot must not be the first character: ".profile" stays whole, while "a.tar.gz" becomes
  // "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

CTime fileTimeToCTime(const FILETIME& ft) {
  // An all-zero FILETIME means that no time was recorded, so it becomes a default CTime instead of
  // a date in 1601.
  if (ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0) return CTime();
  return CTime(ft);
}

BYTE statusAttributes(DWORD attributes) {
  // FILE_ATTRIBUTE_NORMAL stands for "no other bit"; the status keeps only
  // the classic bits.
  return static_cast<BYTE>(attributes & 0x3F);
}

}  // namespace

namespace vistrel::mfc {

// Returns false for an access or sharing combination that has no meaning; args may then be partly
// filled and must not be used.
bool createFileArgs(UINT openFlags, CreateFileArgs& args) {
  switch (openFlags & 3) {
    case CFile::modeRead: args.access = GENERIC_READ; break;
    case CFile::modeWrite: args.access = GENERIC_WRITE; break;
    case CFile::modeReadWrite: args.access = GENERIC_READ | GENERIC_WRITE; break;
    default: return false;
  }
  switch (openFlags & 0x70) {
    case CFile::shareCompat:
    case CFile::shareExclusive: args.share = 0; break;
    case CFile::shareDenyWrite: args.share = FILE_SHARE_READ; break;
    // Denying reads leaves others the right to write, so the share flag names the opposite
    // operation.
    case CFile::shareDenyRead: args.share = FILE_SHARE_WRITE; break;
    case CFile::shareDenyNone: args.share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return false;
  }
  // modeCreate alone empties an existing file, with modeNoTruncate it keeps the content, and
  // without modeCreate the file must already exist.
  if (openFlags & CFile::modeCreate)
    args.disposition = (openFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  else
    args.disposition = OPEN_EXISTING;
  args.flags = FILE_ATTRIBUTE_NORMAL;
  if (openFlags & CFile::osNoBuffer) args.flags |= FILE_FLAG_NO_BUFFERING;
  if (openFlags & CFile::osWriteThrough) args.flags |= FILE_FLAG_WRITE_THROUGH;
  if (openFlags & CFile::osRandomAccess) args.flags |= FILE_FLAG_RANDOM_ACCESS;
  if (openFlags & CFile::osSequentialScan) args.flags |= FILE_FLAG_SEQUENTIAL_SCAN;
  args.inherit = (openFlags & CFile::modeNoInherit) ? FALSE : TRUE;
  return true;
}

}  // namespace vistrel::mfc

// ---- CFile --------------------------------------------------------------------

CFile::CFile() : m_hFile(hFileNull) {}

CFile::CFile(HANDLE file) : m_hFile(file) {}

CFile::CFile(LPCTSTR fileName, UINT openFlags) : m_hFile(hFileNull) {
  // The exception is made in advance so that Open can fill it in. On failure the catcher owns it,
  // otherwise it is deleted here.
  CFileException* e = new CFileException();
  if (!Open(fileName, openFlags, e)) throw e;
  e->Delete();
}

CFile::~CFile() {
  // Abort is used rather than Close because Close can throw, which a destructor must not do.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

void CFile::throwLastError() const {
  CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  auto fail = [&](DWORD code, LPCTSTR name) {
    if (error) {
      error->m_lOsError = static_cast<LONG>(code);
      error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
      error->m_strFileName = name;
    }
    // Set last, so that a caller who passed no exception object can still find the code with
    // GetLastError.
    SetLastError(code);
    return FALSE;
  };
  vistrel::mfc::CreateFileArgs args;
  // An object that already holds a file is refused, so its handle cannot be overwritten and lost.
  if (m_hFile != hFileNull || !fileName || !vistrel::mfc::createFileArgs(openFlags, args)) {
    BOOL r = fail(ERROR_INVALID_PARAMETER, fileName);
    // Replaces the cause that fail derived from the error code.
    if (error) error->m_cause = CFileException::genericException;
    return r;
  }
  // Worked out before CreateFileA, so that its own system call cannot disturb the error code read
  // after a failure. The path is kept for messages and the name getters; the file is opened by the
  // name given.
  const CString path = fullPath(fileName);
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, args.inherit};
  HANDLE h = CreateFileA(fileName, args.access, args.share, &sa, args.disposition, args.flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(GetLastError(), path);
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  m_strFileName = path;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  // A zero count returns before the pointer is checked, so a null buffer is accepted with it.
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) throwLastError();
  // May be less than count near the end of the file, and 0 at the end.
  return read;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) throwLastError();
  // A write that succeeds but is short is reported as a full disk.
  if (written != count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // from goes to SetFilePointerEx unchanged, so begin, current and end have to match FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  if (from > end) AfxThrowInvalidArgException();
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, distance, &position, from)) throwLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength) {
  // SetEndOfFile cuts or extends at the file pointer, so the pointer is moved first and stays at
  // the new end.
  Seek(static_cast<LONGLONG>(newLength), begin);
  if (!SetEndOfFile(m_hFile)) throwLastError();
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) throwLastError();
  return static_cast<ULONGLONG>(size.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  // Moving by zero from the current place changes nothing and reports the position.
  if (!SetFilePointerEx(m_hFile, zero, &position, FILE_CURRENT)) throwLastError();
  return static_cast<ULONGLONG>(position.QuadPart);
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) throwLastError();
}

void CFile::Close() {
  bool failed = false;
  DWORD code = 0;
  if (m_hFile != hFileNull) {
    failed = !CloseHandle(m_hFile);
    // Read at once, before another system call can replace it; it is used only if closing failed.
    code = GetLastError();
  }
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  // The name is copied because the member is emptied before the throw. The object is therefore
  // back in its unopened state even when Close throws.
  const CString name = m_strFileName;
  m_strFileName.Empty();
  if (failed) CFileException::ThrowOsError(static_cast<LONG>(code), name);
}

void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CString CFile::GetFileName() const { return lastName(m_strFileName); }
CString CFile::GetFileTitle() const { return withoutExtension(lastName(m_strFileName)); }
CString CFile::GetFilePath() const { return m_strFileName; }

BOOL CFile::GetStatus(CFileStatus& status) const {
  status = CFileStatus();
  FILETIME created{}, accessed{}, written{};
  if (!GetFileTime(m_hFile, &created, &accessed, &written)) return FALSE;
  status.m_ctime = fileTimeToCTime(created);
  status.m_atime = fileTimeToCTime(accessed);
  status.m_mtime = fileTimeToCTime(written);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) return FALSE;
  status.m_size = static_cast<ULONGLONG>(size.QuadPart);
  if (!m_strFileName.IsEmpty()) {
    // Attributes are looked up by name, so an object without a name reports none.
    DWORD attributes = GetFileAttributesA(m_strFileName);
    if (attributes != INVALID_FILE_ATTRIBUTES) status.m_attribute = statusAttributes(attributes);
    std::strncpy(status.m_szFullName, m_strFileName, MAX_PATH - 1);
  }
  return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
  status = CFileStatus();
  // Wildcards are refused because FindFirstFileA would expand them and describe whichever file
  // matched first.
  if (!fileName || !*fileName || std::strpbrk(fileName, "*?")) return FALSE;
  const CString path = fullPath(fileName);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(path, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  std::strncpy(status.m_szFullName, path, MAX_PATH - 1);
  status.m_attribute = statusAttributes(data.dwFileAttributes);
  // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. The cast must precede
  // the shift, which would otherwise be done in 32 bits.
  status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.m_ctime = fileTimeToCTime(data.ftCreationTime);
  status.m_atime = fileTimeToCTime(data.ftLastAccessTime);
  status.m_mtime = fileTimeToCTime(data.ftLastWriteTime);
  return TRUE;
}

void CFile::Remove(LPCTSTR fileName) {
  if (!DeleteFileA(fileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
  if (!MoveFileA(oldName, newName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

// ---- CStdioFile -----------------------------------------------------------------

CStdioFile::CStdioFile(LPCTSTR fileName, UINT openFlags) {
  CFileException* e = new CFileException();
  if (!Open(fileName, openFlags, e)) throw e;
  e->Delete();
}

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  // Text mode is the default, and only typeBinary turns it off. Both type flags are removed before
  // the base class sees them.
  m_bText = (openFlags & typeBinary) == 0;
  dropReadBuffer();
  return CFile::Open(fileName, openFlags & ~static_cast<UINT>(typeText | typeBinary), error);
}

bool CStdioFile::fill() {
  // Drops the bytes already consumed, so the buffer does not grow with the file. Unread bytes move
  // to the front and m_pos follows them, but indexes taken before the call no longer hold.
  if (m_pos > 0) {
    m_buffer.erase(0, m_pos);
    m_pos = 0;
  }
  char chunk[4096];
  UINT n = CFile::Read(chunk, sizeof chunk);
  if (n == 0) return false;
  m_buffer.append(chunk, n);
  return true;
}

void CStdioFile::dropReadBuffer() {
  m_buffer.clear();
  m_pos = 0;
}

int CStdioFile::nextByte() {
  if (m_pos >= m_buffer.size() && !fill()) return -1;
  char c = m_buffer[m_pos];
  if (m_bText && c == '\r') {
    // The '\r' may be the last byte in the buffer, with its '\n' still in the file. After fill the
    // '\r' is still at m_pos, and at the end of the file it is returned as it is.
    if (m_pos + 1 >= m_buffer.size()) fill();
    if (m_pos + 1 < m_buffer.size() && m_buffer[m_pos + 1] == '\n') {
      m_pos += 2;
      return '\n';
    }
  }
  ++m_pos;
  // The unsigned cast keeps byte 0xFF at 255, apart from the -1 that means end of file.
  return static_cast<unsigned char>(c);
}

UINT CStdioFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  // Binary reads bypass the buffer only when it is used up; bytes left over from ReadString must
  // be delivered first.
  if (!m_bText && m_pos >= m_buffer.size()) return CFile::Read(buffer, count);
  char* out = static_cast<char*>(buffer);
  UINT n = 0;
  while (n < count) {
    int c = nextByte();
    if (c < 0) break;
    out[n++] = static_cast<char>(c);
  }
  return n;
}

// The line break is consumed but not stored. An empty line therefore returns TRUE with an empty
// string, and FALSE comes only when no byte is left.
BOOL CStdioFile::ReadString(CString& line) {
  std::string text;
  int c = nextByte();
  if (c < 0) {
    line.Empty();
    return FALSE;
  }
  while (c >= 0 && c != '\n') {
    text += static_cast<char>(c);
    c = nextByte();
  }
  line = CString(text.data(), static_cast<int>(text.size()));
  return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT maxChars) {
  if (!buffer || maxChars == 0) AfxThrowInvalidArgException();
  UINT n = 0;
  // One place is kept for the terminating zero. Unlike the CString form, this one stores the '\n';
  // a line that is too long continues with the next call.
  while (n + 1 < maxChars) {
    int c = nextByte();
    if (c < 0) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // With maxChars 1 there is room only for the terminator, so an empty result does not signal the
  // end of the file.
  return n == 0 && maxChars > 1 ? nullptr : buffer;
}

void CStdioFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  if (m_pos < m_buffer.size()) {
    // Writing after a read: continue at the caller's position.
    CFile::Seek(-static_cast<LONGLONG>(m_buffer.size() - m_pos), current);
  }
  dropReadBuffer();
  if (!m_bText) {
    CFile::Write(buffer, count);
    return;
  }
  const char* in = static_cast<const char*>(buffer);
  std::string out;
  out.reserve(count + count / 8);
  for (UINT i = 0; i < count; ++i) {
    // Each '\n' becomes "\r\n", so the three characters "a\nb" take four bytes in the file.
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::WriteString(LPCTSTR text) {
  if (!text) AfxThrowInvalidArgException();
  Write(text, static_cast<UINT>(std::strlen(text)));
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from) {
  // A relative move counts from the caller's place. With 4096 bytes read ahead and 100 consumed,
  // Seek(10, current) moves the file pointer by 10 - 3996 = -3986.
  if (from == current) offset -= static_cast<LONGLONG>(m_buffer.size() - m_pos);
  dropReadBuffer();
  return CFile::Seek(offset, from);
}

void CStdioFile::SetLength(ULONGLONG newLength) {
  dropReadBuffer();
  CFile::SetLength(newLength);
}

ULONGLONG CStdioFile::GetPosition() const {
  // The buffer holds raw file bytes, before "\r\n" is joined, so the unread count can be
  // subtracted directly in text mode too.
  return CFile::GetPosition() - static_cast<ULONGLONG>(m_buffer.size() - m_pos);
}

void CStdioFile::Close() {
  dropReadBuffer();
  CFile::Close();
}

void CStdioFile::Abort() {
  dropReadBuffer();
  CFile::Abort();
}

// ---- CFileFind --------------------------------------------------------------------

CFileFind::CFileFind() : m_hFind(INVALID_HANDLE_VALUE) {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
  m_hFind = INVALID_HANDLE_VALUE;
  m_haveFound = m_haveNext = false;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR name, DWORD) {
  // Ends an earlier search first, so one object can be used for several in turn.
  Close();
  const CString pattern = fullPath(name && *name ? name : "*.*");
  m_hFind = FindFirstFileA(pattern, &m_next);
  if (m_hFind == INVALID_HANDLE_VALUE) return FALSE;
  m_haveNext = true;
  int cut = -1;
  for (int i = 0; i < pattern.GetLength(); ++i) {
    char c = pattern.GetString()[i];
    if (c == '\\' || c == '/') cut = i;
  }
  // The root keeps its trailing separator, so GetFilePath can simply append the name:
  // "C:\logs\*.txt" gives "C:\logs\".
  m_strRoot = cut >= 0 ? pattern.Left(cut + 1) : CString();
  return TRUE;
}

// Makes the stored entry current and fetches the one after it. The result tells whether another
// follows, so the last entry is current although FALSE is returned: with two files the calls give
// TRUE, then FALSE. A loop must use the entry before testing that result.
BOOL CFileFind::FindNextFile() {
  if (!m_haveNext) return FALSE;
  m_found = m_next;
  m_haveFound = true;
  m_haveNext = FindNextFileA(m_hFind, &m_next) != FALSE;
  return m_haveNext;
}

ULONGLONG CFileFind::GetLength() const {
  if (!m_haveFound) return 0;
  return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

CString CFileFind::GetFileName() const { return m_haveFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_haveFound) return CString();
  return m_strRoot + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const { return withoutExtension(GetFileName()); }
CString CFileFind::GetRoot() const { return m_strRoot; }

// The FILETIME forms hand over the raw value and leave the caller's variable alone when they
// return FALSE.
BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_haveFound || !time) return FALSE;
  *time = m_found.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!m_haveFound || !time) return FALSE;
  *time = m_found.ftLastAccessTime;
  return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* time) const {
  if (!m_haveFound || !time) return FALSE;
  *time = m_found.ftCreationTime;
  return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  if (!m_haveFound) return FALSE;
  time = fileTimeToCTime(m_found.ftLastWriteTime);
  return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
  // All bits of the mask must be set, not just one, and an empty mask matches nothing.
  return m_haveFound && (m_found.dwFileAttributes & mask) == mask && mask != 0;
}

BOOL CFileFind::IsDots() const {
  // The attribute is checked along with the names, so only the directory entries "." and ".."
  // qualify.
  return IsDirectory() && (std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0);
}
