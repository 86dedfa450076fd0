// Video save brackets and the section deletion. The deletion needs the
// store's writer side, which this core does not have yet: it reports
// failure. The clip copy is SearchCore_clip.cpp.
#include "searchcore/ISearchCore.h"

using namespace searchcore;

void ISearchCore::BeginSaveVideo() { m_bQueryMode = true; }

void ISearchCore::EndSaveVideo() { m_bQueryMode = false; }

int ISearchCore::deleteSection(const BYTE cameraFlags[kMaxCameras], LONG from, LONG to) { return 0; }
