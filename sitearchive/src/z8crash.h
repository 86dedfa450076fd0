// Failed assertions and crash reports. A report is two files beside the
// host program: "<program>.<prefix>.<YYYYMMDDhhmmss>_<n>.dmz", a UTF-16LE text
// (system, process, faulting module, exception, registers, call stack), and
// the same name with ".dmp", a minidump. The stamp is the system clock's
// local time, so report names stay distinct in every year.
#pragma once

#include <cstdint>

#include "z8object.h"

struct EXCEPTION_POINTERS;

namespace Orno {

class Z8CrashReporter {
 public:
  // The one reporter, made when the library is loaded.
  static Z8CrashReporter& instance();

  Z8CrashReporter();
  ~Z8CrashReporter();
  Z8CrashReporter(const Z8CrashReporter&) = delete;
  Z8CrashReporter& operator=(const Z8CrashReporter&) = delete;

  // The exception filter: writes one report named with `prefix` (characters
  // a file name cannot hold become '_'); returns 1. `exception` may be null.
  static long handleException(EXCEPTION_POINTERS* exception, const char16_t* prefix);
  // The report proper under the name part `prefix`; returns 1.
  long writeReport(EXCEPTION_POINTERS* exception, const Z8String& prefix);
  // The report's text (without the files); empty when it cannot be made.
  Z8String reportText(EXCEPTION_POINTERS* exception) const;

  std::uint32_t nextReportNumber() const { return reportCount_; }
  bool canWriteMinidumps() const { return miniDumpWriteDump_ != nullptr; }

 private:
  volatile std::int32_t reportCount_ = 0;
  void* dbgHelp_ = nullptr;
  void* miniDumpWriteDump_ = nullptr;
};

// Reports a failed assertion (debugger line, report without exception
// information) and ends the process.
[[noreturn]] void Z8Assert(const Z8String& condition, const Z8String& message, const Z8String& function,
                           const Z8String& file, std::int32_t line);
using Z8AssertHandler = void (*)(const Z8String& condition, const Z8String& message, const Z8String& function,
                                 const Z8String& file, std::int32_t line);
// Assertion sites call through this; it is Z8Assert.
extern Z8AssertHandler g_z8AssertHandler;

// The last component of a path ("dir/sub/" gives "sub").
Z8String baseName(const Z8String& path);

}  // namespace Orno
