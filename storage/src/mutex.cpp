/*
 * Wraps a Windows critical section, which its owning thread may enter again if it leaves equally
 * often.
 */
#include "orno/mutex.h"

namespace Orno {

Mutex::Mutex() { InitializeCriticalSection(&section_); }

Mutex::~Mutex() { DeleteCriticalSection(&section_); }

void Mutex::lock() { EnterCriticalSection(&section_); }

void Mutex::unlock() { LeaveCriticalSection(&section_); }

bool Mutex::try_lock() { return TryEnterCriticalSection(&section_) != FALSE; }

}  // namespace Orno
