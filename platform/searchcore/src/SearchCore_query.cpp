// Query brackets. The searches themselves run through the play modes of the
// playback side; these calls only switch the core's query state.
#include "searchcore/ISearchCore.h"

void ISearchCore::BeginQuery() { m_bQueryMode = true; }

void ISearchCore::EndQuery(LONG) {
  m_bQueryMode = false;
  m_bQueryImage = false;
}

void ISearchCore::BeginQueryImage() { m_bQueryImage = true; }

void ISearchCore::EndQueryImage() { m_bQueryImage = false; }
