// Symbols, source lines, call frames, scopes and types from the modules'
// debugging information (elfutils libdwfl / libdw).
//
// One session per process holds the module list of /proc/self/maps with
// their DWARF data; SymInitialize makes it afresh (modules loaded since are
// then known), SymCleanup lets it go, and the other calls make one when
// there is none. A type id is the offset of the type's (or member's) entry
// in its module's .debug_info.
#include <cxxabi.h>
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "dbghelp.h"
#include "dbghelp_internal.h"
#include "win32/kernel.h"
#include "win32/process.h"
#include "win32/system.h"

namespace vistrel::dbghelp {
namespace {

// The last-error value for a lookup that found nothing; a bad argument is reported as
// ERROR_INVALID_PARAMETER instead, so callers can tell the two apart.
constexpr DWORD kErrorNotFound = 1168;

// State shared by the entry points, guarded by `lock`. The mutex is recursive because
// SymEnumSymbols holds it while it runs the caller's callback, and that callback may call back in
// on the same thread, for instance to SymGetTypeInfo.
struct Session {
  std::recursive_mutex lock;
  Dwfl* dwfl = nullptr;
  // Set by SymSetContext and cleared by closeSession; while it is false, scopePc means nothing and
  // SymEnumSymbols with base 0 fails.
  bool haveScope = false;
  DWORD64 scopePc = 0;
  // A deque because appending at its end leaves the existing strings where they are, so the
  // pointers SymGetLineFromAddr has already returned stay valid. A vector would move short strings
  // as it grows.
  std::deque<std::string> texts;  // file names handed out until SymCleanup
};

// Never destroyed: a crash late in the exit still finds it.
Session& session() {
  static Session* s = new Session;
  return *s;
}

// Null selects libdwfl's default search path for separate debug files. kCallbacks keeps the
// address of this variable, so it must live as long as any Dwfl.
char* g_debuginfoPath = nullptr;
const Dwfl_Callbacks kCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                   &g_debuginfoPath};

// Reports must stand between dwfl_report_begin and dwfl_report_end, and the module list can be
// queried only after the latter. The caller owns the result and releases it with dwfl_end, which
// closeSession does.
Dwfl* openDwfl() {
  Dwfl* d = dwfl_begin(&kCallbacks);
  if (!d) return nullptr;
  dwfl_report_begin(d);
  if (dwfl_linux_proc_report(d, getpid()) != 0) {
    dwfl_end(d);
    return nullptr;
  }
  dwfl_report_end(d, nullptr, nullptr);
  return d;
}

// The caller must hold the session's lock. A failed open leaves dwfl null, so the next call tries
// again; every user must therefore cope with a null result.
Dwfl* dwflOf(Session& s) {
  if (!s.dwfl) s.dwfl = openDwfl();
  return s.dwfl;
}

// Ends the life of all that came out of the Dwfl: modules, DWARF entries, CFI handles and the
// names in them. The file names handed out go too, and the scope must be set again. The caller
// holds the lock.
void closeSession(Session& s) {
  if (s.dwfl) dwfl_end(s.dwfl);
  s.dwfl = nullptr;
  s.haveScope = false;
  s.texts.clear();
}

// Falls back to the name as given when it is no mangled C++ name, so "main" comes back as "main"
// and "_Z3addii" as "add(int, int)". The demangler's buffer comes from malloc, hence the free;
// freeing null is harmless.
std::string demangled(const char* name) {
  int status = -1;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string out = status == 0 && plain ? plain : name;
  std::free(plain);
  return out;
}

// NameLen gets the full length even when the text is cut, and MaxNameLen counts the terminator.
// With "counter" and MaxNameLen 4, NameLen is 7 and Name holds "cou" and a zero. MaxNameLen must
// be set before the call.
void putName(SYMBOL_INFO* symbol, const std::string& name) {
  symbol->NameLen = static_cast<ULONG>(name.size());
  if (symbol->MaxNameLen == 0) return;
  const std::size_t n = std::min<std::size_t>(name.size(), symbol->MaxNameLen - 1);
  std::memcpy(symbol->Name, name.data(), n);
  symbol->Name[n] = '\0';
}

// The base comes from the linker's image list, not from libdwfl's module list; 0 means no image
// holds the address.
DWORD64 imageBase(DWORD64 address) {
  Image image;
  return imageOf(address, image) ? image.base : 0;
}

// ---- DWARF expressions -------------------------------------------------------

// x86-64 DWARF register numbers: 0 rax, 1 rdx, 2 rcx, 3 rbx, 4 rsi, 5 rdi,
// 6 rbp, 7 rsp, 8-15 r8-r15, 16 the return address (rip).
constexpr int kRegisters = 17;
constexpr int kRsp = 7;
constexpr int kRip = 16;

// A register that is not `known` makes any expression that needs it fail, instead of letting a
// made-up value into the result.
struct Registers {
  std::uint64_t value[kRegisters] = {};
  bool known[kRegisters] = {};
};

// The array is in DWARF order, which differs from the order of the CONTEXT names: rdx is 1, rcx is
// 2. toContext must list the same order, or registers would be swapped at each step of a walk.
void fromContext(const CONTEXT& c, Registers& r) {
  const DWORD64 v[kRegisters] = {c.Rax, c.Rdx, c.Rcx, c.Rbx, c.Rsi, c.Rdi, c.Rbp, c.Rsp, c.R8,
                                 c.R9,  c.R10, c.R11, c.R12, c.R13, c.R14, c.R15, c.Rip};
  for (int i = 0; i < kRegisters; ++i) {
    r.value[i] = v[i];
    r.known[i] = true;
  }
}

void toContext(const Registers& r, CONTEXT& c) {
  DWORD64* v[kRegisters] = {&c.Rax, &c.Rdx, &c.Rcx, &c.Rbx, &c.Rsi, &c.Rdi, &c.Rbp, &c.Rsp, &c.R8,
                            &c.R9,  &c.R10, &c.R11, &c.R12, &c.R13, &c.R14, &c.R15, &c.Rip};
  // A register the unwind tables could not restore becomes 0 rather than keeping the callee's
  // value. Other parts of the CONTEXT, such as floating-point state, are left as they were.
  for (int i = 0; i < kRegisters; ++i) *v[i] = r.known[i] ? r.value[i] : 0;
}

using MemoryReader = bool (*)(std::uint64_t address, void* out, std::size_t size, void* data);

// Input and output of one evaluate call. unwindOne uses one object for the CFA and then for the
// registers; haveCfa is false during the first, so a CFA expression that refers to the CFA itself
// fails.
struct Evaluation {
  const Registers* registers = nullptr;
  std::uint64_t cfa = 0;
  bool haveCfa = false;
  MemoryReader read = nullptr;
  void* readData = nullptr;
  // Results.
  std::uint64_t result = 0;
  bool isValue = false;  // the result is the value itself, not where it is
};

// Runs a DWARF expression on a stack of 64-bit words. For `breg7 8, breg16 0, lit15, and, lit11,
// ge, lit3, shl, plus` with rsp 0x1000 and rip 0x40102b it pushes 0x1008, then gets 0x40102b & 15
// = 11, 11 >= 11 = 1, 1 << 3 = 8, and the sum 0x1010. On false, `result` and `isValue` must not be
// used.
bool evaluate(const Dwarf_Op* ops, std::size_t count, Evaluation& e) {
  std::vector<std::uint64_t> stack;
  auto pop = [&](std::uint64_t& v) {
    if (stack.empty()) return false;
    v = stack.back();
    stack.pop_back();
    return true;
  };
  // Refuses register numbers beyond rip, such as vector registers, as well as registers whose
  // value was lost on the way up the stack.
  auto reg = [&](unsigned n, std::uint64_t& v) {
    if (n >= kRegisters || !e.registers || !e.registers->known[n]) return false;
    v = e.registers->value[n];
    return true;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const Dwarf_Op& op = ops[i];
    const std::uint8_t a = op.atom;
    std::uint64_t x = 0, y = 0;
    if (a >= DW_OP_lit0 && a <= DW_OP_lit31) {
      stack.push_back(a - DW_OP_lit0);
    } else if (a >= DW_OP_breg0 && a <= DW_OP_breg31) {
      if (!reg(a - DW_OP_breg0, x)) return false;
      // The offset is signed but held in an unsigned word; the wrapping sum gives the right
      // answer, so an offset of -16 on 0x1000 yields 0xff0.
      stack.push_back(x + op.number);
    } else if (a >= DW_OP_reg0 && a <= DW_OP_reg31) {
      // A register location names the register itself, not memory, so the value is final and must
      // not be read through. It ends the expression at once.
      if (!reg(a - DW_OP_reg0, x)) return false;
      e.result = x;
      e.isValue = true;
      return true;
    } else {
      switch (a) {
        // Signed constants arrive already sign-extended to 64 bits, so both kinds can be pushed
        // alike.
        case DW_OP_const1u: case DW_OP_const2u: case DW_OP_const4u: case DW_OP_const8u: case DW_OP_constu:
        case DW_OP_const1s: case DW_OP_const2s: case DW_OP_const4s: case DW_OP_const8s: case DW_OP_consts:
          stack.push_back(op.number);
          break;
        case DW_OP_bregx:
          if (!reg(static_cast<unsigned>(op.number), x)) return false;
          stack.push_back(x + op.number2);
          break;
        case DW_OP_regx:
          if (!reg(static_cast<unsigned>(op.number), x)) return false;
          e.result = x;
          e.isValue = true;
          return true;
        case DW_OP_call_frame_cfa:
          if (!e.haveCfa) return false;
          stack.push_back(e.cfa);
          break;
        case DW_OP_plus_uconst:
          if (!pop(x)) return false;
          stack.push_back(x + op.number);
          break;
        case DW_OP_dup:
          if (stack.empty()) return false;
          stack.push_back(stack.back());
          break;
        case DW_OP_drop:
          if (!pop(x)) return false;
          break;
        case DW_OP_over:
          if (stack.size() < 2) return false;
          stack.push_back(stack[stack.size() - 2]);
          break;
        case DW_OP_pick:
          // Index 0 is the top of the stack, so the index must be below the depth.
          if (op.number >= stack.size()) return false;
          stack.push_back(stack[stack.size() - 1 - op.number]);
          break;
        case DW_OP_swap:
          if (stack.size() < 2) return false;
          std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
          break;
        case DW_OP_deref:
        case DW_OP_deref_size: {
          if (!pop(x)) return false;
          const std::size_t size = a == DW_OP_deref ? 8 : static_cast<std::size_t>(op.number);
          if (size == 0 || size > 8 || !e.read) return false;
          // Zeroed first, because a read of fewer than 8 bytes fills only the low bytes on this
          // little-endian machine: one byte 0xF0 gives 0xF0, zero-extended.
          std::uint64_t v = 0;
          if (!e.read(x, &v, size, e.readData)) return false;
          stack.push_back(v);
          break;
        }
        case DW_OP_neg:
          if (!pop(x)) return false;
          stack.push_back(0 - x);
          break;
        case DW_OP_not:
          if (!pop(x)) return false;
          stack.push_back(~x);
          break;
        case DW_OP_abs:
          if (!pop(x)) return false;
          stack.push_back(static_cast<std::int64_t>(x) < 0 ? 0 - x : x);
          break;
        case DW_OP_plus: case DW_OP_minus: case DW_OP_mul: case DW_OP_and: case DW_OP_or: case DW_OP_xor:
        case DW_OP_shl: case DW_OP_shr: case DW_OP_shra: case DW_OP_ge: case DW_OP_gt: case DW_OP_le:
        case DW_OP_lt: case DW_OP_eq: case DW_OP_ne: {
          // The top of the stack is the right operand: pushing 10, then 3, then `minus` gives 7.
          // Order comparisons use the signed copies; the arithmetic wraps in unsigned words.
          if (!pop(y) || !pop(x)) return false;
          const auto sx = static_cast<std::int64_t>(x), sy = static_cast<std::int64_t>(y);
          std::uint64_t r = 0;
          switch (a) {
            case DW_OP_plus: r = x + y; break;
            case DW_OP_minus: r = x - y; break;
            case DW_OP_mul: r = x * y; break;
            case DW_OP_and: r = x & y; break;
            case DW_OP_or: r = x | y; break;
            case DW_OP_xor: r = x ^ y; break;
            // Shifting a 64-bit value by 64 or more is undefined in C++, so such counts give 0
            // here. The arithmetic shift stops at 63 instead, which leaves only copies of the
            // sign: -8 shifted by 70 gives -1.
            case DW_OP_shl: r = y < 64 ? x << y : 0; break;
            case DW_OP_shr: r = y < 64 ? x >> y : 0; break;
            case DW_OP_shra: r = static_cast<std::uint64_t>(sx >> (y < 63 ? y : 63)); break;
            case DW_OP_ge: r = sx >= sy; break;
            case DW_OP_gt: r = sx > sy; break;
            case DW_OP_le: r = sx <= sy; break;
            case DW_OP_lt: r = sx < sy; break;
            case DW_OP_eq: r = x == y; break;
            default: r = x != y; break;
          }
          stack.push_back(r);
          break;
        }
        case DW_OP_nop:
          break;
        // The computed word is the value itself, whereas falling off the end of the expression
        // gives the address where the value lies.
        case DW_OP_stack_value:
          if (!pop(x)) return false;
          e.result = x;
          e.isValue = true;
          return true;
        default:
          // Operators not handled above, branches and pieces among them, fail the whole
          // expression; the register concerned then counts as unknown.
          return false;
      }
    }
  }
  if (stack.empty()) return false;
  e.result = stack.back();
  e.isValue = false;
  return true;
}

// Gives safeRead the MemoryReader signature; the data pointer has no use here.
bool readSelf(std::uint64_t address, void* out, std::size_t size, void*) {
  return safeRead(address, out, size);
}

// Carries the read routine given to StackWalk through the `void*` of a MemoryReader. It lives on
// StackWalk's stack, so it must not be kept beyond that call.
struct CallerReader {
  PREAD_PROCESS_MEMORY_ROUTINE routine;
  HANDLE process;
};

// A short read counts as a failure, so unwinding does not go on with a half-filled word.
bool readThrough(std::uint64_t address, void* out, std::size_t size, void* data) {
  auto* r = static_cast<CallerReader*>(data);
  DWORD got = 0;
  return r->routine(r->process, address, out, static_cast<DWORD>(size), &got) && got == size;
}

// ---- unwinding -------------------------------------------------------------------

Dwarf_Frame* frameAt(Dwfl_Module* module, std::uint64_t address) {
  Dwarf_Addr bias = 0;
  Dwarf_Frame* frame = nullptr;
  // Tries .eh_frame first, then .debug_frame. Each lookup sets its own bias, and the tables hold
  // link-time addresses: with bias 0x7f0000000000, address 0x7f0000001234 is looked up as 0x1234.
  // The caller must free the frame returned.
  if (Dwarf_CFI* cfi = dwfl_module_eh_cfi(module, &bias))
    if (dwarf_cfi_addrframe(cfi, address - bias, &frame) == 0) return frame;
  if (Dwarf_CFI* cfi = dwfl_module_dwarf_cfi(module, &bias))
    if (dwarf_cfi_addrframe(cfi, address - bias, &frame) == 0) return frame;
  return nullptr;
}

// The caller's registers and the frame's CFA. `interrupted`: the frame's
// address is the instruction that was running (the first frame), not a
// return address.
bool unwindOne(Dwfl* dwfl, const Registers& now, bool interrupted, MemoryReader read, void* readData,
               Registers& caller, std::uint64_t& cfa) {
  if (!now.known[kRip]) return false;
  const std::uint64_t pc = now.value[kRip];
  // When a call is the last instruction of a function, its return address already belongs to
  // whatever follows. For a call at 0x401000 to 0x401004 the return address is 0x401005, and
  // 0x401004 finds the right row of the tables.
  const std::uint64_t lookup = interrupted ? pc : pc - 1;
  Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, lookup) : nullptr;
  Dwarf_Frame* frame = module ? frameAt(module, lookup) : nullptr;
  if (!frame) {
    // A call to an address outside every module: the return address is
    // still at the top of the stack.
    if (!interrupted || module || !now.known[kRsp]) return false;
    std::uint64_t ret = 0;
    if (!read(now.value[kRsp], &ret, 8, readData)) return false;
    // Does what `ret` would do: no instruction of the target ran, so the other registers are still
    // the caller's. With rsp 0x1000, the caller's rsp and the CFA are both 0x1008.
    caller = now;
    caller.value[kRip] = ret;
    caller.value[kRsp] = now.value[kRsp] + 8;
    cfa = caller.value[kRsp];
    return ret != 0;
  }
  bool ok = false;
  Dwarf_Op* ops = nullptr;
  std::size_t count = 0;
  Evaluation e;
  e.registers = &now;
  e.read = read;
  e.readData = readData;
  // The CFA must come first, because the rules for saved registers are mostly offsets from it.
  if (dwarf_frame_cfa(frame, &ops, &count) == 0 && count > 0 && evaluate(ops, count, e)) {
    cfa = e.result;
    e.cfa = cfa;
    e.haveCfa = true;
    // Registers start as unknown, and those whose rule is undefined or cannot be evaluated stay
    // so. `now` is still read below, so `caller` must be a different object.
    caller = Registers{};
    ok = true;
    for (int r = 0; r < kRegisters; ++r) {
      // Scratch room for libdw: `ops` may point into it, so the expression has to be evaluated
      // before the next register is asked for.
      Dwarf_Op mem[3];
      if (dwarf_frame_register(frame, r, mem, &ops, &count) != 0) continue;
      if (count == 0) {
        if (ops == nullptr) {  // same value
          caller.value[r] = now.value[r];
          caller.known[r] = now.known[r];
        }
        continue;  // else undefined
      }
      if (!evaluate(ops, count, e)) continue;
      std::uint64_t v = e.result;
      // Unless the expression gave the value itself, its result is the stack slot where the
      // register was saved, and the 8 bytes there are the value.
      if (!e.isValue && !read(e.result, &v, 8, readData)) continue;
      caller.value[r] = v;
      caller.known[r] = true;
    }
    // On x86-64 the CFA is by definition the stack pointer before the call pushed the return
    // address, so it is the caller's rsp whatever the loop found.
    caller.value[kRsp] = cfa;
    caller.known[kRsp] = true;
    // A return address that is undefined or 0 marks the outermost frame, so the walk ends there.
    ok = caller.known[kRip] && caller.value[kRip] != 0;
  }
  // dwarf_cfi_addrframe allocates the frame with malloc; only paths that have one reach this line.
  std::free(frame);
  return ok;
}

