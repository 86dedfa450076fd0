// The type-2 catalogue rows of family group 3.
#include "factories.h"

namespace Orno {

Z8CatalogueRows videoServerRowsGroup3() { return {}; }

}  // namespace Orno
