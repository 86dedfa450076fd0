// The guarded call of Z8Object: a structured exception frame whose filter
// writes a crash report for anything that leaves the method, inside the
// catch clauses that hand thrown exceptions to the hooks.
#include <stdexcept>
#include <typeinfo>

#include "dbghelp.h"
#include "z8crash.h"
#include "z8object.h"

namespace Orno {

bool Z8Object::safeInvoke(Method method) {
  try {
    vistrel::dbghelp::runWithExceptionFilter(
        [&] { (this->*method)(); },
        [](EXCEPTION_POINTERS* exception) { Z8CrashReporter::handleException(exception, u"Z8Thread"); });
    return true;
  } catch (const Z8Exception& e) {
    onException(e);
  } catch (const Z8Object& o) {
    onObjectException(o);
  } catch (const std::domain_error& e) {
    onStdException(e);
  } catch (const std::invalid_argument& e) {
    onStdException(e);
  } catch (const std::length_error& e) {
    onStdException(e);
  } catch (const std::out_of_range& e) {
    onStdException(e);
  } catch (const std::logic_error& e) {
    onStdException(e);
  } catch (const std::range_error& e) {
    onStdException(e);
  } catch (const std::overflow_error& e) {
    onStdException(e);
  } catch (const std::runtime_error& e) {
    onStdException(e);
  } catch (const std::bad_alloc& e) {
    onStdException(e);
  } catch (const std::bad_cast& e) {
    onStdException(e);
  } catch (const std::bad_typeid& e) {
    onStdException(e);
  } catch (const std::bad_exception& e) {
    onStdException(e);
  } catch (const std::exception& e) {
    onStdException(e);
  } catch (...) {
    onOtherException();
  }
  return false;
}

}  // namespace Orno