// ---- debugging information entries ------------------------------------------

struct ModuleDwarf {
  Dwfl_Module* module = nullptr;
  Dwarf* dwarf = nullptr;
  Dwarf_Addr bias = 0;
};

// Any address inside the module will do, its base included. False also covers a module that has no
// debugging information.
bool moduleDwarf(Dwfl* dwfl, DWORD64 address, ModuleDwarf& m) {
  m.module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
  if (!m.module) return false;
  m.dwarf = dwfl_module_getdwarf(m.module, &m.bias);
  return m.dwarf != nullptr;
}

// Looks through abstract origins and specifications, so an inlined or out-of-class instance finds
// the type given at its declaration. False where there is no type entry, which is how DWARF
// expresses void.
bool typeOf(Dwarf_Die* die, Dwarf_Die* type) {
  Dwarf_Attribute a;
  return dwarf_attr_integrate(die, DW_AT_type, &a) && dwarf_formref_die(&a, type);
}

// Through typedefs (when asked) and qualifiers.
Dwarf_Die peel(Dwarf_Die die, bool typedefs) {
  // The limit ends the loop even on a chain that refers back to itself. For `typedef const int T`,
  // peeling with typedefs gives int, and without them T itself.
  for (int guard = 0; guard < 16; ++guard) {
    const int tag = dwarf_tag(&die);
    const bool qualifier = tag == DW_TAG_const_type || tag == DW_TAG_volatile_type ||
                           tag == DW_TAG_restrict_type || tag == DW_TAG_atomic_type;
    if (!qualifier && !(typedefs && tag == DW_TAG_typedef)) break;
    Dwarf_Die next;
    // A qualifier over nothing, as in `const void`, stays as it is.
    if (!typeOf(&die, &next)) break;
    die = next;
  }
  return die;
}

