// Buffered RIFF writing over the Windows file functions (so names go through
// the drive map). Chunk headers are written field by field, little-endian.
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "le_fields.h"
#include "mmsystem.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace {

// The object behind an HMMIO.
struct MmioFile {
  // A non-empty buffer is one contiguous run that starts at bufferStart and ends at position.
  // write and seek both keep this true, so flush can put the whole run out with a single
  // positioned write.
  HANDLE file = INVALID_HANDLE_VALUE;
  std::vector<char> buffer;  // bytes not yet written, starting at bufferStart
  std::size_t capacity = 8192;
  DWORD bufferStart = 0;
  DWORD position = 0;  // logical position of the next byte
  // Sticky: nothing clears it, so mmioClose can report a write that failed much earlier.
  bool failed = false; // a write to the file failed

  bool writeOut(DWORD at, const char* data, DWORD size) {
    if (size == 0) return true;
    if (SetFilePointer(file, static_cast<LONG>(at), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
      failed = true;
      return false;
    }
    DWORD written = 0;
    // A short write counts as a failure too, even when WriteFile itself reports success.
    if (!WriteFile(file, data, size, &written, nullptr) || written != size) {
      failed = true;
      return false;
    }
    return true;
  }
  // The buffer is emptied even when the write fails, so those bytes are not tried again; the loss
  // stays recorded in failed.
  bool flush() {
    bool ok = writeOut(bufferStart, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.clear();
    bufferStart = position;
    return ok;
  }
  bool write(const char* data, DWORD size) {
    if (buffer.empty()) bufferStart = position;
    if (bufferStart + buffer.size() != position && !flush()) return false;
    // With capacity 8192 and 8190 bytes held, a 4-byte write first flushes the 8190 and then
    // buffers the 4. A block of at least the full capacity bypasses the buffer, after the flush
    // has put the earlier bytes out. With capacity 0 every non-empty write takes that direct path.
    if (buffer.size() + size > capacity) {
      if (!flush()) return false;
      if (size >= capacity) {
        if (!writeOut(position, data, size)) return false;
        position += size;
        bufferStart = position;
        return true;
      }
    }
    buffer.insert(buffer.end(), data, data + size);
    position += size;
    return true;
  }
  bool writeDword(DWORD v) {
    char b[4];
    le_put32(b, v);
    return write(b, 4);
  }
  // Moves the position; the buffer is flushed first when the move leaves it.
  bool seek(DWORD to) {
    // Bytes still held belong at the old position, so they must go out before position changes.
    if (!buffer.empty() && !flush()) return false;
    position = to;
    bufferStart = to;
    return true;
  }
};

// Guards the set of open handles only, not the contents of an MmioFile, so calls on one handle
// must not overlap its close.
std::mutex g_mutex;
std::set<MmioFile*>& openFiles() {
  static std::set<MmioFile*> files;
  return files;
}
// The open file behind a handle, or null.
MmioFile* lookup(HMMIO h) {
  // The handle is compared by address and not dereferenced until it is found in the set, so a
  // closed or foreign value gives null.
  auto* f = reinterpret_cast<MmioFile*>(h);
  std::lock_guard<std::mutex> lock(g_mutex);
  return f != nullptr && openFiles().count(f) != 0 ? f : nullptr;
}

UINT openError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return MMIOERR_FILENOTFOUND;
    case ERROR_PATH_NOT_FOUND: return MMIOERR_PATHNOTFOUND;
    case ERROR_ACCESS_DENIED: return MMIOERR_ACCESSDENIED;
    case ERROR_SHARING_VIOLATION: return MMIOERR_SHARINGVIOLATION;
    default: return MMIOERR_CANNOTOPEN;
  }
}

}  // namespace

