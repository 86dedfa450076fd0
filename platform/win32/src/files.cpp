// Files, volumes, physical drives and serial ports behind handles: opening
// with Windows' dispositions and share modes, transfers, file pointer, size,
// times and device control.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "files_object.h"
#include "paths_internal.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/kernel.h"

namespace vistrel::win32 {
namespace {

using detail::errorFromErrno;

// Data access of a desired-access mask, as the share check sees it.
constexpr unsigned kRead = 1, kWrite = 2, kDelete = 4;

unsigned dataAccess(DWORD access) {
  unsigned a = 0;
  if (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA | GENERIC_EXECUTE)) a |= kRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) a |= kWrite;
  if (access & (DELETE | GENERIC_ALL)) a |= kDelete;
  return a;
}

// ---- share modes -----------------------------------------------------------
//
// In this process: a table of the claims of every open handle, keyed by the
// file's device and inode. Between processes: each handle holds shared
// open-file-description locks on single bytes far beyond any real data, one
// byte for each kind of access it has and one for each kind it refuses to
// share; an opener looks for locks of other openers on the bytes it would
// conflict with. The check and the claim are not atomic across processes,
// hence best effort.

constexpr off_t kSlotBase = 0x7FFFFFFF00000000LL;
constexpr off_t kAccessSlot[3] = {kSlotBase + 0, kSlotBase + 1, kSlotBase + 2};  // read, write, delete
constexpr off_t kDenySlot[3] = {kSlotBase + 3, kSlotBase + 4, kSlotBase + 5};    // not shared: read, write, delete
constexpr DWORD kShareBit[3] = {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE};

struct Claim {
  std::uint64_t id;
  unsigned access;
  DWORD share;
};

struct ShareTable {
  std::mutex lock;
  std::map<std::pair<dev_t, ino_t>, std::vector<Claim>> files;
  std::map<std::uint64_t, std::pair<dev_t, ino_t>> byId;
  std::uint64_t next = 1;
};

ShareTable& shares() {
  static auto* t = new ShareTable;
  return *t;
}

bool conflicts(unsigned access, DWORD share, const Claim& other) {
  for (int k = 0; k < 3; ++k) {
    if ((access & (1u << k)) && !(other.share & kShareBit[k])) return true;
    if ((other.access & (1u << k)) && !(share & kShareBit[k])) return true;
  }
  return false;
}

// Whether another open file description holds a lock on `slot`.
bool othersHold(int fd, off_t slot) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = slot;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // no lock support: this process only
  return fl.l_type != F_UNLCK;
}

void lockSlot(int fd, off_t slot, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = slot;
  fl.l_len = 1;
  ::fcntl(fd, F_OFD_SETLK, &fl);  // best effort (a write-only descriptor cannot take read locks)
}

bool sharedKind(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode); }

// ---- serial opener ---------------------------------------------------------

struct SerialOpenerSlot {
  std::mutex lock;
  SerialOpener opener;
};

SerialOpenerSlot& serialOpener() {
  static auto* s = new SerialOpenerSlot;
  return *s;
}

// ---- geometry --------------------------------------------------------------

// A geometry whose product is exactly `bytes`.
DISK_GEOMETRY geometryFor(ULONGLONG bytes, bool removable) {
  DISK_GEOMETRY g{};
  g.MediaType = removable ? RemovableMedia : FixedMedia;
  ULONGLONG units = bytes;
  g.BytesPerSector = 1;
  if (bytes % 512 == 0) {
    g.BytesPerSector = 512;
    units = bytes / 512;
  }
  g.SectorsPerTrack = 1;
  for (DWORD spt : {63u, 32u, 16u, 8u, 4u, 2u}) {
    if (units % spt == 0) {
      g.SectorsPerTrack = spt;
      units /= spt;
      break;
    }
  }
  g.TracksPerCylinder = 1;
  for (DWORD tpc : {255u, 128u, 64u, 32u, 16u, 8u, 4u, 2u}) {
    if (units % tpc == 0) {
      g.TracksPerCylinder = tpc;
      units /= tpc;
      break;
    }
  }
  g.Cylinders.QuadPart = static_cast<LONGLONG>(units);
  return g;
}