// Null for an unnamed entry such as an anonymous union. The text belongs to the DWARF data and
// goes with the session.
const char* nameOf(Dwarf_Die* die) {
  Dwarf_Attribute a;
  if (dwarf_attr_integrate(die, DW_AT_name, &a)) return dwarf_formstring(&a);
  return nullptr;
}

// These entries have a type rather than being one, so callers must go through typeOf before asking
// for size or children.
bool isMemberLike(int tag) {
  return tag == DW_TAG_member || tag == DW_TAG_inheritance || tag == DW_TAG_variable ||
         tag == DW_TAG_formal_parameter;
}

bool isAggregate(int tag) {
  return tag == DW_TAG_structure_type || tag == DW_TAG_class_type || tag == DW_TAG_union_type;
}

// The data members and base classes of the structure a type (or member) is.
std::vector<ULONG> childrenOf(Dwarf_Die die) {
  std::vector<ULONG> out;
  // Only a member's own type, qualifiers and typedefs are looked through. A pointer is not, so a
  // member of type `Node*` has no children here and the caller must ask for the pointed-to type.
  if (isMemberLike(dwarf_tag(&die))) {
    Dwarf_Die type;
    if (!typeOf(&die, &type)) return out;
    die = type;
  }
  die = peel(die, true);
  if (!isAggregate(dwarf_tag(&die))) return out;
  Dwarf_Die child;
  if (dwarf_child(&die, &child) != 0) return out;
  do {
    // Static data members, marked as declarations, are left out because they take no room in the
    // object; methods and nested types are skipped too. The order is that of the debugging
    // information, so an index means the same child in every call.
    const int tag = dwarf_tag(&child);
    if ((tag == DW_TAG_member && !dwarf_hasattr(&child, DW_AT_declaration)) || tag == DW_TAG_inheritance)
      out.push_back(static_cast<ULONG>(dwarf_dieoffset(&child)));
  } while (dwarf_siblingof(&child, &child) == 0);
  return out;
}

