// The protocol objects of driver group 3.
#include "factory.h"

namespace ptz {

DrPTZ* MakeDriverGroup3(int) { return nullptr; }

}  // namespace ptz