bool hostSize(int fd, const std::string& path, ULONGLONG& bytes) {
  struct stat st {};
  int rc = fd >= 0 ? ::fstat(fd, &st) : ::stat(path.c_str(), &st);
  if (rc != 0) {
    SetLastError(errorFromErrno(errno));
    return false;
  }
  if (S_ISBLK(st.st_mode)) {
    int bfd = fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t n = 0;
    int ok = bfd >= 0 ? ::ioctl(bfd, BLKGETSIZE64, &n) : -1;
    int err = errno;
    if (fd < 0 && bfd >= 0) ::close(bfd);
    if (ok != 0) {
      SetLastError(errorFromErrno(err));
      return false;
    }
    bytes = n;
    return true;
  }
  bytes = static_cast<ULONGLONG>(st.st_size);
  return true;
}

std::shared_ptr<FileObject> fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

// Opens `host` for the access asked; write-only requests try read/write first
// so the descriptor can hold share locks.
int openHost(const std::string& host, DWORD access, int extra) {
  const unsigned a = dataAccess(access);
  int mode = (a & kWrite) ? ((a & kRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
  int fd = -1;
  if (mode == O_WRONLY) {
    fd = ::open(host.c_str(), O_RDWR | extra | O_CLOEXEC, detail::newFileMode(host));
    if (fd >= 0 || errno != EACCES) return fd;
  }
  fd = ::open(host.c_str(), mode | extra | O_CLOEXEC, detail::newFileMode(host));
  if (fd < 0 && errno == EACCES && a == 0) fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
  return fd;
}

std::shared_ptr<FileObject> openDevice(const detail::DeviceName& dev, DWORD access, DWORD share, DWORD disposition,
                                       DWORD flags) {
  if (disposition != OPEN_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  const int sync = (flags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;
  if (dev.kind == detail::DeviceName::serialPort) {
    std::string device;
    if (!serialDevice(dev.number, device)) {
      OutputDebugStringA(("serial: COM" + std::to_string(dev.number) + " is mapped to no device\n").c_str());
      return fail(ERROR_FILE_NOT_FOUND);
    }
    SerialOpener opener;
    {
      auto& slot = serialOpener();
      std::lock_guard<std::mutex> g(slot.lock);
      opener = slot.opener;
    }
    auto object = opener ? opener(dev.number, device, access, flags) : openPlainSerial(dev.number, device, access, flags);
    if (!object) {
      // Kept for the debug output: the caller only sees a failed open.
      const DWORD error = GetLastError();
      OutputDebugStringA(("serial: COM" + std::to_string(dev.number) + " (" + device + ") cannot be opened (error " +
                          std::to_string(error) + ")\n")
                             .c_str());
      SetLastError(error);
      return nullptr;
    }
    if (!object->claimExclusive()) {
      OutputDebugStringA(("serial: COM" + std::to_string(dev.number) + " (" + device + ") is held by another handle\n").c_str());
      return fail(ERROR_ACCESS_DENIED);
    }
    return object;
  }

  std::string target;
  FileObject::DeviceIdentity identity;
  identity.known = true;
  if (dev.kind == detail::DeviceName::physicalDrive) {
    if (!physicalDrive(dev.number, target)) return fail(ERROR_FILE_NOT_FOUND);
    identity.type = FILE_DEVICE_DISK;
    identity.number = static_cast<DWORD>(dev.number);
    identity.partition = 0;
    identity.geometry = true;
  } else {
    DriveInfo info;
    if (!driveInfo(dev.letter, info)) return fail(ERROR_FILE_NOT_FOUND);
    target = info.target;
    identity.removable = info.type == DRIVE_REMOVABLE;
    if (info.type == DRIVE_FIXED || info.type == DRIVE_REMOVABLE) {
      identity.type = FILE_DEVICE_DISK;
      identity.partition = 1;
    } else if (info.type == DRIVE_CDROM) {
      identity.type = FILE_DEVICE_CD_ROM;
      identity.partition = 0xFFFFFFFFu;
    } else {
      identity.known = false;
    }
    identity.number = info.deviceNumber < 0 ? 0 : static_cast<DWORD>(info.deviceNumber);
    identity.geometry = info.image;
    // A folder drive has no raw bytes to give; only queries are allowed.
    if (!info.image && dataAccess(access) != 0) return fail(info.ready ? ERROR_ACCESS_DENIED : ERROR_NOT_READY);
    if (info.image && !info.ready) return fail(ERROR_NOT_READY);
  }

  int fd = -1;
  if (dataAccess(access) != 0) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    fd = openHost(target, access, sync);
    if (fd < 0) return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errorFromErrno(errno));
  } else if (dev.kind == detail::DeviceName::physicalDrive) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  }
  auto object = std::make_shared<FileObject>(
      dev.kind == detail::DeviceName::physicalDrive ? FileObject::Kind::physical : FileObject::Kind::volume, fd,
      access, flags);
  object->setHostPath(target);
  object->device = identity;
  if (fd >= 0 && !object->claimShare(share)) return nullptr;
  return object;
}

}  // namespace

