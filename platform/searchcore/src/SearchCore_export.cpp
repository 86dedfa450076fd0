// Video save and local clip copy brackets, the bank space answer and the
// section deletion. The bank space measurement and the deletion need the
// store's writer side, which this core does not have yet: a bank space
// request is answered with kMsgError (the program ends the clip copy) and a
// deletion reports failure.
#include "searchcore/ISearchCore.h"

using namespace searchcore;

void ISearchCore::BeginSaveVideo() { m_bQueryMode = true; }

void ISearchCore::EndSaveVideo() { m_bQueryMode = false; }

void ISearchCore::BeginClipCopy() { m_bClipCopy = true; }

void ISearchCore::EndClipCopy() { m_bClipCopy = false; }

bool ISearchCore::ReqBankSpace(LONG begin, LONG end) {
  if (!m_bStarted || end < begin) return false;
  PostNotServed(kErrNotAvailable);
  return true;
}

void ISearchCore::GetBankSpaceResult(std::uint32_t* frames, std::uint64_t* videoBytes, std::uint32_t* audioBlocks, std::uint64_t* unused1,
                                     std::int32_t* firstTime, std::int32_t* unused2) {
  if (frames) *frames = 0;
  if (videoBytes) *videoBytes = 0;
  if (audioBlocks) *audioBlocks = 0;
  if (unused1) *unused1 = 0;
  if (firstTime) *firstTime = 0;
  if (unused2) *unused2 = 0;
}

int ISearchCore::deleteSection(const BYTE cameraFlags[kMaxCameras], LONG from, LONG to) { return 0; }
