// The protocol objects of driver group 5.
#include "factory.h"

namespace ptz {

DrPTZ* MakeDriverGroup5(int) { return nullptr; }

}  // namespace ptz
