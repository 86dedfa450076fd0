// The clip writer: object, clip file set-up, player program, worker threads,
// and the conversion of the core's items into the clip storage's records.
#include <afxwin.h>

#include <algorithm>
#include <cstring>

#include "program_base/AppVersion.h"
#include "date_time.h"
#include "ClipFile.h"
#include "export/SaveReelbox.h"
#include "WholeFile.h"
#include "export/VideoExportBurner.h"
#include "orno/date_time.h"
#include "orno/exception.h"
#include "orno/file_handle.h"
#include "orno/globals.h"
#include "orno/share_one_file.h"
#include "searchcore/IRegistry.h"

namespace {

// The two sizes give a block of 65536 bytes: 1310720 / 20 and 1048576 / 16.
constexpr std::uint32_t kStepBytes = 1310720;   // 20 blocks
constexpr std::uint32_t kPauseBytes = 1048576;  // 16 blocks
// How long an abort waits for the pre-allocation thread to let go of the
// output file, and how often it tries to delete it.
constexpr DWORD kPreallocJoinMs = 2000;
constexpr int kDeleteTries = 20;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

using clipbuild::Fields;
using clipbuild::LocalFields;

// Builds a key from local calendar time with whole seconds; its first and last parts are zero.
// Begin uses it for both ends of the clip's range.
Orno::RecordKey SecondKey(std::int32_t time) {
  const Fields f = LocalFields(time);
  return Orno::RecordKey(0, Orno::packDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 0);
}

// Goes by the drive letter alone; the empty check comes first because path[0] needs a character.
bool IsSystemDrive(const CString& path) { return !path.IsEmpty() && (path[0] == 'C' || path[0] == 'c'); }

}  // namespace

bool IsKeyFrameKind(int kind) { return kind == 1 || kind == 7 || kind == 8 || kind == 13; }

// ---- object ---------------------------------------------------------------------

CSaveReelbox::CSaveReelbox() {
  m_range.clear();
  // Owned by this object and deleted last in the destructor, after the writer and the storages
  // have been closed.
  m_pDisk = new Orno::FjordDisk(new Orno::PFileManagerShareOneFile);
  char own[1024] = {};
  ::GetModuleFileNameA(nullptr, own, sizeof own - 1);
  // The buffer is zero-filled and one byte is held back from the call, so a path that gets cut off
  // still ends in a zero.
  CString path(own);
  const int slash = path.ReverseFind('\\');
  if (slash >= 0) path = path.Left(slash);
  m_strPlayerPath = path + "\\Reelbox.exe";
  Reset();
  // Reset leaves m_bBurn alone, because Finish calls Reset and afterwards still tests m_bBurn to
  // start the burner. It therefore needs its own first value here.
  m_bBurn = false;
  m_bBurnDone = false;
}

CSaveReelbox::~CSaveReelbox() {
  WaitForPreallocation(kPreallocJoinMs);
  if (m_hPreallocThread) ::CloseHandle(m_hPreallocThread);
  if (m_hBurnerThread) ::CloseHandle(m_hBurnerThread);
  if (m_writer.sectionOpen()) m_writer.closeSection();
  m_writer.end();
  // The storage leaves the set before the set closes, and is detached only after that. Keep this
  // order, with the disk object deleted last.
  if (m_storageSet.isOpen()) {
    m_storageSet.removeStorage(&m_storage);
    m_storageSet.close();
  }
  if (m_storage.attached) m_storage.detach();
  delete m_pDisk;
  m_pDisk = nullptr;
}

void CSaveReelbox::SetDialog(CSaveReelboxDlg* dialog, HWND mainWnd) {
  m_pDialog = dialog;
  // A null window keeps the one set earlier, so the dialog can be changed or cleared without
  // losing the target of Post.
  if (mainWnd) m_hMainWnd = mainWnd;
}

void CSaveReelbox::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
  // Posting does not wait for the main window, so the worker threads can report and end even while
  // that window waits for them. Without a window the notice is dropped.
  if (m_hMainWnd) ::PostMessageA(m_hMainWnd, message, wParam, lParam);
}

