// The remote source's settings and the remote clip copy. The source itself
// (connecting, logging in, dates, days and frames over the recorder
// protocol) is the playback side's. Remote clip copies are not served yet:
// they are answered with code kErrRemoteNoClips (the program then copies
// locally) and a cancel with kMsgRemoteEnded.
#include <cstring>

#include "searchcore/ISearchCore.h"

using namespace searchcore;

void ISearchCore::SetNetwork(bool lan, const char* addressOrPhone, int port, int hostKind, int flags) {
  m_bNetworkLan = lan;
  std::memset(m_networkAddress, 0, sizeof m_networkAddress);
  if (addressOrPhone) std::strncpy(m_networkAddress, addressOrPhone, sizeof m_networkAddress - 1);
  m_nNetworkPort = port;
  m_nNetworkHostKind = hostKind;
  m_nNetworkFlags = flags;
}

bool ISearchCore::IsGuardUseModem() { return false; }

void ISearchCore::ReqClipCopyScopeList(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t cameraMask) {
  PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopyMeasureSize(BYTE* area, std::uint32_t packedBegin, std::uint32_t packedEnd, std::uint32_t freeBytes,
                                         BYTE textIn) {
  PostNotServed(kErrRemoteNoClips);
}

void ISearchCore::ReqClipCopySize(BYTE* area) { PostNotServed(kErrRemoteNoClips); }

void ISearchCore::ReqClipCopyPassword(BYTE* area, BYTE one, const char* password) {}

void ISearchCore::ReqClipCopyData(BYTE* area, BYTE first) { PostNotServed(kErrRemoteNoClips); }

void ISearchCore::ReqClipCopyCancel(BYTE* area) {
  if (m_bStarted) Post(kMsgRemoteEnded);
}
