// The type-2 catalogue rows of family group 1.
#include "factories.h"

namespace Orno {

Z8CatalogueRows videoServerRowsGroup1() { return {}; }

}  // namespace Orno