void CSaveReelbox::SetPassword(bool enabled, const char* text) {
  // The flag follows `enabled` alone; a null text with `enabled` set is digested like an empty
  // one.
  m_storage.password.set = enabled ? 1 : 0;
  Orno::digestText(m_storage.password, enabled && text ? text : "");
}

DWORD* CSaveReelbox::CurrentPackedTime(DWORD* out) {
  const Orno::PackedDateTime packed = Orno::packTime(static_cast<std::int32_t>(::time(nullptr)));
  *out = packed.bits;
  // Returning `out` lets a caller read the value within the same expression, as WriteClipHeader
  // does.
  return out;
}

// Puts back what one pass changes as items go by. FinishMeasuring calls it so that the writing
// pass starts from the same state as the measuring pass and converts the items alike; range,
// camera masks and header stay as they are.
void CSaveReelbox::ResetPassState() {
  for (bool& seen : m_bKeyFrameSeen) seen = false;
  m_converter.ResetPass();
  m_bAudioRequestPending = true;
  m_bTextInRequestPending = true;
  m_bAudioSeen = false;
  m_bAudioRetried = false;
  m_bStartPlayback = true;
  m_nVideoFrames = 0;
  m_nOtherFrames = 0;
}

// Clears the camera masks and the whole clip header too, so cameras and titles must be set again
// through SetCameraTitle before another part. It does not touch m_bWriting, m_bFileCreated or
// m_bBurn; Finish and Abort handle the first two themselves.
void CSaveReelbox::Reset() {
  ResetPassState();
  m_nTextInChannel = 0;
  m_bBurnDone = false;
  m_bBurnerRunning = false;
  m_bMeasuring = false;
  m_range.clear();
  m_dwCameraMask = 0;
  m_dwTextInCameraMask = 0;
  m_transaction.clear();
  m_storage.clipHeader.clear();
}

// ---- measuring --------------------------------------------------------------------

bool CSaveReelbox::Begin() {
  // Measuring creates no file, so an abort during this pass must find nothing to delete.
  m_bFileCreated = false;
  m_pHeader = &m_storage.clipHeader;
  m_range.set(SecondKey(m_tBegin), SecondKey(m_tEnd));
  m_pHeader->range.assign(m_range);
  m_pHeader->cameraMask = m_dwCameraMask;
  const std::int32_t limit = GetUsableSpace();
  if (limit <= 0) return false;
  std::uint64_t cap = static_cast<std::uint64_t>(limit);
  // The smaller of free space and part limit, both in bytes, bounds the pass; a part limit of 0
  // means none. With 2147483647 usable bytes and a limit of 2142240768 (2043 MB) the cap is
  // 2142240768.
  if (m_partLimit != 0 && m_partLimit < cap) cap = m_partLimit;
  if (!clipbuild::BeginMeasuring(m_writer, *m_pHeader, m_clipSizes, m_nPlayerSize, cap)) return false;
  // Set only after the measuring has begun: until then WriteFrame and WriteTransaction refuse
  // their items.
  m_bMeasuring = true;
  return true;
}

std::uint64_t CSaveReelbox::FinishMeasuring() {
  // The last transaction is still held back at this point. It has to be flushed before the sizes
  // are closed, and while m_bMeasuring is still true, or it would be missing from the measured
  // total.
  WriteEventData();
  const std::uint64_t total = clipbuild::EndMeasuring(m_writer, m_clipSizes, m_writtenSizes, m_nPlayerSize);
  ResetPassState();
  m_bMeasuring = false;
  return total;
}

// ---- pre-allocation -----------------------------------------------------------------

