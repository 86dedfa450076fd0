// Test hooks of the COM and XML DOM stand-in.
#pragma once

namespace vistrel::msxml {

// COM objects (documents, nodes, lists, parse and error information) alive
// in the process, and BSTRs not yet freed. Tests compare them before and
// after a piece of code to find leaked or over-released references.
long liveObjects();
long liveStrings();

// While false, CoCreateInstance reports the DOM document class as not
// registered (REGDB_E_CLASSNOTREG), as on a machine without it.
void setDomClassRegistered(bool registered);

}  // namespace vistrel::msxml
