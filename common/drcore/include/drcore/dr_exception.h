// Exceptions thrown by DrMutex and DrEvent, by value. They carry no data.
//
// The types stay visible outside a shared library that links this code with
// hidden visibility, so a host catches what the library throws.
#pragma once

#define DRCORE_VISIBLE __attribute__((visibility("default")))

class DRCORE_VISIBLE DrException {
 public:
  virtual ~DrException();
};

// A lock, or an unlock by a thread that does not own the lock, failed.
class DRCORE_VISIBLE DrExceptionMutex : public DrException {};

// A wait on an event failed.
class DRCORE_VISIBLE DrExceptionEvent : public DrException {};
