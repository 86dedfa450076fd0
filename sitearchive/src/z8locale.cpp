// The library's UTF-8 locale: the user's default locale with its wide/narrow
// converter replaced by boost's UTF-8 converter. Made when the library is
// loaded, destroyed when it is unloaded.
#define BOOST_UTF8_BEGIN_NAMESPACE namespace Orno::detail {
#define BOOST_UTF8_END_NAMESPACE }
#define BOOST_UTF8_DECL
#include <boost/detail/utf8_codecvt_facet.hpp>
#include <boost/detail/utf8_codecvt_facet.ipp>
#undef BOOST_UTF8_BEGIN_NAMESPACE
#undef BOOST_UTF8_END_NAMESPACE
#undef BOOST_UTF8_DECL

#include <stdexcept>

#include "z8object.h"

namespace Orno {
namespace {

std::locale makeUtf8Locale() {
  std::locale user = std::locale::classic();
  try {
    user = std::locale("");
  } catch (const std::runtime_error&) {
    // A user locale the system does not have: the converter is all that
    // matters here, so the classic locale serves as the base.
  }
  return std::locale(user, new detail::utf8_codecvt_facet);
}

}  // namespace

const std::locale& utf8Locale() {
  // Safe to reach from any static initialiser of the library.
  static const std::locale locale = makeUtf8Locale();
  return locale;
}

namespace {
// Made at load rather than on first use.
const std::locale& g_loaded = utf8Locale();
}  // namespace

}  // namespace Orno
