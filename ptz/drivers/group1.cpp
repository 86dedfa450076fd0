// The protocol objects of driver group 1.
#include "factory.h"

namespace ptz {

DrPTZ* MakeDriverGroup1(int) { return nullptr; }

}  // namespace ptz
