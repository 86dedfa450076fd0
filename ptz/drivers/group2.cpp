// The protocol objects of driver group 2.
#include "factory.h"

namespace ptz {

DrPTZ* MakeDriverGroup2(int) { return nullptr; }

}  // namespace ptz