bool CSaveReelbox::StartPreallocate() {
  // A thread of an earlier part gets up to two seconds to end before its handle is closed; closing
  // the handle does not stop the thread.
  if (m_hPreallocThread) {
    WaitForPreallocation(kPreallocJoinMs);
    ::CloseHandle(m_hPreallocThread);
    m_hPreallocThread = nullptr;
  }
  // Must come before CreateThread: the new thread sets this flag once the file exists, and a later
  // clear could wipe that out.
  m_bFileCreated = false;
  m_hPreallocThread = ::CreateThread(nullptr, 0, &CSaveReelbox::PreallocateThread, this, 0, &m_dwPreallocThreadId);
  if (!m_hPreallocThread) {
    // Without the thread nothing would ever answer: end the copy.
    Post(kMsgStop, 0, 0);
  }
  // True even when no thread was made; that failure travels as the posted stop, not as the return
  // value.
  return true;
}

bool CSaveReelbox::WaitForBurnerLaunch(DWORD milliseconds) {
  // True when no launch was ever made. Once the burner program runs, the thread waits for it, so
  // this also waits for the program's end; a time of 0 just asks.
  return !m_hBurnerThread || ::WaitForSingleObject(m_hBurnerThread, milliseconds) == WAIT_OBJECT_0;
}

bool CSaveReelbox::WaitForPreallocation(DWORD milliseconds) {
  if (!m_hPreallocThread) return true;
  return ::WaitForSingleObject(m_hPreallocThread, milliseconds) == WAIT_OBJECT_0;
}

DWORD WINAPI CSaveReelbox::PreallocateThread(LPVOID writer) { return static_cast<CSaveReelbox*>(writer)->RunPreallocation(); }

DWORD CSaveReelbox::RunPreallocation() {
  CSaveReelboxDlg* d = m_pDialog;
  const HWND owner = d ? d->GetSafeHwnd() : nullptr;
  // The clip is written beside its final name and takes that name when
  // whole (Finish); what a killed copy left there goes first.
  const std::string name = wholefile::TempName(GetFileName());
  wholefile::RemoveLeftovers(name.c_str());
  HANDLE file = INVALID_HANDLE_VALUE;
  for (;;) {
    file = ::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD error = ::GetLastError();
    UINT text = 0;
    if (error == ERROR_WRITE_PROTECT)
      text = 10003;
    else if (error == ERROR_NOT_READY)
      text = 10011;
    else if (error == ERROR_GEN_FAILURE || error == ERROR_UNRECOGNIZED_VOLUME)
      text = 10013;
    // Only the three errors with a text of their own offer a retry; with text 0 the test fails at
    // once and no question is shown.
    if (text && ::MessageBoxA(owner, Loaded(text), nullptr, MB_RETRYCANCEL) == IDRETRY) continue;
    // Cancelled, or an error no retry can mend: the copy ends either way.
    ::MessageBoxA(owner, Loaded(10004), nullptr, MB_OK);
    if (text) Abort();
    Post(kMsgStop, 0, 0);
    return 0;
  }
  // From here on DeleteOutputFile has a file to remove; before this it returns without doing
  // anything.
  m_bFileCreated = true;
  static const BYTE zeros[kBlock] = {};
  const std::uint64_t total = m_clipSizes.total();
  // The bar counts in units of 20 blocks: 655360000 bytes are 10000 blocks and give a length of
  // 500.
  if (d) d->SetProgressTotal(static_cast<int>((total / kBlock) / 20));
  std::uint64_t written = 0, stepMark = 0, pauseMark = 0;
  // Whole blocks are written, so the file is rounded up to the next block: a total of 100000 bytes
  // gives two blocks, 131072 bytes.
  while (written < total) {
    // Looked at before every block, so a stop takes effect quickly. No ready notice is posted on
    // this path, and so the writing pass does not start.
    if (d && !d->m_bRunning) {
      // Stop: the dialog's own stop message lets the main window cancel.
      ::CloseHandle(file);
      return 0;
    }
    DWORD done = 0;
    // A short write counts as a failure too, since a full medium can take part of a block without
    // an error.
    if (!::WriteFile(file, zeros, kBlock, &done, nullptr) || done != kBlock) {
      // The file cannot reach its size (a full or vanished medium): report,
      // and end the copy; the cancel that follows removes the file.
      ::CloseHandle(file);
      ::MessageBoxA(owner, Loaded(10009), nullptr, MB_OK | MB_ICONERROR);
      Post(kMsgStop, 0, 0);
      return 0;
    }
    if (written > stepMark + kStepBytes) {
      if (d) d->StepProgress(nullptr);
      stepMark = written;
    }
    written += kBlock;
    // Rests 100 ms each time more than 16 blocks have gone out, that is after every 17th block,
    // which leaves the disk some time for other work.
    if (written - pauseMark > kPauseBytes) {
      ::Sleep(100);
      pauseMark = written;
    }
  }
  if (d) d->ResetProgress();
  ::CloseHandle(file);
  // Posted after the handle is closed, because the notice leads to the writing pass, which opens
  // this same file.
  Post(kMsgFileReady, 0, 0);
  return 0;
}

