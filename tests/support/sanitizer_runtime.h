// The runtime of the sanitizer a build is made with (scripts/ubsan.sh). Every
// library and program of such a build needs it, the test program itself
// included, so a test of what a deliverable links may let it pass.
#pragma once

#include <dlfcn.h>

#include <string>

namespace vistrel::test {

// True when `lib` (a name a library needs) is the undefined-behaviour
// sanitizer's runtime and this test program has it loaded, that is when the
// tree is built with the sanitizer.
inline bool isSanitizerRuntimeOfThisBuild(const std::string& lib) {
  return lib.rfind("libubsan.so", 0) == 0 && ::dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

}  // namespace vistrel::test