DWORD basicTypeOf(Dwarf_Die die) {
  // Only base types have an answer; enumerations, pointers and structures give btNoType. Width is
  // not part of it: short and long are both btInt, and TI_GET_LENGTH tells them apart.
  die = peel(die, true);
  if (dwarf_tag(&die) != DW_TAG_base_type) return btNoType;
  Dwarf_Attribute a;
  Dwarf_Word encoding = 0;
  if (!dwarf_attr(&die, DW_AT_encoding, &a) || dwarf_formudata(&a, &encoding) != 0) return btNoType;
  switch (encoding) {
    case DW_ATE_signed_char:
    case DW_ATE_unsigned_char: return btChar;
    case DW_ATE_float: return btFloat;
    case DW_ATE_boolean: return btBool;
    case DW_ATE_UTF: return btWChar;
    case DW_ATE_unsigned: return btUInt;
    case DW_ATE_signed: return btInt;
    default: return btNoType;
  }
}

// References count as pointers, and classes, structures and unions share one tag. A tag not
// listed, such as a const qualifier, gives 0 because nothing is peeled here.
DWORD symTagOf(int tag) {
  switch (tag) {
    case DW_TAG_subprogram: return SymTagFunction;
    case DW_TAG_variable:
    case DW_TAG_formal_parameter:
    case DW_TAG_member: return SymTagData;
    case DW_TAG_structure_type:
    case DW_TAG_class_type:
    case DW_TAG_union_type: return 11;
    case DW_TAG_enumeration_type: return 12;
    case DW_TAG_subroutine_type: return 13;
    case DW_TAG_pointer_type:
    case DW_TAG_reference_type:
    case DW_TAG_rvalue_reference_type: return 14;
    case DW_TAG_array_type: return 15;
    case DW_TAG_base_type: return 16;
    case DW_TAG_typedef: return 17;
    case DW_TAG_inheritance: return 18;
    default: return 0;
  }
}

