// Mutexes: recursive, owned by a thread, abandoned when the owner ends; named
// mutexes are shared by every process of the same machine home.
//
// A named mutex is two small files in a private folder under the home:
//  - "<name>.name": every process with a handle to the mutex holds a shared
//    flock on it, so the name exists exactly while some live process has it
//    open (the kernel drops the locks of a process that dies);
//  - "<name>.owner": the process whose thread owns the mutex holds an
//    exclusive flock on it, and its first byte is 1 while owned, so a process
//    that gets the lock after the owner died sees the mutex abandoned.
// Creating, opening and the final close run under an exclusive flock on the
// folder's ".guard" file, so that "is anyone else holding the name" and
// "take the name" form one step across processes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

#include "kobject.h"
#include "win32/kernel.h"
#include "win32/machine.h"

namespace vistrel::win32 {
namespace {

DWORD errnoToError(int e) {
  switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// File-name form of an object name: letters, digits, '-' and '_' stay, any
// other byte becomes "%XX"; a long result keeps its start and ends in a hash
// of the whole name, so any name gives one safe, short file name.
std::string encodeName(const std::string& name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  if (out.size() > 160) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
    out.resize(120);
    out += '~';
    for (int i = 15; i >= 0; --i) out += hex[(h >> (i * 4)) & 15];
  }
  return out;
}

std::string mutexFolder(DWORD* error) {
  std::string dir = homeDir() + "/kernel";
  for (const std::string& d : {dir, dir + "/mutex"}) {
    if (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = errnoToError(errno);
      return {};
    }
  }
  return dir + "/mutex";
}

class Guard {
 public:
  explicit Guard(const std::string& dir) {
    fd_ = ::open((dir + "/.guard").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~Guard() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// This process's hold on one named mutex.
class NamedLock {
 public:
  // Opens (create: or creates) the name. `existed` tells whether another
  // holder had it open already. Null with `error` set on failure.
  static std::unique_ptr<NamedLock> open(const std::string& name, bool create, bool* existed, DWORD* error) {
    std::string dir = mutexFolder(error);
    if (dir.empty()) return nullptr;
    std::string base = dir + "/" + encodeName(name);
    Guard guard(dir);
    if (!guard.ok()) {
      *error = errnoToError(errno);
      return nullptr;
    }
    auto lock = std::unique_ptr<NamedLock>(new NamedLock(base));
    lock->nameFd_ = ::open((base + ".name").c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (lock->nameFd_ < 0) {
      *error = errnoToError(errno);
      return nullptr;
    }
    // Under the guard only closers and openers touch these locks, and they
    // all hold the guard: an exclusive lock succeeds exactly when nobody
    // holds the name.
    bool fresh = ::flock(lock->nameFd_, LOCK_EX | LOCK_NB) == 0;
    if (fresh && !create) {  // a file left by a dead holder
      lock->discard(true);
      *error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    lock->ownerFd_ = ::open((base + ".owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock->ownerFd_ < 0) {
      *error = errnoToError(errno);
      lock->discard(fresh);
      return nullptr;
    }
    if (fresh) lock->mark(false);  // a dead holder may have left it marked
    ::flock(lock->nameFd_, LOCK_SH);
    *existed = !fresh;
    return lock;
  }

  ~NamedLock() {
    if (nameFd_ < 0) return;
    std::string dir = base_.substr(0, base_.rfind('/'));
    Guard guard(dir);
    // Last holder anywhere: remove the files so that the folder does not
    // collect every name ever used.
    if (guard.ok() && ::flock(nameFd_, LOCK_EX | LOCK_NB) == 0) unlinkFiles();
    if (ownerFd_ >= 0) ::close(ownerFd_);
    ::close(nameFd_);
  }

  // The process-wide ownership lock (non-blocking).
  bool tryHold() {
    if (held_) return true;
    held_ = ::flock(ownerFd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
  }
  void drop() {
    if (!held_) return;
    ::flock(ownerFd_, LOCK_UN);
    held_ = false;
  }
  bool held() const { return held_; }
  bool marked() {
    char c = 0;
    return ::pread(ownerFd_, &c, 1, 0) == 1 && c == 1;
  }
  void mark(bool owned) {
    char c = owned ? 1 : 0;
    if (::pwrite(ownerFd_, &c, 1, 0) != 1) {
      // The mark only tells a later owner that this one died; nothing to undo.
    }
  }

 private:
  explicit NamedLock(std::string base) : base_(std::move(base)) {}
  // Undoes a failed open (the guard is held by the caller).
  void discard(bool unlink) {
    if (unlink) unlinkFiles();
    if (ownerFd_ >= 0) ::close(ownerFd_);
    if (nameFd_ >= 0) ::close(nameFd_);
    ownerFd_ = nameFd_ = -1;
  }
  void unlinkFiles() {
    ::unlink((base_ + ".owner").c_str());
    ::unlink((base_ + ".name").c_str());
  }

  std::string base_;
  int nameFd_ = -1;
  int ownerFd_ = -1;
  bool held_ = false;
};

class MutexObject;

// The mutexes each thread owns, abandoned when it ends. Guarded by
// waitLock(); a wait may be satisfied (and a mutex handed over) by another
// thread, so this is not thread-local.
std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObject>>>& ownedBy() {
  static auto* owned = new std::unordered_map<DWORD, std::vector<std::weak_ptr<MutexObject>>>;
  return *owned;
}

class MutexObject : public KObject, public std::enable_shared_from_this<MutexObject> {
 public:
  explicit MutexObject(std::unique_ptr<NamedLock> named = nullptr) : named_(std::move(named)) {}
  // Gone while owned: the name's other holders see it abandoned, as the mark
  // stays when the lock goes.
  ~MutexObject() override = default;

  bool waitable() const override { return true; }
  bool polled() const override { return named_ != nullptr; }

  bool signalled(DWORD threadId) override {
    if (owner_ == threadId) return true;
    if (owner_ != 0) return false;
    return !named_ || named_->tryHold();
  }

  DWORD take(DWORD threadId) override {
    if (owner_ == threadId) {
      ++count_;
      return 0;
    }
    owner_ = threadId;
    count_ = 1;
    ownedBy()[threadId].push_back(weak_from_this());
    DWORD result = 0;
    if (abandoned_) {
      abandoned_ = false;
      result = WAIT_ABANDONED;
    }
    if (named_) {
      if (named_->marked()) result = WAIT_ABANDONED;
      named_->mark(true);
    }
    return result;
  }
  void acquire(DWORD threadId) override { take(threadId); }

  void cancelProbe(DWORD) override {
    if (named_ && owner_ == 0) named_->drop();
  }

  // With waitLock() held.
  bool release(DWORD threadId) {
    if (owner_ != threadId || owner_ == 0) return false;
    if (--count_ > 0) return true;
    owner_ = 0;
    forget(threadId);
    if (named_) {
      named_->mark(false);
      named_->drop();
    }
    return true;
  }

  // The owning thread ended (waitLock() held).
  void abandon(DWORD threadId) {
    if (owner_ != threadId) return;
    owner_ = 0;
    count_ = 0;
    if (named_)
      named_->drop();  // the mark stays: the next owner, here or elsewhere, sees it
    else
      abandoned_ = true;
  }

 private:
  void forget(DWORD threadId) {
    auto it = ownedBy().find(threadId);
    if (it == ownedBy().end()) return;
    auto& list = it->second;
    auto self = this;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [self](const std::weak_ptr<MutexObject>& w) {
                                auto p = w.lock();
                                return !p || p.get() == self;
                              }),
               list.end());
    if (list.empty()) ownedBy().erase(it);
  }

  // Guarded by waitLock().
  DWORD owner_ = 0;
  LONG count_ = 0;
  bool abandoned_ = false;
  std::unique_ptr<NamedLock> named_;
};

// Abandons what the calling thread still owns.
void abandonOwned() {
  const DWORD me = GetCurrentThreadId();
  std::vector<std::shared_ptr<MutexObject>> changed;
  {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    auto it = ownedBy().find(me);
    if (it == ownedBy().end()) return;
    auto list = std::move(it->second);
    ownedBy().erase(it);
    for (auto& w : list) {
      if (auto m = w.lock()) {
        m->abandon(me);
        changed.push_back(std::move(m));
      }
    }
  }
  for (auto& m : changed) m->notifyWaiters();
}

// Named mutexes open in this process, by folder and name.
struct NamedTable {
  std::mutex lock;
  std::unordered_map<std::string, std::weak_ptr<MutexObject>> byName;
};

NamedTable& namedTable() {
  static auto* t = [] {
    auto* table = new NamedTable;
    onMachineReset([table] {
      std::lock_guard<std::mutex> g(table->lock);
      table->byName.clear();
    });
    return table;
  }();
  return *t;
}

HANDLE openNamed(LPCSTR name, bool create, BOOL initialOwner) {
  if (std::strlen(name) > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  auto& table = namedTable();
  std::lock_guard<std::mutex> g(table.lock);
  const std::string key = homeDir() + '\n' + name;
  if (auto it = table.byName.find(key); it != table.byName.end()) {
    if (auto existing = it->second.lock()) {
      HANDLE h = insertHandle(existing);
      SetLastError(create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
      return h;
    }
    table.byName.erase(it);
  }
  bool existed = false;
  DWORD error = 0;
  auto named = NamedLock::open(name, create, &existed, &error);
  if (!named) {
    SetLastError(error);
    return nullptr;
  }
  auto object = std::make_shared<MutexObject>(std::move(named));
  table.byName[key] = object;
  if (create && !existed && initialOwner) {
    watchThreadEnd();
    std::lock_guard<std::recursive_mutex> wg(waitLock());
    if (object->signalled(GetCurrentThreadId())) object->take(GetCurrentThreadId());
  }
  HANDLE h = insertHandle(object);
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

void endThreadState() { abandonOwned(); }

}  // namespace vistrel::win32

using namespace vistrel::win32;

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  if (name && *name) return openNamed(name, true, initialOwner);
  auto object = std::make_shared<MutexObject>();
  if (initialOwner) {
    watchThreadEnd();
    std::lock_guard<std::recursive_mutex> g(waitLock());
    object->take(GetCurrentThreadId());
  }
  SetLastError(ERROR_SUCCESS);
  return insertHandle(object);
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return openNamed(name, false, FALSE);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = findHandleAs<MutexObject>(mutex);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> g(waitLock());
    if (!object->release(GetCurrentThreadId())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  object->notifyWaiters();
  return TRUE;
}
