// The structured exception frame: processor faults become exception
// records on an alternate signal stack, shown to the filters of the frames
// the thread is in, then passed on.
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "dbghelp.h"
#include "dbghelp_internal.h"
#include "win32/kernel.h"

namespace vistrel::dbghelp {
namespace {

struct Frame {
  const std::function<void(EXCEPTION_POINTERS*)>* filter;
  Frame* outer;
};

thread_local Frame* t_innermost = nullptr;
thread_local bool t_filtering = false;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
struct sigaction g_previous[NSIG];
std::once_flag g_installed;

// The alternate stack of a thread, given back when the thread ends.
struct AltStack {
  std::unique_ptr<char[]> memory;
  ~AltStack() {
    if (!memory) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
  }
};
thread_local AltStack t_altStack;

void ensureAltStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  // Room for a whole crash report: symbol look-ups run on this stack.
  constexpr std::size_t kSize = 1024 * 1024;
  t_altStack.memory = std::make_unique<char[]>(kSize);
  stack_t stack{};
  stack.ss_sp = t_altStack.memory.get();
  stack.ss_size = kSize;
  sigaltstack(&stack, nullptr);
}

DWORD exceptionCode(int sig, const siginfo_t* info) {
  switch (sig) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGBUS: return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    default: return 0;
  }
}

void contextFrom(CONTEXT& c, const ucontext_t* uc) {
  const greg_t* g = uc->uc_mcontext.gregs;
  c.ContextFlags = 0x100003;  // control and integer registers
  c.Rax = g[REG_RAX];
  c.Rbx = g[REG_RBX];
  c.Rcx = g[REG_RCX];
  c.Rdx = g[REG_RDX];
  c.Rsi = g[REG_RSI];
  c.Rdi = g[REG_RDI];
  c.Rbp = g[REG_RBP];
  c.Rsp = g[REG_RSP];
  c.R8 = g[REG_R8];
  c.R9 = g[REG_R9];
  c.R10 = g[REG_R10];
  c.R11 = g[REG_R11];
  c.R12 = g[REG_R12];
  c.R13 = g[REG_R13];
  c.R14 = g[REG_R14];
  c.R15 = g[REG_R15];
  c.Rip = g[REG_RIP];
  c.EFlags = static_cast<DWORD>(g[REG_EFL]);
  const auto segments = static_cast<std::uint64_t>(g[REG_CSGSFS]);  // cs, gs, fs, ss
  c.SegCs = static_cast<WORD>(segments);
  c.SegGs = static_cast<WORD>(segments >> 16);
  c.SegFs = static_cast<WORD>(segments >> 32);
  c.SegSs = static_cast<WORD>(segments >> 48);
  c.SegDs = c.SegEs = 0;
}

void passOn(int sig, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[sig];
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(sig, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
    return;
  }
  // The default action: the instruction faults again and ends the process
  // (a signal that was sent, not raised by a fault, is sent again).
  signal(sig, SIG_DFL);
  if (info->si_code <= 0) raise(sig);
}

// The unhandled-exception filter, and how many threads are inside it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_topFilter{nullptr};
std::atomic<int> g_inTopFilter{0};
thread_local bool t_inTopFilter = false;
std::terminate_handler g_previousTerminate = nullptr;

LONG runTopFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter, EXCEPTION_POINTERS* pointers) {
  ++g_inTopFilter;
  t_inTopFilter = true;
  const LONG result = filter(pointers);
  t_inTopFilter = false;
  --g_inTopFilter;
  return result;
}

// The default end waits for the reports other threads are writing.
void waitForOtherFilters() {
  for (int i = 0; i < 3000 && g_inTopFilter.load() > 0; ++i) usleep(10 * 1000);
}

void faultRecord(int sig, siginfo_t* info, void* context, EXCEPTION_RECORD& record, CONTEXT& registers) {
  record = EXCEPTION_RECORD{};
  registers = CONTEXT{};
  record.ExceptionCode = exceptionCode(sig, info);
  contextFrom(registers, static_cast<const ucontext_t*>(context));
  record.ExceptionAddress = reinterpret_cast<PVOID>(registers.Rip);
  // A fault just beyond the stack pointer is the stack running out.
  const auto faultAt = reinterpret_cast<std::uint64_t>(info->si_addr);
  constexpr std::uint64_t kNearStack = 64 * 1024;
  if (sig == SIGSEGV && faultAt + kNearStack >= registers.Rsp && faultAt <= registers.Rsp + kNearStack)
    record.ExceptionCode = EXCEPTION_STACK_OVERFLOW;
  if (sig == SIGSEGV) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;  // write access
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
}

