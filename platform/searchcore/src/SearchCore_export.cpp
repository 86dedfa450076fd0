// Video save brackets. The audio modes of a save are served by the
// playback side (SearchCore_playback.cpp); the section deletion is
// SearchCore_delete.cpp, the clip copy SearchCore_clip.cpp.
#include "searchcore/ISearchCore.h"

using namespace searchcore;

void ISearchCore::BeginSaveVideo() {
  m_bQueryMode = true;
  m_bSaveVideo = true;
  m_bExportAudioFresh = true;
}

void ISearchCore::EndSaveVideo() {
  m_bQueryMode = false;
  m_bSaveVideo = false;
  if (m_pCurIndex == &m_exportAudioRecord) m_pCurIndex = nullptr;
}