// Fills the data symbol of a variable or parameter at `pc` (module
// addresses biased by `bias`).
void describeVariable(Dwarf_Die* die, Dwarf_Die* function, Dwarf_Addr bias, std::uint64_t pc, DWORD64 modBase,
                      SYMBOL_INFO* symbol) {
  // These two are the caller's input and must survive the clearing; putName depends on MaxNameLen.
  const ULONG size = symbol->SizeOfStruct, max = symbol->MaxNameLen;
  std::memset(symbol, 0, sizeof(SYMBOL_INFO));
  symbol->SizeOfStruct = size;
  symbol->MaxNameLen = max;
  symbol->ModBase = modBase;
  symbol->Tag = SymTagData;
  const int tag = dwarf_tag(die);
  // Statics are described without a function and carry neither flag.
  if (function) symbol->Flags = tag == DW_TAG_formal_parameter ? SYMFLAG_PARAMETER : SYMFLAG_LOCAL;
  Dwarf_Die type;
  if (typeOf(die, &type)) {
    symbol->TypeIndex = static_cast<ULONG>(dwarf_dieoffset(&type));
    Dwarf_Word bytes = 0;
    if (dwarf_aggregate_size(&type, &bytes) == 0) symbol->Size = static_cast<ULONG>(bytes);
  }
  const char* name = nameOf(die);
  putName(symbol, name ? name : "");

  Dwarf_Attribute location;
  Dwarf_Op* expr = nullptr;
  std::size_t length = 0;
  bool placed = false;
  // Takes the location valid at `pc`, converted to the module's link-time address. Only
  // one-operator expressions are understood; everything else ends up as not placed.
  if (dwarf_attr_integrate(die, DW_AT_location, &location) &&
      dwarf_getlocation_addr(&location, pc - bias, &expr, &length, 1) == 1 && length == 1) {
    if (expr[0].atom == DW_OP_addr) {
      // The expression holds the link-time address: 0x4010 with a bias of 0x555555554000 becomes
      // 0x555555558010.
      symbol->Address = expr[0].number + bias;
      placed = true;
    } else if (expr[0].atom == DW_OP_fbreg && function) {
      // Frame-relative: usable when the frame base is the CFA.
      Dwarf_Attribute base;
      Dwarf_Op* baseExpr = nullptr;
      std::size_t baseLength = 0;
      if (dwarf_attr_integrate(function, DW_AT_frame_base, &base) &&
          dwarf_getlocation_addr(&base, pc - bias, &baseExpr, &baseLength, 1) == 1 && baseLength == 1 &&
          baseExpr[0].atom == DW_OP_call_frame_cfa) {
        // The caller adds the offset to the CFA, which StackWalk reports in AddrFrame. An offset
        // of -20 from a CFA of 0x7ffe1000 is 0x7ffe0fec.
        symbol->Flags |= SYMFLAG_REGREL;
        symbol->Address = expr[0].number;  // a signed offset from the frame address
        placed = true;
      }
    }
  }
  // Stands for any variable without a usable address, whether in a register, optimized away or
  // placed by a longer expression. enumerateStatics relies on it to drop such entries.
  if (!placed) symbol->Flags |= SYMFLAG_REGISTER;
}

// No mask, or "*", accepts everything, unnamed entries included. Any other mask is compared as a
// whole and with case; a star inside it is an ordinary character.
bool nameMatches(PCSTR mask, const char* name) {
  if (!mask || !*mask || std::strcmp(mask, "*") == 0) return true;
  return name && std::strcmp(mask, name) == 0;
}

// SYMBOL_INFO ends in its name, so the extra 1024 bytes are the room the name runs into. get()
// sets only the two size fields; the rest is undefined until the caller fills it.
struct SymbolBuffer {
  alignas(SYMBOL_INFO) unsigned char bytes[sizeof(SYMBOL_INFO) + 1024];
  SYMBOL_INFO* get() {
    auto* s = reinterpret_cast<SYMBOL_INFO*>(bytes);
    s->SizeOfStruct = sizeof(SYMBOL_INFO);
    s->MaxNameLen = 1024;
    return s;
  }
};

// The module's functions and static variables, walking namespaces.
bool enumerateStatics(Dwarf_Die* parent, Dwarf_Addr bias, DWORD64 modBase, PCSTR mask,
                      PSYM_ENUMERATESYMBOLS_CALLBACK callback, PVOID user) {
  // The result says whether to go on: false means the callback asked to stop and is passed up
  // through the recursion, while an entry without children is simply done.
  Dwarf_Die child;
  if (dwarf_child(parent, &child) != 0) return true;
  do {
    const int tag = dwarf_tag(&child);
    if (tag == DW_TAG_namespace) {
      if (!enumerateStatics(&child, bias, modBase, mask, callback, user)) return false;
      continue;
    }
    if (dwarf_hasattr(&child, DW_AT_declaration)) continue;
    // This is the plain source name without namespace or parameters, so a mask has to be "push"
    // rather than "queue::push".
    const char* name = nameOf(&child);
    if (!name || !nameMatches(mask, name)) continue;
    SymbolBuffer buffer;
    SYMBOL_INFO* symbol = buffer.get();
    if (tag == DW_TAG_subprogram) {
      Dwarf_Addr low = 0;
      // A function that exists only inlined has no code of its own, hence no start address, and is
      // skipped.
      if (dwarf_lowpc(&child, &low) != 0) continue;
      std::memset(symbol, 0, sizeof(SYMBOL_INFO));
      symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
      symbol->MaxNameLen = 1024;
      symbol->ModBase = modBase;
      symbol->Tag = SymTagFunction;
      symbol->Address = low + bias;
      // For a function the id is that of its own entry, not of its return type; Size stays 0 from
      // the clearing.
      symbol->TypeIndex = static_cast<ULONG>(dwarf_dieoffset(&child));
      putName(symbol, name);
    } else if (tag == DW_TAG_variable) {
      // Named constants are not variables.
      Dwarf_Die type;
      // Only a type that is const at the top counts: `const int kMax` is skipped, while `const
      // char* name` is a pointer and stays.
      if (typeOf(&child, &type) && dwarf_tag(&type) == DW_TAG_const_type) continue;
      // There is no current instruction for a static, so pc is 0; its location is normally one
      // fixed address expression.
      describeVariable(&child, nullptr, bias, 0, modBase, symbol);
      if (symbol->Flags & SYMFLAG_REGISTER) continue;  // no storage of its own
    } else {
      continue;
    }
    // The symbol lives in this loop pass's buffer, so the callback must copy what it wants to
    // keep.
    if (!callback(symbol, symbol->Size, user)) return false;
  } while (dwarf_siblingof(&child, &child) == 0);
  return true;
}

}  // namespace