// ---- the clip file -------------------------------------------------------------------

bool CSaveReelbox::WriteClipHeader() {
  DWORD now = 0;
  const Orno::RecordKey creation(0, Orno::PackedDateTime{*CurrentPackedTime(&now)}, 0);
  Orno::ClipHeader& header = m_storage.clipHeader;
  m_pHeader = &header;
  header.cameraMask = m_dwCameraMask;
  header.creationKey = creation;
  // This name stays when the window is not found or the registry gives no value.
  char user[81] = "No_Login";
  if (::FindWindowA(nullptr, "Wardel")) {
    IRegistry reg(0, true);
    char value[81] = {};
    if (reg.Open(HKEY_LOCAL_MACHINE, "Software\\ORNO", false) && reg.Query("UserID", value, 80)) {
      // The whole field is cleared first so that nothing of the default name remains behind a
      // shorter user name.
      std::memset(user, 0, sizeof user);
      std::memcpy(user, value, 80);
    }
    reg.Close();
  }
  std::memcpy(header.userId, user, Orno::ClipHeader::userIdSize);
  // Without a search core the version is 110, as for data that is not Tamsa data.
  const std::uint16_t version = (g_pSearchCore && g_pSearchCore->isTamsaData()) ? 111 : 110;
  // Opens the pre-allocated file under its temporary name and lays it out by the sizes from the
  // measuring pass, so FinishMeasuring must have run. m_bWriting is set only on success; until
  // then items are refused.
  if (!clipbuild::CreateClipStorage(*m_pDisk, m_storage, m_storageSet, m_writer,
                                    wholefile::TempName(GetFileName()).c_str(), m_clipSizes, version))
    return false;
  m_bWriting = true;
  return true;
}

// The player program is the clip's closing record: every record and bank
// record is on the file before it, and a file whose program part is still
// zero is refused by the player as not finished.
void CSaveReelbox::CopyPlayerProgram() {
  m_writer.flush();
  // Finish reads this result: without a copied player it discards the clip instead of giving it
  // its final name.
  m_bPlayerCopied = clipbuild::CopyPlayer(m_storage, m_strPlayerPath);
}

void CSaveReelbox::DetachAndClose() {
  // Both steps check their state first, so a second call does nothing.
  if (m_storage.attached) m_storage.detach();
  if (m_pDisk && m_pDisk->opened()) m_pDisk->close();
}

void CSaveReelbox::Finish() {
  m_writer.flush();
  // The clip must be closed before the rename below, which needs the file released and complete.
  clipbuild::CloseClip(m_writer, m_storageSet, m_storage, m_pDisk);
  // The whole clip takes its final name; a clip without its player, or one
  // that cannot be moved there, is removed and said to have failed.
  const std::string temp = wholefile::TempName(GetFileName());
  if (!m_bPlayerCopied || !wholefile::Commit(temp.c_str(), GetFileName())) {
    wholefile::Discard(temp.c_str());
    ::MessageBoxA(m_pDialog ? m_pDialog->GetSafeHwnd() : nullptr, Loaded(10009), nullptr, MB_OK | MB_ICONERROR);
  }
  m_bPlayerCopied = false;
  // The clip is complete: no later abort may remove it.
  m_bFileCreated = false;
  // Comes before StartBurner because it clears m_bBurnerRunning and m_bBurnDone, which the
  // burner's start sets anew.
  Reset();
  m_bWriting = false;
  if (m_bBurn) StartBurner();
}

