#include "kobject.h"

#include <chrono>
#include <condition_variable>
#include <unordered_map>

#include "win32/errors.h"

namespace vistrel::win32 {
namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KObject>> objects;
  std::uintptr_t next = 0x100;
};

HandleTable& table() {
  static HandleTable* t = new HandleTable;  // lives until exit, after statics
  return *t;
}

std::condition_variable_any& waitCv() {
  static auto* cv = new std::condition_variable_any;
  return *cv;
}

}  // namespace

HANDLE insertHandle(std::shared_ptr<KObject> object) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  std::uintptr_t value = t.next;
  t.next += 4;
  t.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KObject> findHandle(HANDLE h) {
  auto& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second;
}

bool removeHandle(HANDLE h) {
  std::shared_ptr<KObject> object;
  {
    auto& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end()) return false;
    object = std::move(it->second);
    t.objects.erase(it);
  }
  if (object.use_count() == 1) object->onLastClose();
  return true;
}

std::recursive_mutex& waitLock() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

void signalChanged() {
  std::lock_guard<std::recursive_mutex> g(waitLock());
  waitCv().notify_all();
}

void waitForChange(std::unique_lock<std::recursive_mutex>& lock, DWORD ms) {
  if (ms == INFINITE)
    waitCv().wait(lock);
  else
    waitCv().wait_for(lock, std::chrono::milliseconds(ms));
}

}  // namespace vistrel::win32

namespace {
thread_local DWORD t_lastError = 0;
}
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }
