// The protocol objects of driver group 4.
#include "factory.h"

namespace ptz {

DrPTZ* MakeDriverGroup4(int) { return nullptr; }

}  // namespace ptz
