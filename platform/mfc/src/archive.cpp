// CArchive: buffered little-endian values and length-prefixed strings.
#include <algorithm>
#include <cstring>

#include "afxarch.h"
#include "le_fields.h"

// Stores and loads numbers and strings through a CFile in a fixed little-endian layout, with one
// buffer between the caller and the file. An archive works in one direction, and mustStore and
// mustLoad throw when it is used the other way or after it is closed. While storing, m_cur counts
// the bytes waiting in m_buf; while loading, the bytes from m_cur up to m_max are still unread.
// Operators end in storeBytes or loadBytes, and Close, or the destructor, settles what the buffer
// still holds.
static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(LONG) == 4 && sizeof(DWORD) == 4);
static_assert(sizeof(LONGLONG) == 8 && sizeof(ULONGLONG) == 8 && sizeof(float) == 4 && sizeof(double) == 8);

namespace {

// Strings are read in pieces of this size, so a corrupt length never
// allocates more than the data that is actually there.
constexpr UINT kStringChunk = 65536;

}  // namespace

// A null file throws, and a buffer size below 128 is raised to 128. The path is kept because the
// exceptions report it even after m_pFile has been cleared.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode), m_buf(static_cast<std::size_t>(std::max(bufferSize, 128))) {
  if (!file) AfxThrowInvalidArgException();
  m_strFileName = file->GetFilePath();
}

// No CException may leave the destructor, so a failed Close is swallowed here. Call Close
// explicitly to learn about write errors. With bNoFlushOnDelete, pending bytes are dropped.
CArchive::~CArchive() {
  if (!m_pFile) return;
  if (m_nMode & bNoFlushOnDelete) {
    Abort();
    return;
  }
  try {
    Close();
  } catch (CException* e) {
    e->Delete();
    m_pFile = nullptr;
  }
}

void CArchive::mustStore() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}

void CArchive::mustLoad() const {
  if (!m_pFile) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
}

void CArchive::flushStore() {
  if (m_cur > 0) {
    // The buffer counts as written even when the file refuses it, so a
    // retry does not write the same bytes twice.
    const std::size_t n = m_cur;
    m_cur = 0;
    m_pFile->Write(m_buf.data(), static_cast<UINT>(n));
  }
}

void CArchive::storeBytes(const BYTE* bytes, UINT count) {
  while (count > 0) {
    if (m_cur == m_buf.size()) flushStore();
    // A large block skips the buffer, but only once the buffer is empty, which keeps the bytes in
    // order. With a 128-byte buffer holding 100, storing 300 copies 28, flushes, then writes the
    // other 272 directly.
    if (m_cur == 0 && count >= m_buf.size()) {
      m_pFile->Write(bytes, count);
      return;
    }
    const std::size_t n = std::min<std::size_t>(count, m_buf.size() - m_cur);
    std::memcpy(m_buf.data() + m_cur, bytes, n);
    m_cur += n;
    bytes += n;
    count -= static_cast<UINT>(n);
  }
}

// Uses up buffered bytes first, then reads a large remainder straight into the caller's memory or
// refills the buffer for a small one. The result may be less than count, and loadBytes is the
// variant that turns a short read into an exception.
UINT CArchive::Read(void* buffer, UINT count) {
  mustLoad();
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    if (m_cur < m_max) {
      const std::size_t n = std::min<std::size_t>(count - done, m_max - m_cur);
      std::memcpy(out + done, m_buf.data() + m_cur, n);
      m_cur += n;
      done += static_cast<UINT>(n);
      continue;
    }
    if (count - done >= m_buf.size()) {
      const UINT n = m_pFile->Read(out + done, count - done);
      done += n;
      break;
    }
    m_cur = 0;
    m_max = m_pFile->Read(m_buf.data(), static_cast<UINT>(m_buf.size()));
    if (m_max == 0) break;
  }
  return done;
}

void CArchive::loadBytes(BYTE* bytes, UINT count) {
  if (Read(bytes, count) != count) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::Write(const void* buffer, UINT count) {
  mustStore();
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  storeBytes(static_cast<const BYTE*>(buffer), count);
}

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    flushStore();
    return;
  }
  // Loading reads ahead, so the file is moved back to where the caller really stopped. With 4096
  // bytes buffered and 100 used, it seeks by -3996. A file that cannot seek is tolerated, but the
  // unread bytes are gone from the buffer either way.
  if (m_cur < m_max) {
    const LONGLONG unread = static_cast<LONGLONG>(m_max - m_cur);
    m_cur = m_max = 0;
    try {
      m_pFile->Seek(-unread, CFile::current);
    } catch (CException* e) {
      e->Delete();
    }
  }
}

// Detaches from the file without closing it. m_pFile is cleared even when Flush throws, so the
// destructor does not try again.
void CArchive::Close() {
  if (!m_pFile) return;
  try {
    Flush();
  } catch (...) {
    m_pFile = nullptr;
    throw;
  }
  m_pFile = nullptr;
}

// Drops the buffer without writing it or moving the file back.
void CArchive::Abort() {
  m_cur = m_max = 0;
  m_pFile = nullptr;
}

// ---- values -------------------------------------------------------------------

