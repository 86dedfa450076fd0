#include "orno/mutex.h"

#include <new>

#include "win32/kernel.h"

namespace Orno {

Mutex::Mutex() : handle_(CreateMutex(nullptr, FALSE, nullptr)) {
  if (!handle_) throw std::bad_alloc();
}

Mutex::~Mutex() { CloseHandle(handle_); }

void Mutex::lock() { WaitForSingleObject(handle_, INFINITE); }

void Mutex::unlock() { ReleaseMutex(handle_); }

}  // namespace Orno
