// The type-2 catalogue rows of family group 2.
#include "factories.h"

namespace Orno {

Z8CatalogueRows videoServerRowsGroup2() { return {}; }

}  // namespace Orno
