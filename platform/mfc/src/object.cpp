// CObject, run-time classes, the dump context and the exception classes.
#include <cstring>

#include "afxobj.h"
#include "win32/kernel.h"

// Gives the class hierarchy its root, its run-time type tests and its exception objects with their
// message text. Class records form a chain through their base pointers that ends at the CObject
// record, and type tests walk that chain. Failures are thrown as pointers to heap objects; a
// Windows error code is first turned into a cause. A handler then asks the exception for its text:
// the cause picks a template, the file or archive name goes into it, and the result is cut to fit
// the caller's buffer.
const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                             nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
// The name comes from GetRuntimeClass, so a derived class that overrides it is dumped under its
// own name without a Dump of its own.
void CObject::Dump(CDumpContext& dc) const {
  dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

// A class record without a creation function yields null, so callers must test the result.
CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Records are compared by address, not by name. The walk starts at this record itself, so a class
// counts as derived from itself; a null base matches nothing and gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CDumpContext afxDump;

// Null text is skipped but the stream is still returned, so a chain of outputs carries on.
CDumpContext& CDumpContext::operator<<(const char* text) {
  if (text) OutputDebugStringA(text);
  return *this;
}

// I64 is the Windows runtime's length prefix for a 64-bit integer.
CDumpContext& CDumpContext::operator<<(long long value) {
  return *this << vistrel::mfc::format("%I64d", value).c_str();
}

CDumpContext& CDumpContext::operator<<(const void* p) { return *this << vistrel::mfc::format("%p", p).c_str(); }

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

void CException::Delete() {
  // The flag must be clear for an exception that is not on the heap. When it is set, the object is
  // gone after this call and the pointer must not be used again.
  if (m_bAutoDelete) delete this;
}

// The base class has no text. It still clears the outputs, so a caller that ignores FALSE reads an
// empty string.
BOOL CException::GetErrorMessage(LPTSTR error, UINT maxChars, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error && maxChars) *error = '\0';
  return FALSE;
}

// Returns TRUE even when the text had to be shortened; FALSE means only that there was no buffer
// to write to.
BOOL CException::copyMessage(const CString& text, LPTSTR error, UINT maxChars) {
  // A size of zero must leave here, because the unsigned maxChars - 1 below would wrap to a huge
  // value.
  if (!error || maxChars == 0) return FALSE;
  std::size_t n = static_cast<std::size_t>(text.GetLength());
  if (n > maxChars - 1) {
    // Backs up while the first byte left out is a UTF-8 continuation byte, so no character is cut
    // in half. With maxChars 4 and "ab" followed by a three-byte character, n starts at 3, steps
    // back to 2, and "ab" is copied.
    n = maxChars - 1;
    while (n > 0 && (static_cast<unsigned char>(text.GetString()[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(error, text.GetString(), n);
  error[n] = '\0';
  return TRUE;
}

// The derived class supplies only messageText; clearing the help context and copying are shared
// here.
BOOL CSimpleException::GetErrorMessage(LPTSTR error, UINT maxChars, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return copyMessage(messageText(), error, maxChars);
}

const char* CMemoryException::messageText() const { return "Out of memory."; }
const char* CInvalidArgException::messageText() const { return "Invalid argument."; }
const char* CNotSupportedException::messageText() const { return "Unsupported operation was attempted."; }

namespace {

// %1 marks the place of the file name, which insertName fills in. The text for none has no mark
// and passes through unchanged.
const char* fileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return "No error occurred.";
    case CFileException::fileNotFound: return "%1 was not found.";
    case CFileException::badPath: return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles: return "%1 could not be opened because there are too many open files.";
    case CFileException::accessDenied: return "Access to %1 was denied.";
    case CFileException::invalidFile: return "An invalid file handle was associated with %1.";
    case CFileException::removeCurrentDir: return "%1 could not be removed because it is the current directory.";
    case CFileException::directoryFull: return "%1 could not be created because the directory is full.";
    case CFileException::badSeek: return "Seek failed on %1.";
    case CFileException::hardIO: return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation: return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull: return "Disk full while accessing %1.";
    case CFileException::endOfFile: return "An attempt was made to access %1 past its end.";
    default: return "An unexpected file error occurred while accessing %1.";
  }
}

const char* archiveCauseText(int cause) {
  switch (cause) {
    case CArchiveException::none: return "No error occurred.";
    case CArchiveException::readOnly: return "Tried to write to %1, which was opened for loading.";
    case CArchiveException::endOfFile: return "Reached the end of %1 unexpectedly.";
    case CArchiveException::writeOnly: return "Tried to read from %1, which was opened for storing.";
    case CArchiveException::badIndex: return "%1 has an invalid format.";
    case CArchiveException::badClass: return "%1 contains an unexpected object.";
    case CArchiveException::badSchema: return "%1 contains an incorrect schema.";
    case CArchiveException::bufferFull: return "The archive buffer of %1 is full.";
    default: return "An unexpected error occurred while accessing %1.";
  }
}

// An empty name becomes "an unnamed file". Replace does not rescan what it inserts, so a name that
// itself contains %1 is left as it is.
CString insertName(const char* text, const CString& name) {
  CString s(text);
  s.Replace("%1", name.IsEmpty() ? "an unnamed file" : name.GetString());
  return s;
}

}  // namespace

// The text depends on the cause and the name alone; the system error code does not appear in it.
BOOL CFileException::GetErrorMessage(LPTSTR error, UINT maxChars, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return copyMessage(insertName(fileCauseText(m_cause), m_strFileName), error, maxChars);
}

BOOL CArchiveException::GetErrorMessage(LPTSTR error, UINT maxChars, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  return copyMessage(insertName(archiveCauseText(m_cause), m_strFileName), error, maxChars);
}

// Many system codes share one cause, so the mapping cannot be reversed: ERROR_FILE_EXISTS and
// ERROR_WRITE_PROTECT both become accessDenied. Codes not listed become genericException, which
// gets the default text.
int CFileException::OsErrorToException(LONG osError) {
  switch (static_cast<DWORD>(osError)) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_CANTOPEN:
    case ERROR_CANTWRITE: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_CANTREAD:
    case ERROR_DEVICE_NOT_CONNECTED: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

// Hands on the original code beside the derived cause, so the detail lost in the mapping is not
// lost to the handler. It throws even for NO_ERROR, then with the cause none.
void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

// These functions throw pointers, so handlers must catch by pointer and release the object through
// Delete.
void AfxThrowMemoryException() { throw new CMemoryException(); }
void AfxThrowInvalidArgException() { throw new CInvalidArgException(); }
void AfxThrowNotSupportedException() { throw new CNotSupportedException(); }
// Takes a cause that is already chosen; osError is passed along without being mapped.
void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCTSTR archiveName) { throw new CArchiveException(cause, archiveName); }