// ---- FileObject ------------------------------------------------------------

FileObject::FileObject(Kind kind, int fd, DWORD access, DWORD flags)
    : kind_(kind), fd_(fd), access_(access), flags_(flags) {}

FileObject::~FileObject() {
  releaseClaims();
  if (fd_ >= 0) ::close(fd_);
}

void FileObject::onLastClose() { releaseClaims(); }

bool FileObject::canRead() const { return (dataAccess(access_) & kRead) != 0; }
bool FileObject::canWrite() const { return (dataAccess(access_) & kWrite) != 0; }

bool FileObject::claimShare(DWORD shareMode) {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !sharedKind(st)) return true;
  const unsigned access = dataAccess(access_);
  if (access == 0) return true;  // a handle without data access neither conflicts nor restricts
  auto& t = shares();
  std::lock_guard<std::mutex> g(t.lock);
  const auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = t.files.find(key);
  if (it != t.files.end()) {
    for (const Claim& other : it->second) {
      if (conflicts(access, shareMode, other)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (((access & (1u << k)) && othersHold(fd_, kDenySlot[k])) ||
        (!(shareMode & kShareBit[k]) && othersHold(fd_, kAccessSlot[k]))) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
  }
  for (int k = 0; k < 3; ++k) {
    if (access & (1u << k)) lockSlot(fd_, kAccessSlot[k], F_RDLCK);
    if (!(shareMode & kShareBit[k])) lockSlot(fd_, kDenySlot[k], F_RDLCK);
  }
  claimId_ = t.next++;
  t.files[key].push_back(Claim{claimId_, access, shareMode});
  t.byId[claimId_] = key;
  return true;
}

bool FileObject::claimExclusive() {
  if (fd_ < 0) return true;
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

void FileObject::releaseClaims() {
  if (released_.exchange(true)) return;
  if (claimId_ == 0) return;
  auto& t = shares();
  std::lock_guard<std::mutex> g(t.lock);
  auto id = t.byId.find(claimId_);
  if (id != t.byId.end()) {
    auto it = t.files.find(id->second);
    if (it != t.files.end()) {
      auto& v = it->second;
      for (auto c = v.begin(); c != v.end(); ++c) {
        if (c->id == claimId_) {
          v.erase(c);
          break;
        }
      }
      if (v.empty()) t.files.erase(it);
    }
    t.byId.erase(id);
  }
  for (int k = 0; k < 3; ++k) {
    lockSlot(fd_, kAccessSlot[k], F_UNLCK);
    lockSlot(fd_, kDenySlot[k], F_UNLCK);
  }
}

bool FileObject::transferAllowed(bool writing) const {
  if (fd_ < 0 || kind_ == Kind::directory) {
    SetLastError(fd_ < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_FUNCTION);
    return false;
  }
  if (writing ? !canWrite() : !canRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return true;
}

namespace {
off_t overlappedOffset(const OVERLAPPED* overlapped) {
  return static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
}
}  // namespace

namespace {

// Reads into the pieces in turn (at `offset` when given, else at the file
// pointer) until they are full or the end comes; a stream stops at its first
// bytes. The count in `done` either way; FALSE with SetLastError.
BOOL readPieces(int fd, iovec* pieces, std::size_t count, const off_t* offset, bool stream, DWORD* done) {
  DWORD total = 0;
  std::size_t first = 0;
  while (first < count && pieces[first].iov_len == 0) ++first;
  while (first < count) {
    const int n = static_cast<int>(std::min<std::size_t>(count - first, IOV_MAX));
    const ssize_t got = offset ? ::preadv(fd, pieces + first, n, *offset + total) : ::readv(fd, pieces + first, n);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      SetLastError(errorFromErrno(errno));
      return FALSE;
    }
    if (got == 0) break;
    total += static_cast<DWORD>(got);
    if (stream) break;  // a stream gives what has come
    // Past the pieces the host filled, into the one it filled in part.
    auto rest = static_cast<std::size_t>(got);
    while (first < count && rest >= pieces[first].iov_len) rest -= pieces[first++].iov_len;
    if (rest) {
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + rest;
      pieces[first].iov_len -= rest;
    }
  }
  if (done) *done = total;
  return TRUE;
}

}  // namespace

BOOL FileObject::read(void* buffer, DWORD toRead, DWORD* done, OVERLAPPED* overlapped) {
  if (!transferAllowed(false)) return FALSE;
  const bool positional = overlapped && kind_ != Kind::serial;
  const off_t offset = positional ? overlappedOffset(overlapped) : 0;
  iovec piece{buffer, toRead};
  DWORD total = 0;
  const BOOL ok = readPieces(fd_, &piece, 1, positional ? &offset : nullptr, kind_ == Kind::serial, &total);
  if (done) *done = total;
  if (!ok) return FALSE;
  if (positional) ::lseek(fd_, offset + total, SEEK_SET);
  return TRUE;
}

BOOL FileObject::readParts(const ReadPart* parts, DWORD count, DWORD* done) {
  if (done) *done = 0;
  if (kind_ == Kind::serial) {
    // Part by part through the port's own reads (its time-outs).
    DWORD total = 0;
    for (DWORD i = 0; i < count; ++i) {
      DWORD got = 0;
      const BOOL ok = read(parts[i].buffer, parts[i].length, &got, nullptr);
      total += got;
      if (done) *done = total;
      if (!ok) return FALSE;
      if (got < parts[i].length) break;
    }
    return TRUE;
  }
  if (!transferAllowed(false)) return FALSE;
  std::vector<iovec> pieces(count);
  for (DWORD i = 0; i < count; ++i) pieces[i] = iovec{parts[i].buffer, parts[i].length};
  return readPieces(fd_, pieces.data(), pieces.size(), nullptr, false, done);
}

BOOL FileObject::write(const void* buffer, DWORD toWrite, DWORD* done, OVERLAPPED* overlapped) {
  if (!transferAllowed(true)) return FALSE;
  const auto* p = static_cast<const char*>(buffer);
  DWORD total = 0;
  const bool positional = overlapped && kind_ != Kind::serial;
  const off_t offset = positional ? overlappedOffset(overlapped) : 0;
  DWORD allowed = toWrite;
  if (writeCap_) {
    const off_t at = positional ? offset : ::lseek(fd_, 0, SEEK_CUR);
    const ULONGLONG start = at < 0 ? 0 : static_cast<ULONGLONG>(at);
    const ULONGLONG room = start < *writeCap_ ? *writeCap_ - start : 0;
    if (room < toWrite) allowed = static_cast<DWORD>(room);
  }
  while (total < toWrite) {
    if (total == allowed) {  // the drive is full, or its media is gone
      if (positional) ::lseek(fd_, offset + total, SEEK_SET);
      if (done) *done = total;
      SetLastError(capError_);
      return FALSE;
    }
    ssize_t n = positional ? ::pwrite(fd_, p + total, allowed - total, offset + total)
                           : ::write(fd_, p + total, allowed - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      SetLastError(errorFromErrno(errno));
      return FALSE;
    }
    if (n == 0) {  // nothing more fits
      if (done) *done = total;
      SetLastError(ERROR_DISK_FULL);
      return FALSE;
    }
    total += static_cast<DWORD>(n);
  }
  if (positional) ::lseek(fd_, offset + total, SEEK_SET);
  if (done) *done = total;
  return TRUE;
}

BOOL FileObject::flush() {
  if (fd_ < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

bool FileObject::size(ULONGLONG& bytes) const {
  if (fd_ < 0 && (hostPath_.empty() || !device.geometry)) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  return hostSize(fd_, hostPath_, bytes);
}

BOOL FileObject::control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  if (returned) *returned = 0;
  if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY && device.geometry) {
    if (!out || outSize < sizeof(DISK_GEOMETRY)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    ULONGLONG bytes = 0;
    if (!size(bytes)) return FALSE;
    DISK_GEOMETRY g = geometryFor(bytes, device.removable);
    std::memcpy(out, &g, sizeof g);
    if (returned) *returned = sizeof g;
    return TRUE;
  }
  if (code == IOCTL_STORAGE_GET_DEVICE_NUMBER && device.known) {
    if (!out || outSize < sizeof(STORAGE_DEVICE_NUMBER)) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    STORAGE_DEVICE_NUMBER n{device.type, device.number, device.partition};
    std::memcpy(out, &n, sizeof n);
    if (returned) *returned = sizeof n;
    return TRUE;
  }
  SetLastError(ERROR_INVALID_FUNCTION);
  return FALSE;
}

// ---- serial opener and helpers ---------------------------------------------

void setSerialOpener(SerialOpener opener) {
  auto& slot = serialOpener();
  std::lock_guard<std::mutex> g(slot.lock);
  slot.opener = std::move(opener);
}

std::shared_ptr<FileObject> openPlainSerial(int port, const std::string& device, DWORD access, DWORD flags) {
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return fail(err == ENOENT || err == ENXIO || err == ENODEV || err == EIO ? ERROR_FILE_NOT_FOUND
                                                                             : errorFromErrno(err));
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  auto object = std::make_shared<FileObject>(FileObject::Kind::serial, fd, access, flags);
  object->setHostPath(device);
  return object;
}

bool deleteAllowed(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  auto& t = shares();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.files.find(std::make_pair(st.st_dev, st.st_ino));
  if (it != t.files.end()) {
    for (const Claim& c : it->second) {
      if (!(c.share & FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
      }
    }
  }
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    bool held = othersHold(fd, kDenySlot[2]);
    ::close(fd);
    if (held) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
  }
  return true;
}

std::shared_ptr<FileObject> openFileObject(const char* fileName, DWORD access, DWORD share, DWORD disposition,
                                           DWORD flags) {
  if (!fileName) return fail(ERROR_INVALID_PARAMETER);
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return fail(ERROR_INVALID_PARAMETER);
  const unsigned data = dataAccess(access);
  if (disposition == TRUNCATE_EXISTING && !(data & kWrite)) return fail(ERROR_INVALID_PARAMETER);

  detail::DeviceName dev = detail::parseDeviceName(fileName);
  if (dev.kind != detail::DeviceName::none) return openDevice(dev, access, share, disposition, flags);

  detail::Resolved r;
  if (!detail::resolvePath(fileName, r)) return nullptr;
  const int sync = (flags & FILE_FLAG_WRITE_THROUGH) ? O_DSYNC : 0;

  if (r.exists && S_ISDIR(r.st.st_mode)) {
    if (disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
    if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING)
      return fail(ERROR_ACCESS_DENIED);
    int fd = ::open(r.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errorFromErrno(errno));
    auto object = std::make_shared<FileObject>(FileObject::Kind::directory, fd, access, flags);
    object->setHostPath(r.host);
    SetLastError(disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return object;
  }
  if (r.win.trailingSeparator) return fail(r.exists ? ERROR_INVALID_NAME : detail::missingError(r));

  bool created = false;
  int fd = -1;
  if (!r.exists) {
    if (!r.parentExists) return fail(ERROR_PATH_NOT_FOUND);
    if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) return fail(ERROR_FILE_NOT_FOUND);
    fd = openHost(r.host, access, O_CREAT | O_EXCL | sync);
    if (fd < 0) return fail(errno == EEXIST ? ERROR_FILE_EXISTS : errorFromErrno(errno));
    created = true;
  } else {
    if (disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS);
    const bool readOnly = detail::readOnlyFile(r.st);
    if (readOnly && ((data & (kWrite | kDelete)) || disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING))
      return fail(ERROR_ACCESS_DENIED);
    fd = openHost(r.host, access, sync | O_NONBLOCK);
    if (fd < 0) return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errorFromErrno(errno));
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  auto object = std::make_shared<FileObject>(FileObject::Kind::file, fd, access, flags);
  object->setHostPath(r.host);
  object->setWriteCap(r.drive.writeCap);
  if (r.drive.goneAt && (!r.drive.writeCap || *r.drive.goneAt < *r.drive.writeCap))
    object->setWriteCap(r.drive.goneAt, ERROR_NOT_READY);
  if (!object->claimShare(share)) return nullptr;  // nothing was changed yet
  if (!created && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && S_ISREG(r.st.st_mode)) {
    int rc = (data & kWrite) ? ::ftruncate(fd, 0) : ::truncate(r.host.c_str(), 0);
    if (rc != 0) return fail(errorFromErrno(errno));
  }
  if (created && (flags & FILE_ATTRIBUTE_READONLY)) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) ::fchmod(fd, st.st_mode & ~0222 & 07777);
  }
  SetLastError(!created && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return object;
}

}  // namespace vistrel::win32

// ---- the API ---------------------------------------------------------------

namespace w = vistrel::win32;

namespace {

std::shared_ptr<w::FileObject> fileOf(HANDLE h) {
  auto object = w::findHandleAs<w::FileObject>(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

bool seekable(const w::FileObject& f) {
  if (f.fd() < 0 || f.kind() == w::FileObject::Kind::serial || f.kind() == w::FileObject::Kind::directory) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  return true;
}

// Moves the file pointer; false with SetLastError.
bool movePointer(const w::FileObject& f, LONGLONG distance, DWORD method, LONGLONG& position) {
  if (!seekable(f)) return false;
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    off_t cur = ::lseek(f.fd(), 0, SEEK_CUR);
    if (cur < 0) {
      SetLastError(w::detail::errorFromErrno(errno));
      return false;
    }
    base = cur;
  } else if (method == FILE_END) {
    ULONGLONG size = 0;
    if (!f.size(size)) return false;
    base = static_cast<LONGLONG>(size);
  } else if (method != FILE_BEGIN) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (distance > 0 && base > INT64_MAX - distance) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (base + distance < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  position = base + distance;
  if (::lseek(f.fd(), static_cast<off_t>(position), SEEK_SET) < 0) {
    SetLastError(w::detail::errorFromErrno(errno));
    return false;
  }
  return true;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  auto object = w::openFileObject(fileName, desiredAccess, shareMode, creationDisposition, flagsAndAttributes);
  if (!object) return INVALID_HANDLE_VALUE;
  DWORD result = GetLastError();
  HANDLE h = w::insertHandle(object);
  SetLastError(result);
  return h;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!buffer && toRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return f->read(buffer, toRead, read, overlapped);
}

BOOL w::readFileParts(HANDLE file, const w::ReadPart* parts, DWORD count, LPDWORD read) {
  if (read) *read = 0;
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!parts && count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (DWORD i = 0; i < count; ++i)
    if (!parts[i].buffer && parts[i].length) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  return f->readParts(parts, count, read);
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!buffer && toWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return f->write(buffer, toWrite, written, overlapped);
}

DWORD SetFilePointer(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD moveMethod) {
  auto f = fileOf(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  LONGLONG distance = distanceHigh ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                          static_cast<DWORD>(distanceLow))
                                   : static_cast<LONGLONG>(distanceLow);
  if (!distanceHigh) {
    // Without a high half the result must fit 32 bits; check before moving.
    LONGLONG base = 0;
    if (!seekable(*f)) return INVALID_SET_FILE_POINTER;
    if (moveMethod == FILE_CURRENT) {
      base = ::lseek(f->fd(), 0, SEEK_CUR);
    } else if (moveMethod == FILE_END) {
      ULONGLONG size = 0;
      if (!f->size(size)) return INVALID_SET_FILE_POINTER;
      base = static_cast<LONGLONG>(size);
    }
    if (base + distance > 0xFFFFFFFELL) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
    }
  }
  LONGLONG position = 0;
  if (!movePointer(*f, distance, moveMethod, position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(static_cast<ULONGLONG>(position) & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD moveMethod) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  LONGLONG position = 0;
  if (!movePointer(*f, distance.QuadPart, moveMethod, position)) return FALSE;
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!seekable(*f)) return FALSE;
  if (!f->canWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  off_t pos = ::lseek(f->fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd(), pos) != 0) {
    SetLastError(w::detail::errorFromErrno(errno));
    return FALSE;
  }
  if ((f->flags() & FILE_FLAG_WRITE_THROUGH) && ::fsync(f->fd()) != 0) {
    SetLastError(w::detail::errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = fileOf(file);
  if (!f) return INVALID_FILE_SIZE;
  ULONGLONG size = 0;
  if (f->kind() == w::FileObject::Kind::serial || f->kind() == w::FileObject::Kind::directory) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return INVALID_FILE_SIZE;
  }
  if (!f->size(size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return FALSE;
  size->QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  return f->flush();
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (f->fd() < 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  FILETIME c{}, a{}, m{};
  if (!w::detail::hostTimes(f->fd(), "", c, a, m)) {
    SetLastError(w::detail::errorFromErrno(errno));
    return FALSE;
  }
  if (creation) *creation = c;
  if (lastAccess) *lastAccess = a;
  if (lastWrite) *lastWrite = m;
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (f->fd() < 0) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (!f->canWrite() && !(f->access() & FILE_WRITE_ATTRIBUTES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto keep = [](const FILETIME* t) {
    return !t || (t->dwLowDateTime == 0xFFFFFFFFu && t->dwHighDateTime == 0xFFFFFFFFu) ||
           (t->dwLowDateTime == 0 && t->dwHighDateTime == 0);
  };
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_nsec = UTIME_OMIT;
  if (!keep(lastAccess)) times[0] = w::detail::fromFileTime(*lastAccess);
  if (!keep(lastWrite)) times[1] = w::detail::fromFileTime(*lastWrite);
  (void)creation;  // the host keeps no settable creation time
  if (::futimens(f->fd(), times) != 0) {
    SetLastError(w::detail::errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer,
                     DWORD outSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
  auto f = fileOf(device);
  if (!f) return FALSE;
  return f->control(ioControlCode, inBuffer, inSize, outBuffer, outSize, bytesReturned);
}