bool safeRead(std::uint64_t address, void* out, std::size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), out, size, &got) &&
         got == size;
}

// Changes `context` only on success, but `cfa` may be written even when this returns false.
bool unwindFrom(CONTEXT& context, bool interrupted, std::uint64_t& cfa) {
  Session& s = session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Registers now, caller;
  fromContext(context, now);
  if (!unwindOne(dwflOf(s), now, interrupted, readSelf, nullptr, caller, cfa)) return false;
  toContext(caller, context);
  return true;
}

// Searches the module's symbol table rather than its DWARF entries. `start` is the address minus
// the offset into the symbol: 0x401136 at offset 0x10 gives 0x401126. `size` is the symbol's own
// and is 0 if the table records none.
bool functionFromDebugInformation(std::uint64_t address, std::string& name, std::uint64_t& start, std::uint64_t& size) {
  Session& s = session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Dwfl* dwfl = dwflOf(s);
  Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
  if (!module) return false;
  GElf_Off offset = 0;
  GElf_Sym sym{};
  const char* found = dwfl_module_addrinfo(module, address, &offset, &sym, nullptr, nullptr, nullptr);
  if (!found) return false;
  // Without the symbol version ("__libc_start_main@@GLIBC_2.34").
  std::string plain = found;
  const std::size_t at = plain.find('@');
  // An '@' in first place is part of the name; cutting there would leave nothing.
  if (at != std::string::npos && at > 0) plain.resize(at);
  name = demangled(plain.c_str());
  start = address - offset;
  size = sym.st_size;
  return true;
}

// Closing first makes the module list be read anew, at the cost of the current scope and the file
// names handed out.
bool openSession() {
  Session& s = session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  closeSession(s);
  return dwflOf(s) != nullptr;
}

// Later calls still work, because dwflOf opens a new session on demand.
void endSession() {
  Session& s = session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  closeSession(s);
}

}  // namespace vistrel::dbghelp

namespace dh = vistrel::dbghelp;

namespace {

// The entries that need the debugging information, offered by the
// debug-help library by name once this part is in the program.
FARPROC lookUpDwarfEntry(const char* name) {
  struct Entry {
    const char* name;
    FARPROC proc;
  };
  // An entry point missing from this table cannot be found by name through this lookup; names are
  // compared exactly.
  static const Entry kEntries[] = {
      {"SymEnumSymbols", reinterpret_cast<FARPROC>(&SymEnumSymbols)},
      {"SymSetContext", reinterpret_cast<FARPROC>(&SymSetContext)},
      {"SymGetLineFromAddr", reinterpret_cast<FARPROC>(&SymGetLineFromAddr)},
      {"StackWalk", reinterpret_cast<FARPROC>(&StackWalk)},
      {"SymFunctionTableAccess", reinterpret_cast<FARPROC>(&SymFunctionTableAccess)},
      {"SymGetTypeInfo", reinterpret_cast<FARPROC>(&SymGetTypeInfo)},
  };
  for (const Entry& e : kEntries)
    if (std::strcmp(name, e.name) == 0) return e.proc;
  return nullptr;
}

// Before the static objects that may install a crash report look the
// entries up.
struct RegisterDwarf {
  // Hands over two things: the hooks behind the shared functions, and the by-name lookup for the
  // remaining entries. No session is opened here; that waits for the first use.
  RegisterDwarf() {
    dh::DebugInformation hooks;
    hooks.open = dh::openSession;
    hooks.end = dh::endSession;
    hooks.function = dh::functionFromDebugInformation;
    hooks.unwind = dh::unwindFrom;
    dh::setDebugInformation(hooks);
    vistrel::win32::registerBuiltinModule("DBGHELP", lookUpDwarfEntry);
  }
};
// Lower priorities are constructed earlier, and objects without one come last, so this runs before
// ordinary static objects in any source file.
__attribute__((init_priority(201))) RegisterDwarf g_registeredDwarf;

}  // namespace

BOOL SymGetLineFromAddr(HANDLE, DWORD64 address, PDWORD displacement, IMAGEHLP_LINE* line) {
  if (!line) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Dwfl* dwfl = dh::dwflOf(s);
  Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
  Dwfl_Line* found = module ? dwfl_module_getsrc(module, address) : nullptr;
  Dwarf_Addr lineAddress = 0;
  int number = 0;
  const char* file = found ? dwfl_lineinfo(found, &lineAddress, &number, nullptr, nullptr, nullptr) : nullptr;
  if (!file) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  // Copied because libdwfl's string would not be the caller's to keep; the copy lasts until
  // SymCleanup or the next SymInitialize.
  s.texts.emplace_back(file);
  line->LineNumber = static_cast<DWORD>(number);
  line->FileName = s.texts.back().data();
  line->Address = lineAddress;
  line->Key = nullptr;
  // Bytes from the start of the line's code: address 0x401139 in a line that starts at 0x401136
  // gives 3.
  if (displacement) *displacement = static_cast<DWORD>(address - lineAddress);
  return TRUE;
}

