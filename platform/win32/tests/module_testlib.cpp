// A small shared library that the module tests load by its Windows name
// ("ProcTestMod.dll" -> libProcTestMod.so).
namespace {
int g_calls = 0;  // starts again at 0 each time the library is loaded
}

extern "C" __attribute__((visibility("default"))) int proctestmod_add(int a, int b) { return a + b; }
extern "C" __attribute__((visibility("default"))) int proctestmod_bump() { return ++g_calls; }
