#include "query/ATQ.h"

#include <cstring>

#include "program_base/AppVersion.h"
#include "query/QueryMessages.h"
#include "query/TextInQueryFiles.h"

BEGIN_MESSAGE_MAP(CATQ, CWnd)
ON_MESSAGE(WM_ATQ_RUN, OnStartRun)
ON_MESSAGE(WM_ATQ_NEXT, OnNextQuery)
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr int kQueryType = 2;  // text-in, camera 0

time_t Midnight(const std::tm& day, int daysBack) {
  std::tm tm = day;
  tm.tm_mday -= daysBack;
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}
}  // namespace

CATQ::CATQ() = default;

CATQ::~CATQ() {
  DestroyWindow();
  delete[] m_pQueryBuffer;
}

CString CATQ::GetQueryText() const {
  if (m_nNextStep <= 0 || m_nNextStep > m_nSteps) return CString();
  return textin::FieldText(StepRecord(m_nNextStep - 1).name);
}

const TextInQueryRecord& CATQ::StepRecord(int step) const {
  return reinterpret_cast<const TextInQueryRecord*>(m_pQueryBuffer)[m_stepRecord[step]];
}

void CATQ::SetPeriod(int32_t period) {
  if (period < 0 || period > 4) return;
  const time_t activation = static_cast<time_t>(m_activation);
  const std::tm day = *std::localtime(&activation);
  const IDateTime now(static_cast<__time32_t>(activation));
  switch (period) {
    case 0:
      m_from = IDateTime(static_cast<__time32_t>(Midnight(day, 1)));
      m_to = IDateTime(static_cast<__time32_t>(Midnight(day, 0) - 1));
      return;
    case 1: {
      std::tm first = day;
      first.tm_mday = 1;
      m_from = IDateTime(static_cast<__time32_t>(Midnight(first, 0)));
      break;
    }
    case 2: m_from = IDateTime(static_cast<__time32_t>(Midnight(day, day.tm_wday))); break;
    case 3: m_from = IDateTime(static_cast<__time32_t>(Midnight(day, 1))); break;
    default: m_from = IDateTime(static_cast<__time32_t>(Midnight(day, 0))); break;
  }
  m_to = now;
}

bool CATQ::MatchTransaction(const searchcore::OSDData* osd) {
  return osd && textin::MatchTransaction(m_conditions, *osd);
}

bool CATQ::ExtractTotal(const searchcore::OSDData* osd, double& amount) {
  amount = 0;
  float value = 0;
  if (!osd || !textin::ExtractTotal(*osd, m_conditions, m_keyword, m_position, value)) return false;
  amount = value;
  return true;
}

bool CATQ::StartTime(time_t now, time_t& start) const {
  start = m_from.GetTime();
  if (!g_appVersion.m_bSearchTimeLimit || !m_bLimit) return true;
  time_t limit = 0;
  if (m_bLimitByDays) {
    // Local midnight m_nLimitDays days ago by the calendar, so a
    // daylight-saving change between does not move it by an hour.
    limit = Midnight(*std::localtime(&now), m_nLimitDays);
  } else {
    const int year = m_nLimitDate / 10000, month = m_nLimitDate / 100 % 100, day = m_nLimitDate % 100;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (IDateTime(year, month, day, 0, 0, 0).GetStatus() != COleDateTime::valid) return false;
    std::tm tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    limit = Midnight(tm, 0) - 1;
  }
  if (start < limit) start = limit;
  return true;
}

void CATQ::PostToMain(UINT message, WPARAM wParam, LPARAM lParam) {
  if (CWnd* main = GetParent()) main->PostMessage(message, wParam, lParam);
}

void CATQ::EndRun() { PostToMain(WM_ATQ_NEXT, 0, 0); }

void CATQ::ApplyStep() {
  const TextInQueryRecord& record = StepRecord(m_nNextStep);
  SetPeriod(record.period);
  textin::LoadConditions(record, m_conditions);
  ++m_nNextStep;
}

LRESULT CATQ::OnStartRun(WPARAM, LPARAM) {
  if (!m_pQueryBuffer) m_pQueryBuffer = new BYTE[textin::kQueryFileBytes];
  std::memset(m_pQueryBuffer, 0, textin::kQueryFileBytes);
  m_nSteps = 0;
  m_nNextStep = 0;
  textin::QueryBook book;
  book.Load();
  const textin::CriteriaRead criteria = textin::ReadCriteria(book);
  if (!criteria.found) {
    EndRun();
    return 1;
  }
  m_criteria = criteria.names;
  std::memcpy(m_pQueryBuffer, book.Bytes(), textin::kQueryFileBytes);
  for (const CString& name : m_criteria) {
    if (m_nSteps >= kMaxSteps) break;
    // The highest place carrying the name.
    for (int place = book.Count() - 1; place >= 0; --place) {
      if (book.Name(place) != name) continue;
      m_stepRecord[m_nSteps++] = place;
      break;
    }
  }
  if (m_nSteps == 0) {
    EndRun();
    return 1;
  }
  ApplyStep();
  time_t start = 0;
  if (!StartTime(std::time(nullptr), start)) {
    EndRun();
    return 1;
  }
  if (g_pSearchCore) {
    g_pSearchCore->m_bTextInQuery = 1;
    g_pSearchCore->BeginQuery();
  }
  PostToMain(WM_QUERY_START, kQueryType, static_cast<LPARAM>(static_cast<LONG>(start)));
  return 1;
}

LRESULT CATQ::OnNextQuery(WPARAM, LPARAM) {
  if (m_nNextStep >= m_nSteps) {
    if (g_pSearchCore) g_pSearchCore->EndQuery(0);
    EndRun();
    return 1;
  }
  ApplyStep();
  time_t start = 0;
  if (!StartTime(std::time(nullptr), start)) {
    if (g_pSearchCore) g_pSearchCore->EndQuery(0);
    EndRun();
    return 1;
  }
  // The pause between two steps: a one-shot timer, so the thread keeps
  // handling its messages meanwhile.
  m_nPendingStart = start;
  SetTimer(kTimerPause, kPauseMs, nullptr);
  return 1;
}

void CATQ::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerPause) {
    CWnd::OnTimer(nIDEvent);
    return;
  }
  KillTimer(kTimerPause);
  PostToMain(WM_QUERY_START, kQueryType, static_cast<LPARAM>(static_cast<LONG>(m_nPendingStart)));
}