// The result is libdw's CFI handle, not a Windows function entry. The session owns it, so it must
// not be freed. StackWalk ignores the routine passed to it and finds the tables itself.
PVOID SymFunctionTableAccess(HANDLE, DWORD64 address) {
  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Dwfl* dwfl = dh::dwflOf(s);
  Dwfl_Module* module = dwfl ? dwfl_addrmodule(dwfl, address) : nullptr;
  if (!module) return nullptr;
  Dwarf_Addr bias = 0;
  if (Dwarf_CFI* cfi = dwfl_module_eh_cfi(module, &bias)) return cfi;
  return dwfl_module_dwarf_cfi(module, &bias);
}

// Each call reports the frame `context` describes and then moves `context` to the caller, so the
// same frame and context must be passed until it returns FALSE. The caller zeroes Reserved before
// the first call, since the progress of the walk is kept there.
BOOL StackWalk(DWORD machine, HANDLE process, HANDLE, STACKFRAME* frame, PVOID context,
               PREAD_PROCESS_MEMORY_ROUTINE read, PFUNCTION_TABLE_ACCESS_ROUTINE, PGET_MODULE_BASE_ROUTINE,
               PTRANSLATE_ADDRESS_ROUTINE) {
  if (machine != IMAGE_FILE_MACHINE_AMD64 || !frame || !context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reserved[0]: frames reported so far; Reserved[1]: the walk has ended.
  if (frame->Reserved[1]) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  auto* c = static_cast<CONTEXT*>(context);
  const bool first = frame->Reserved[0] == 0;
  // On the first call the start given in the frame wins over the context. Later calls take both
  // registers from the context as the previous step left it.
  if (first && frame->AddrPC.Offset) c->Rip = frame->AddrPC.Offset;
  if (first && frame->AddrStack.Offset) c->Rsp = frame->AddrStack.Offset;

  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  dh::CallerReader through{read, process};
  // With a read routine, stack memory is read through it from `process`; without one, from this
  // process.
  const dh::MemoryReader reader = read ? dh::readThrough : dh::readSelf;
  void* readerData = read ? &through : nullptr;
  dh::Registers now, caller;
  dh::fromContext(*c, now);
  std::uint64_t cfa = 0;
  // Only the first frame was interrupted in mid-run; `first` therefore decides whether the pc is
  // taken as it is or as a return address.
  const bool stepped = dh::unwindOne(dh::dwflOf(s), now, first, reader, readerData, caller, cfa);

  // A caller's return address points after its call; the address reported
  // is the call's last byte, so that its function, line and scope are those
  // of the call even when the call ends the function.
  const DWORD64 pc = now.value[dh::kRip];
  // So a first pc of 0x401136 is reported unchanged, while a return address of 0x401160 in the
  // next frame is reported as 0x40115f.
  frame->AddrPC = {first ? pc : pc - 1, 0, AddrModeFlat};
  frame->AddrStack = {now.value[dh::kRsp], 0, AddrModeFlat};
  if (stepped) {
    frame->AddrFrame = {cfa, 0, AddrModeFlat};
    frame->AddrReturn = {caller.value[dh::kRip], 0, AddrModeFlat};
    dh::toContext(caller, *c);
  } else {
    // Nothing can be said about a frame at address 0, so the walk ends without reporting it.
    if (pc == 0) {
      SetLastError(dh::kErrorNotFound);
      return FALSE;
    }
    // The outermost frame is still reported, with the stack pointer in place of a CFA and no
    // return address. The mark makes the next call fail.
    frame->AddrFrame = {now.value[dh::kRsp], 0, AddrModeFlat};
    frame->AddrReturn = {0, 0, AddrModeFlat};
    frame->Reserved[1] = 1;
  }
  ++frame->Reserved[0];
  return TRUE;
}

BOOL SymSetContext(HANDLE, IMAGEHLP_STACK_FRAME* frame, PVOID) {
  if (!frame) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // Stored before the check, so the scope changes even when this returns FALSE. For a caller's
  // frame the address should be the one StackWalk reported, which lies inside the call.
  s.scopePc = frame->InstructionOffset;
  s.haveScope = true;
  dh::ModuleDwarf m;
  Dwarf_Addr bias = 0;
  if (!dh::moduleDwarf(dh::dwflOf(s), s.scopePc, m) || !dwfl_module_addrdie(m.module, s.scopePc, &bias)) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  return TRUE;
}

// A non-zero base lists the functions and statics of that module; base 0 lists the variables and
// parameters visible at the address set by SymSetContext. A callback that returns zero stops the
// listing, and the result is still TRUE. The lock is held throughout, and the session must stay
// open until this returns.
BOOL SymEnumSymbols(HANDLE, ULONG64 base, PCSTR mask, PSYM_ENUMERATESYMBOLS_CALLBACK callback, PVOID user) {
  if (!callback) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  Dwfl* dwfl = dh::dwflOf(s);
  if (base != 0) {
    dh::ModuleDwarf m;
    if (!dh::moduleDwarf(dwfl, base, m)) {
      SetLastError(dh::kErrorNotFound);
      return FALSE;
    }
    const DWORD64 modBase = dh::imageBase(base);
    Dwarf_CU* unit = nullptr;
    Dwarf_Die cuDie, subDie;
    uint8_t unitType = 0;
    Dwarf_Half version = 0;
    // Starts from a null unit and steps to the next one each time until the result is no longer 0.
    while (dwarf_get_units(m.dwarf, unit, &unit, &version, &unitType, &cuDie, &subDie) == 0) {
      // Type units and partial units are passed over; they are not where a program's functions and
      // variables are listed.
      if (unitType != DW_UT_compile) continue;
      if (!dh::enumerateStatics(&cuDie, m.bias, modBase, mask, callback, user)) break;
    }
    return TRUE;
  }
  if (!s.haveScope) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  const std::uint64_t pc = s.scopePc;
  dh::ModuleDwarf m;
  Dwarf_Addr bias = 0;
  Dwarf_Die* cu = dh::moduleDwarf(dwfl, pc, m) ? dwfl_module_addrdie(m.module, pc, &bias) : nullptr;
  if (!cu) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  Dwarf_Die* scopes = nullptr;
  // The scopes come innermost first, in an array from malloc that is freed below.
  const int count = dwarf_getscopes(cu, pc - bias, &scopes);
  // No scope at the address is not an error: there is just nothing to list.
  if (count <= 0) return TRUE;
  int functionAt = -1;
  // Finds the nearest enclosing function, inlined or not. For a block, its function and the
  // compilation unit this gives 1, so the loop below visits the block and the function but not the
  // unit's globals.
  for (int i = 0; i < count && functionAt < 0; ++i) {
    const int tag = dwarf_tag(&scopes[i]);
    if (tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine) functionAt = i;
  }
  const DWORD64 modBase = dh::imageBase(pc);
  bool going = functionAt >= 0;
  // Going outward reports an inner variable before an outer one of the same name. Only direct
  // children are looked at, so sibling blocks that do not hold the address stay out.
  for (int i = 0; going && i <= functionAt; ++i) {
    Dwarf_Die child;
    if (dwarf_child(&scopes[i], &child) != 0) continue;
    do {
      const int tag = dwarf_tag(&child);
      if (tag != DW_TAG_variable && tag != DW_TAG_formal_parameter) continue;
      const char* name = dh::nameOf(&child);
      if (!dh::nameMatches(mask, name)) continue;
      dh::SymbolBuffer buffer;
      SYMBOL_INFO* symbol = buffer.get();
      dh::describeVariable(&child, &scopes[functionAt], bias, pc, modBase, symbol);
      if (!callback(symbol, symbol->Size, user)) {
        // `break` leaves only the inner loop; the flag ends the outer one, so that the scopes are
        // still freed.
        going = false;
        break;
      }
    } while (dwarf_siblingof(&child, &child) == 0);
  }
  std::free(scopes);
  return TRUE;
}

// What `info` points to depends on the request: a DWORD for most, a ULONG64 for the length, a
// WCHAR pointer for the name and a parameter block for the children. `typeId` is only meaningful
// with the module it came from.
BOOL SymGetTypeInfo(HANDLE, DWORD64 moduleBase, ULONG typeId, IMAGEHLP_SYMBOL_TYPE_INFO type, PVOID info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  dh::Session& s = dh::session();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  dh::ModuleDwarf m;
  Dwarf_Die die;
  if (!dh::moduleDwarf(dh::dwflOf(s), moduleBase, m) || !dwarf_offdie(m.dwarf, typeId, &die)) {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  }
  const int tag = dwarf_tag(&die);
  auto fail = [] {
    SetLastError(dh::kErrorNotFound);
    return FALSE;
  };
  switch (type) {
    case TI_GET_SYMTAG:
      *static_cast<DWORD*>(info) = dh::symTagOf(tag);
      return TRUE;
    case TI_GET_SYMNAME: {
      // Qualifiers have no name, so `const Point` answers "Point". Typedefs are not peeled and
      // keep their own name; members give the member's name.
      Dwarf_Die named = dh::isMemberLike(tag) ? die : dh::peel(die, false);
      const char* name = dh::nameOf(&named);
      if (!name) return fail();
      const std::size_t n = std::strlen(name);
      // The caller owns the text and releases it with LocalFree.
      auto* wide = static_cast<WCHAR*>(LocalAlloc(0, (n + 1) * sizeof(WCHAR)));
      if (!wide) return fail();
      // One byte becomes one WCHAR. The cast avoids sign extension: byte 0xC3 becomes 0x00C3, not
      // 0xFFC3.
      for (std::size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(name[i]);
      wide[n] = 0;
      *static_cast<WCHAR**>(info) = wide;
      return TRUE;
    }
    case TI_GET_CHILDRENCOUNT:
      *static_cast<DWORD*>(info) = static_cast<DWORD>(dh::childrenOf(die).size());
      return TRUE;
    case TI_FINDCHILDREN: {
      auto* params = static_cast<TI_FINDCHILDREN_PARAMS*>(info);
      const std::vector<ULONG> children = dh::childrenOf(die);
      if (params->Count < children.size() + params->Start) {
        // The caller's room must hold every child it asked for.
        if (params->Start >= children.size()) return fail();
      }
      // Stops at whichever ends first, the caller's room or the children. With 5 children, Start 3
      // and Count 4, two ids are written and the last two places stay untouched.
      for (ULONG i = 0; i < params->Count && params->Start + i < children.size(); ++i)
        params->ChildId[i] = children[params->Start + i];
      return TRUE;
    }
    case TI_GET_OFFSET: {
      Dwarf_Attribute a;
      Dwarf_Word offset = 0;
      if (tag != DW_TAG_member && tag != DW_TAG_inheritance) return fail();
      // Without a location attribute, as for union members, the offset stays 0. One given as an
      // expression rather than a number, as for a virtual base, fails.
      if (dwarf_attr(&die, DW_AT_data_member_location, &a) && dwarf_formudata(&a, &offset) != 0) return fail();
      *static_cast<DWORD*>(info) = static_cast<DWORD>(offset);
      return TRUE;
    }
    case TI_GET_TYPE:
    case TI_GET_TYPEID: {
      Dwarf_Die target;
      // Goes one step: from a member to its type, a pointer to its target, a typedef to what it
      // names. `void*` has no target entry and fails.
      if (!dh::typeOf(&die, &target)) return fail();
      *static_cast<DWORD*>(info) = static_cast<DWORD>(dwarf_dieoffset(&target));
      return TRUE;
    }
    case TI_GET_LENGTH: {
      Dwarf_Die sized = die;
      // A member has no size of its own here, so its type is measured; a type without a known
      // size, such as an incomplete structure, fails.
      if (dh::isMemberLike(tag) && !dh::typeOf(&die, &sized)) return fail();
      Dwarf_Word bytes = 0;
      if (dwarf_aggregate_size(&sized, &bytes) != 0) return fail();
      *static_cast<ULONG64*>(info) = bytes;
      return TRUE;
    }
    case TI_GET_BASETYPE: {
      // A member must first be turned into its type with TI_GET_TYPEID; the basic type is then
      // asked for with that id.
      if (dh::isMemberLike(tag)) return fail();
      const DWORD basic = dh::basicTypeOf(die);
      if (basic == btNoType) return fail();
      *static_cast<DWORD*>(info) = basic;
      return TRUE;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}