HMMIO mmioOpen(LPCSTR name, LPMMIOINFO info, DWORD flags) {
  auto fail = [info](UINT error) -> HMMIO {
    if (info) info->wErrorRet = error;
    return nullptr;
  };
  DWORD access = flags & 0x3;
  if (name == nullptr || (access != MMIO_WRITE && access != MMIO_READWRITE)) return fail(MMIOERR_CANNOTOPEN);
  DWORD desired = access == MMIO_WRITE ? GENERIC_WRITE : (GENERIC_READ | GENERIC_WRITE);
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // MMIO_DENYNONE and no share flag at all both keep full sharing; the other modes remove what
  // they deny.
  switch (flags & 0x70) {
    case MMIO_EXCLUSIVE: share = 0; break;
    case MMIO_DENYWRITE: share = FILE_SHARE_READ; break;
    case MMIO_DENYREAD: share = FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD disposition = (flags & MMIO_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileA(name, desired, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(openError(GetLastError()));
  auto* h = new MmioFile;
  h->file = file;
  if ((flags & MMIO_ALLOCBUF) && info && info->cchBuffer > 0) h->capacity = static_cast<std::size_t>(info->cchBuffer);
  if (!(flags & MMIO_ALLOCBUF)) h->capacity = 0;  // unbuffered: every write goes straight out
  h->buffer.reserve(h->capacity);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    openFiles().insert(h);
  }
  if (info) {
    info->wErrorRet = 0;
    info->hmmio = reinterpret_cast<HMMIO>(h);
  }
  return reinterpret_cast<HMMIO>(h);
}

LONG mmioWrite(HMMIO handle, const char* data, LONG size) {
  MmioFile* mmio = lookup(handle);
  // The sign is checked before the cast to DWORD, which would turn -1 into a huge length. Null
  // data is accepted with size 0.
  if (!mmio || size < 0 || (data == nullptr && size > 0)) return -1;
  return mmio->write(data, static_cast<DWORD>(size)) ? size : -1;
}

MMRESULT mmioCreateChunk(HMMIO handle, LPMMCKINFO chunk, UINT flags) {
  MmioFile* mmio = lookup(handle);
  if (!mmio || chunk == nullptr) return MMSYSERR_INVALPARAM;
  if ((flags & MMIO_CREATERIFF) && (flags & MMIO_CREATELIST)) return MMSYSERR_INVALFLAG;
  if (flags & MMIO_CREATERIFF) chunk->ckid = FOURCC_RIFF;
  if (flags & MMIO_CREATELIST) chunk->ckid = FOURCC_LIST;
  bool typed = (flags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
  // cksize goes out as the caller gave it; when it proves right, mmioAscend need not rewrite it.
  if (!mmio->writeDword(chunk->ckid) || !mmio->writeDword(chunk->cksize)) return MMIOERR_CANNOTWRITE;
  // Taken after the 8 header bytes but before fccType, so the type counts towards the chunk's
  // size. A RIFF chunk created at 0 gets data offset 8 and leaves the position at 12.
  chunk->dwDataOffset = mmio->position;
  if (typed && !mmio->writeDword(chunk->fccType)) return MMIOERR_CANNOTWRITE;
  chunk->dwFlags = MMIO_DIRTY;
  return MMSYSERR_NOERROR;
}

MMRESULT mmioAscend(HMMIO handle, LPMMCKINFO chunk, UINT flags) {
  MmioFile* mmio = lookup(handle);
  if (!mmio || chunk == nullptr || chunk->dwDataOffset < 8) return MMSYSERR_INVALPARAM;
  if (chunk->dwFlags & MMIO_DIRTY) {
    if (mmio->position < chunk->dwDataOffset) return MMIOERR_CANNOTSEEK;
    // With data offset 44 and 5 bytes written, position is 49: size 5 goes to offset 40, the
    // position returns to 49 and one pad byte moves it to 50. The pad is not in this chunk's size
    // but is in that of an enclosing chunk, so inner chunks must be ascended before outer ones.
    DWORD size = mmio->position - chunk->dwDataOffset;
    DWORD end = mmio->position;
    if (size != chunk->cksize) {
      if (!mmio->seek(chunk->dwDataOffset - 4) || !mmio->writeDword(size)) return MMIOERR_CANNOTWRITE;
      chunk->cksize = size;
    }
    if (!mmio->seek(end)) return MMIOERR_CANNOTWRITE;
    if (size & 1) {
      char pad = 0;
      if (!mmio->write(&pad, 1)) return MMIOERR_CANNOTWRITE;
    }
    chunk->dwFlags &= ~MMIO_DIRTY;
    return MMSYSERR_NOERROR;
  }
  // A chunk without MMIO_DIRTY is only skipped, using its recorded size rounded up to even.
  DWORD end = chunk->dwDataOffset + chunk->cksize + (chunk->cksize & 1);
  return mmio->seek(end) ? MMSYSERR_NOERROR : MMIOERR_CANNOTSEEK;
}

MMRESULT mmioClose(HMMIO handle, UINT flags) {
  auto* mmio = reinterpret_cast<MmioFile*>(handle);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Erasing under the lock lets just one caller go on to delete the object; a second close gets
    // MMSYSERR_INVALHANDLE.
    if (mmio == nullptr || openFiles().erase(mmio) == 0) return MMSYSERR_INVALHANDLE;
  }
  bool ok = mmio->flush() && !mmio->failed;
  // CloseHandle stands first so that it runs even when the flush failed.
  ok = CloseHandle(mmio->file) && ok;
  delete mmio;
  return ok ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}