void onFault(int sig, siginfo_t* info, void* context) {
  if (t_innermost && !t_filtering) {
    t_filtering = true;
    EXCEPTION_RECORD record;
    CONTEXT registers;
    faultRecord(sig, info, context, record, registers);
    EXCEPTION_POINTERS pointers{&record, &registers};
    for (Frame* f = t_innermost; f; f = f->outer) (*f->filter)(&pointers);
    t_filtering = false;
  }
  const LPTOP_LEVEL_EXCEPTION_FILTER top = g_topFilter.load();
  if (top && !t_inTopFilter && !t_filtering && info->si_code > 0) {
    EXCEPTION_RECORD record;
    CONTEXT registers;
    faultRecord(sig, info, context, record, registers);
    EXCEPTION_POINTERS pointers{&record, &registers};
    const LONG result = runTopFilter(top, &pointers);
    if (result == EXCEPTION_CONTINUE_EXECUTION) return;
    if (result == EXCEPTION_EXECUTE_HANDLER) _exit(static_cast<int>(record.ExceptionCode & 0xFF));
    waitForOtherFilters();
  }
  passOn(sig, info, context);
}

bool inRuntime(std::uint64_t address) {
  Image image;
  if (!imageOf(address, image)) return false;
  const std::string leaf = image.hostPath.substr(image.hostPath.find_last_of('/') + 1);
  return leaf.rfind("libstdc++", 0) == 0 || leaf.rfind("libgcc_s", 0) == 0;
}

// An exception that no frame caught: shown to the filter where it was
// thrown (the frames of this handler and of the C++ runtime left out; the
// stack is still whole, as nothing was unwound), then the terminate handler
// of before ends the process.
[[noreturn]] void onTerminate() {
  const LPTOP_LEVEL_EXCEPTION_FILTER top = g_topFilter.load();
  if (top && !t_inTopFilter && std::current_exception()) {
    CONTEXT registers{};
    RtlCaptureContext(&registers);
    std::uint64_t cfa = 0;
    const auto unwind = debugInformation().unwind;
    bool placed = unwind && unwind(registers, false, cfa) && unwind(registers, false, cfa);
    for (int guard = 0; placed && guard < 64 && inRuntime(registers.Rip - 1); ++guard)
      placed = unwind(registers, false, cfa);
    // The throw is the call just before the return address.
    if (placed) registers.Rip -= 1;
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_CPP;
    record.ExceptionFlags = 1;  // not continuable
    record.ExceptionAddress = reinterpret_cast<PVOID>(registers.Rip);
    EXCEPTION_POINTERS pointers{&record, &registers};
    const LONG result = runTopFilter(top, &pointers);
    if (result == EXCEPTION_EXECUTE_HANDLER) _exit(static_cast<int>(EXCEPTION_CPP & 0xFF));
    waitForOtherFilters();
  }
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

void install() {
  for (int sig : kSignals) {
    struct sigaction action {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &g_previous[sig]);
  }
}

void threadStarts() { ensureAltStack(); }

std::once_flag g_topInstalled;

}  // namespace

void runWithExceptionFilter(const std::function<void()>& body,
                            const std::function<void(EXCEPTION_POINTERS*)>& filter) {
  std::call_once(g_installed, install);
  ensureAltStack();
  Frame frame{&filter, t_innermost};
  t_innermost = &frame;
  struct Leave {
    Frame* outer;
    ~Leave() { t_innermost = outer; }
  } leave{frame.outer};
  try {
    body();
  } catch (...) {
    if (!t_filtering) {
      EXCEPTION_RECORD record{};
      CONTEXT registers{};
      RtlCaptureContext(&registers);
      // The exception is placed where the guarded call was made from.
      registers.Rip = reinterpret_cast<DWORD64>(__builtin_return_address(0));
      record.ExceptionCode = EXCEPTION_CPP;
      record.ExceptionAddress = reinterpret_cast<PVOID>(registers.Rip);
      EXCEPTION_POINTERS pointers{&record, &registers};
      t_innermost = frame.outer;  // the outer frames see it when it reaches them
      t_filtering = true;
      try {
        filter(&pointers);
      } catch (...) {
      }
      t_filtering = false;
    }
    throw;
  }
}

}  // namespace vistrel::dbghelp

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  namespace dh = vistrel::dbghelp;
  std::call_once(dh::g_installed, dh::install);
  std::call_once(dh::g_topInstalled, [] {
    vistrel::win32::addThreadStartHook(dh::threadStarts);
    dh::g_previousTerminate = std::set_terminate(dh::onTerminate);
  });
  dh::ensureAltStack();
  return dh::g_topFilter.exchange(filter);
}

void RtlCaptureContext(CONTEXT* context) {
  if (!context) return;
  ucontext_t uc;
  std::memset(&uc, 0, sizeof uc);
  getcontext(&uc);
  *context = CONTEXT{};
  vistrel::dbghelp::contextFrom(*context, &uc);
}