void CSaveReelbox::DeleteOutputFile() {
  // The flag guards against deleting a file that this part did not create.
  if (!m_bFileCreated) return;
  // The pre-allocation thread may still hold the file for a moment.
  WaitForPreallocation(kPreallocJoinMs);
  const std::string name = wholefile::TempName(GetFileName());
  // Up to 20 tries with 50 ms between them, about one second in all. A file that no longer exists
  // ends the loop as well as a successful delete.
  for (int i = 0; i < kDeleteTries; ++i) {
    if (::DeleteFileA(name.c_str()) || ::GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    ::Sleep(50);
  }
  m_bFileCreated = false;
}

void CSaveReelbox::Abort() {
  // Closing comes first so that the writer has let go of the file before it is deleted.
  clipbuild::CloseClip(m_writer, m_storageSet, m_storage, m_pDisk);
  // A file that was created for this part is incomplete: remove it, unless
  // this abort runs on the pre-allocation thread itself (the file is not
  // created then).
  if (m_hPreallocThread == nullptr || ::GetCurrentThreadId() != m_dwPreallocThreadId) DeleteOutputFile();
  Reset();
  if (m_pDialog) m_pDialog->ResetAfterCopy();
  m_bWriting = false;
}

// ---- burner --------------------------------------------------------------------------

void CSaveReelbox::NoteBurnerStatus(int status, int value) {
  // Only a completed status with value 0 marks the burn as done; a new start takes the mark back,
  // and other statuses leave it unchanged.
  if (status == burner::kStatusStart) m_bBurnDone = false;
  if (status == burner::kStatusCompleted) m_bBurnDone = value == 0;
}

void CSaveReelbox::StartBurner() {
  if (!m_bBurn) return;
  StartBurnerThread();
}

void CSaveReelbox::StartBurnerThread() {
  m_bBurnDone = false;
  const IExportHost* main = m_pDialog ? m_pDialog->m_pMainDlg : nullptr;
  // Read once before the thread starts, so the launch does not depend on the host's flag changing
  // later. Without a dialog or host there are no further parts.
  m_bMoreParts = main ? main->ClipNextPart() : false;
  // Set before the thread exists, so that whoever asks right after this call already sees a
  // running burner; a failed CreateThread takes it back.
  m_bBurnerRunning = true;
  if (m_hBurnerThread) ::CloseHandle(m_hBurnerThread);
  m_hBurnerThread = ::CreateThread(nullptr, 0, &CSaveReelbox::BurnerLaunchThread, this, 0, nullptr);
  if (!m_hBurnerThread) {
    m_bBurnerRunning = false;
    Post(kMsgBurnerStatus, kBurnerStatusNotStarted, 0);
  }
}

DWORD WINAPI CSaveReelbox::BurnerLaunchThread(LPVOID writer) { return static_cast<CSaveReelbox*>(writer)->RunBurner(); }

DWORD CSaveReelbox::RunBurner() {
  m_bBurnerRunning = true;
  const std::string path = burner::ReadPath();
  if (!burner::IsConfigured(path)) {
    ::MessageBoxA(nullptr, Loaded(10029), nullptr, MB_OK);
    m_bBurnerRunning = false;
    Post(kMsgBurnerStatus, kBurnerStatusNotStarted, 0);
    return 0;
  }
  const std::string file(static_cast<LPCSTR>(GetFileName()));
  const std::string disc(static_cast<LPCSTR>(GetDiscFileName()));
  std::string line = burner::CommandLine(path, file, disc, HasMoreParts() ? "1" : "0");
  // A burner that is already open only brings up a message; the launch goes on once it is
  // dismissed.
  if (burner::FindByClass()) ::MessageBoxA(nullptr, Loaded(10020), nullptr, MB_OK);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes a non-const command line, hence the writable copy with its own closing
  // zero.
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    ::MessageBoxA(nullptr, Loaded(10029), nullptr, MB_OK);
    Post(kMsgBurnerStatus, kBurnerStatusNotStarted, 0);
    m_bBurnerRunning = false;
    return 0;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  // Cleared before the notice is posted, so the main window no longer finds the burner marked as
  // running when it handles it.
  m_bBurnerRunning = false;
  // The burner's statuses were posted before it ended and so reach the main
  // window before this notice: the main window decides what follows.
  Post(kMsgStop, 0, kStopBurnerEnded);
  return 0;
}

// ---- items -----------------------------------------------------------------------------

bool CSaveReelbox::ConvertFrame(const IInxData& frame, const ISearchCore::ClipPayload& payload,
                                Orno::FrameRecord& record) {
  const char* coreTitle =
      g_pSearchCore && g_pSearchCore->m_pCurReader ? g_pSearchCore->m_pCurReader->cameraTitle : nullptr;
  char core[17] = {};
  if (coreTitle) std::memcpy(core, coreTitle, sizeof g_pSearchCore->m_pCurReader->cameraTitle);
  // Without a search core or a current reader Convert gets null, which keeps "no title known"
  // apart from a title that is empty.
  return m_converter.Convert(frame, payload.data, payload.size, payload.cameraTitle, coreTitle ? core : nullptr,
                             record);
}

bool CSaveReelbox::WriteFrame(IInxData& frame, const ISearchCore::ClipPayload& payload, bool once) {
  // False means the item was refused or could not be written. A frame that the converter passes
  // over returns true, so the pass goes on without a record for it.
  if (!m_bMeasuring && !m_bWriting) return false;
  frame.secondWord = 0;
  Orno::FrameRecord record;
  record.clear();
  if (!ConvertFrame(frame, payload, record)) return true;
  if (!record.key.isValid()) return false;
  // A frame of kind 11 is written once for each selected camera that passes the tests below, with
  // textCamera telling the copies apart: three such cameras give three records, each counted by
  // itself. `once` turns this off. Without a dialog the count is 0, nothing is written and the
  // result is still true.
  if (!once && frame.Kind() == 11) {
    const int count = m_pDialog ? std::clamp(m_pDialog->m_nSelectedCount, 0, 32) : 0;
    for (int i = 0; i < count; ++i) {
      const int c = m_pDialog->m_nSelectedCameras[i];
      if (c >= 0 && c < 32 && m_pDialog->m_bCameraSelected[c] && m_converter.CameraFrames(c) >= 0) {
        record.textCamera = static_cast<std::uint8_t>(c);
        record.key.first = 0;
        if (m_bWriting) {
          // Sizes are counted only while writing, and before the record goes out, so a refused
          // record never reaches the file.
          if (!clipbuild::CountFrame(m_writtenSizes, m_clipSizes, record.storedSize())) return false;
          ++m_nOtherFrames;
        }
        if (!m_writer.writeFrame(record)) return false;
      }
      ::Sleep(0);
    }
    return true;
  }
  if (m_bWriting && !clipbuild::CountFrame(m_writtenSizes, m_clipSizes, record.storedSize())) return false;
  // These counters run in both passes; ResetPassState sets them to zero between the two.
  if (record.kind == 2)
    ++m_nOtherFrames;
  else
    ++m_nVideoFrames;
  return m_writer.writeFrame(record);
}

bool CSaveReelbox::FlushTransaction(bool ownTimes) {
  // While measuring, a null pointer is passed for the written sizes, so nothing is counted against
  // the writing pass.
  return clipbuild::WriteTextInRecords(m_writer, m_transaction, ownTimes, m_nTextInChannel, m_dwTextInCameraMask,
                                       m_bWriting ? &m_writtenSizes : nullptr, m_clipSizes);
}

// Works one transaction behind: it writes the one held from the previous call and then holds the
// new one. This leaves time for AddTransactionCamera to add cameras to it before it is written.
// The last one has no successor, so WriteEventData must flush it.
bool CSaveReelbox::WriteTransaction(Transaction& source, int camera) {
  if (!m_bMeasuring && !m_bWriting) return false;
  const TransactionHeader& pending = m_transaction.header();
  // Both a present mark and a time other than 0 are needed for a transaction to count as held.
  if (pending.present != 0 && pending.time != 0) {
    const bool ok = FlushTransaction(true);
    m_dwTextInCameraMask = 0;
    if (!ok) return false;
  }
  if (camera >= 0 && camera < 32) m_dwTextInCameraMask |= 1u << camera;
  // Set only after the flush above, which still needs the channel of the held transaction.
  m_nTextInChannel = camera;
  const TransactionHeader& h = source.header();
  m_transaction.setHeader(&h);
  // The events are copied whole (their count is already bounded by the
  // source's own block).
  std::size_t bytes = 0;
  for (int i = 0; i < source.m_nEventCount; ++i) {
    const EventDataHeader* e = source.eventDataHeader(i);
    // The size is the sum over all events of header plus data: two events with 10 and 20 data
    // bytes give 2 * kBytes + 30.
    if (e) bytes += EventDataHeader::kBytes + e->length;
  }
  m_transaction.setTransaction(static_cast<int>(h.present), h.time, h.key, h.word4, h.word5, source.m_nEventCount,
                               source.events(), bytes);
  return true;
}

void CSaveReelbox::WriteEventData() {
  const TransactionHeader& pending = m_transaction.header();
  if (pending.present == 0 || pending.time == 0) return;
  // Outside both passes the held transaction is dropped unwritten; it is cleared below in either
  // case.
  if (m_bMeasuring || m_bWriting) FlushTransaction(false);
  m_dwTextInCameraMask = 0;
  m_transaction.clear();
}

void CSaveReelbox::AddTransactionCamera(int camera) {
  // Belongs to the transaction now held, so it must follow the WriteTransaction call that stored
  // it. The range check keeps the shift within 32 bits.
  if (camera >= 0 && camera < 32) m_dwTextInCameraMask |= 1u << camera;
}

void CSaveReelbox::SetCameraTitle(BYTE camera, const char* title) {
  if (camera >= 32) return;
  // Setting a title also enters the camera in the clip's mask, even when the title is null.
  m_dwCameraMask |= 1u << camera;
  char* slot = m_storage.clipHeader.titles[camera];
  const std::size_t n = title ? strnlen(title, 31) : 0;
  std::memcpy(slot, title ? title : "", n);
  // Clears the rest of the 31 title bytes so that no older, longer title shows through: "Front"
  // takes 5 bytes and 26 zeros follow.
  if (n < 31) std::memset(slot + n, 0, 31 - n);
}

std::uint64_t CSaveReelbox::GetFreeSpace() const {
  const CString root = m_strFileName.Left(3);
  ULARGE_INTEGER caller{}, total{}, free{};
  // A failed query counts as no space, which makes Begin refuse the copy.
  if (!::GetDiskFreeSpaceExA(root, &caller, &total, &free)) return 0;
  return free.QuadPart;
}

std::int32_t CSaveReelbox::GetUsableSpace() const {
  constexpr std::uint64_t k4G = 0x100000000ull;
  const std::uint64_t f = GetFreeSpace();
  // From 4 GB upward a fixed 3 GB stands for the free space, and the return below cuts that to
  // 2147483647, the largest value the signed result can hold. So 10 GB free on D: gives
  // 2147483647, while 1 GB free gives 1073741824.
  std::uint64_t v = f < k4G ? f : 0xC0000000ull;
  // The reserve applies only to a clip that is to stay on drive C; one made for burning is not
  // held to it.
  if (IsSystemDrive(m_strFileName) && !m_bBurn) {
    if (v < kSystemDriveReserve)
      v = 0;
    else if (f < k4G)
      v = f - kSystemDriveReserve - 1;
  }
  return static_cast<std::int32_t>(std::min<std::uint64_t>(v, 0x7FFFFFFF));
}