CArchive& CArchive::operator<<(BYTE v) {
  mustStore();
  storeBytes(&v, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD v) {
  mustStore();
  BYTE b[2];
  le_put(b, v);
  storeBytes(b, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD v) {
  mustStore();
  BYTE b[4];
  le_put(b, v);
  storeBytes(b, 4);
  return *this;
}

CArchive& CArchive::operator<<(ULONGLONG v) {
  mustStore();
  BYTE b[8];
  le_put(b, v);
  storeBytes(b, 8);
  return *this;
}

CArchive& CArchive::operator<<(float v) {
  DWORD bits;
  // Copies the bit pattern, so the value takes the same little-endian path as a DWORD.
  std::memcpy(&bits, &v, 4);
  return *this << bits;
}

CArchive& CArchive::operator<<(double v) {
  ULONGLONG bits;
  std::memcpy(&bits, &v, 8);
  return *this << bits;
}

CArchive& CArchive::operator>>(BYTE& v) {
  mustLoad();
  loadBytes(&v, 1);
  return *this;
}

CArchive& CArchive::operator>>(char& v) {
  BYTE b;
  *this >> b;
  v = static_cast<char>(b);
  return *this;
}

CArchive& CArchive::operator>>(WORD& v) {
  mustLoad();
  BYTE b[2];
  loadBytes(b, 2);
  v = le_get<WORD>(b);
  return *this;
}

CArchive& CArchive::operator>>(short& v) {
  WORD w;
  *this >> w;
  v = static_cast<short>(w);
  return *this;
}

CArchive& CArchive::operator>>(DWORD& v) {
  mustLoad();
  BYTE b[4];
  loadBytes(b, 4);
  v = le_get<DWORD>(b);
  return *this;
}

CArchive& CArchive::operator>>(LONG& v) {
  DWORD d;
  *this >> d;
  v = static_cast<LONG>(d);
  return *this;
}

CArchive& CArchive::operator>>(ULONGLONG& v) {
  mustLoad();
  BYTE b[8];
  loadBytes(b, 8);
  v = le_get<ULONGLONG>(b);
  return *this;
}

CArchive& CArchive::operator>>(LONGLONG& v) {
  ULONGLONG u;
  *this >> u;
  v = static_cast<LONGLONG>(u);
  return *this;
}

CArchive& CArchive::operator>>(float& v) {
  DWORD bits;
  *this >> bits;
  std::memcpy(&v, &bits, 4);
  return *this;
}

CArchive& CArchive::operator>>(double& v) {
  ULONGLONG bits;
  *this >> bits;
  std::memcpy(&v, &bits, 8);
  return *this;
}

// ---- strings ------------------------------------------------------------------

CArchive& CArchive::operator<<(const CString& s) {
  mustStore();
  const ULONGLONG n = static_cast<ULONGLONG>(s.GetLength());
  // Short lengths take one byte, longer ones follow an escape: 5 is 05, 300 is FF 2C 01. 65534
  // already needs the DWORD form, FF FF FF FE FF 00 00, because loadLength reads the word FFFE as
  // the wide marker.
  if (n < 0xFF) {
    *this << static_cast<BYTE>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(n);
  }
  storeBytes(reinterpret_cast<const BYTE*>(s.GetString()), static_cast<UINT>(n));
  return *this;
}

// The bytes FF FE FF 03 mean a wide string of 3 units: the marker sets wide and the real length is
// read by a second call. That call passes false, so a repeated marker cannot recurse further.
ULONGLONG CArchive::loadLength(bool allowWideMarker, bool& wide) {
  BYTE b;
  *this >> b;
  if (b < 0xFF) return b;
  WORD w;
  *this >> w;
  if (w == 0xFFFE && allowWideMarker) {
    wide = true;
    return loadLength(false, wide);
  }
  if (w < 0xFFFF) return w;
  DWORD d;
  *this >> d;
  return d;
}

CArchive& CArchive::operator>>(CString& s) {
  mustLoad();
  bool wide = false;
  const ULONGLONG length = loadLength(true, wide);
  // Computed in 64 bits, so doubling the largest 32-bit length cannot wrap around before the limit
  // is checked.
  const ULONGLONG bytes = wide ? length * 2 : length;
  // A CString holds at most 2^31 - 1 bytes.
  if (bytes > 0x7FFFFFFFu) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  std::string data;
  ULONGLONG left = bytes;
  while (left > 0) {
    // A length of 70000 is read as 65536 and then 4464 bytes. loadBytes throws at the end of the
    // data, and s keeps its old value because it is assigned last.
    const UINT piece = static_cast<UINT>(std::min<ULONGLONG>(left, kStringChunk));
    const std::size_t at = data.size();
    data.resize(at + piece);
    loadBytes(reinterpret_cast<BYTE*>(data.data() + at), piece);
    left -= piece;
  }
  if (wide) {
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
      units[i] = static_cast<char16_t>(le_get<WORD>(reinterpret_cast<const BYTE*>(data.data()) + 2 * i));
    const std::string text = vistrel::mfc::utf16ToUtf8(units.data(), units.size());
    // Checked again because UTF-8 can need three bytes for a unit that took two.
    if (text.size() > 0x7FFFFFFFu) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    s = CString(text.data(), static_cast<int>(text.size()));
  } else {
    s = CString(data.data(), static_cast<int>(data.size()));
  }
  return *this;
}
