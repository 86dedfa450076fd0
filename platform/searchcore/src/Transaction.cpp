/*
 * Converts transaction and event headers between little-endian bytes and structs, and keeps one
 * transaction with its events. setTransaction walks a packed run of event header plus text, copies
 * the bytes it accepted and records where each text starts. The lookups by index then rely on the
 * headers, the text offsets and m_nEventCount agreeing, so these change together.
 */
#include "searchcore/Transaction.h"

#include "searchcore/store/store_layout.h"

using searchcore::store::GetLe32;
using searchcore::store::PutLe32;

// Read and Write use fixed offsets: six words and then four reserved ones from byte 24, so 24 + 4
// * 4 = 40 bytes.
static_assert(TransactionHeader::kBytes == 10 * 4);
static_assert(EventDataHeader::kBytes == 3 * 4);

TransactionHeader TransactionHeader::Read(const BYTE* b) {
  TransactionHeader h;
  h.present = GetLe32(b);
  h.time = static_cast<LONG>(GetLe32(b + 4));
  h.key = static_cast<LONG>(GetLe32(b + 8));
  h.word4 = static_cast<LONG>(GetLe32(b + 12));
  h.word5 = static_cast<LONG>(GetLe32(b + 16));
  h.eventCount = static_cast<LONG>(GetLe32(b + 20));
  for (int i = 0; i < 4; ++i) h.reserved[i] = GetLe32(b + 24 + 4 * i);
  return h;
}

void TransactionHeader::Write(BYTE* b) const {
  PutLe32(b, present);
  PutLe32(b + 4, static_cast<std::uint32_t>(time));
  PutLe32(b + 8, static_cast<std::uint32_t>(key));
  PutLe32(b + 12, static_cast<std::uint32_t>(word4));
  PutLe32(b + 16, static_cast<std::uint32_t>(word5));
  PutLe32(b + 20, static_cast<std::uint32_t>(eventCount));
  for (int i = 0; i < 4; ++i) PutLe32(b + 24 + 4 * i, reserved[i]);
}

EventDataHeader EventDataHeader::Read(const BYTE* b) {
  EventDataHeader h;
  h.length = GetLe32(b);
  h.time = static_cast<LONG>(GetLe32(b + 4));
  h.ms = GetLe32(b + 8);
  return h;
}

void EventDataHeader::Write(BYTE* b) const {
  PutLe32(b, length);
  PutLe32(b + 4, static_cast<std::uint32_t>(time));
  PutLe32(b + 8, ms);
}

void Transaction::clear() {
  m_header = TransactionHeader{};
  m_events.clear();
  m_eventHeaders.clear();
  m_textOffsets.clear();
  m_nEventCount = 0;
  m_nDisplayPending = 0;
  m_firstStamp = {};
  m_secondStamp = {};
}

int Transaction::isDisplayReady(LONG time) const {
  if (m_header.present == 0 || m_header.time <= 0) return 0;
  // Widened to 64 bits first, because the difference of two LONG times can overflow a LONG.
  const std::int64_t age = static_cast<std::int64_t>(time) - m_header.time;
  // A time before the transaction gives a negative age and is not ready; the limit itself is
  // already too late.
  return age >= 0 && age < kTransactionShowSeconds ? 1 : 0;
}

void Transaction::setHeader(const TransactionHeader* header) {
  if (!header) {
    m_header = TransactionHeader{};
    return;
  }
  m_header = *header;
  // Only the low 16 bits of the key fit the stamp: key 0x000103E7 gives 0x03E7, which is 999.
  m_firstStamp = {m_header.time, static_cast<WORD>(m_header.key & 0xFFFF)};
}

void Transaction::setTransaction(int w1, LONG w2, int w3, LONG w4, int w5, int w6, char* events,
                                 std::size_t eventBytes) {
  m_header.present = static_cast<DWORD>(w1);
  m_header.time = w2;
  m_header.key = w3;
  m_header.word4 = w4;
  m_header.word5 = w5;
  m_header.eventCount = w6;
  m_firstStamp = {w2, static_cast<WORD>(w3 & 0xFFFF)};
  // Without events both stamps stay equal; otherwise the last event's header replaces this one
  // below.
  m_secondStamp = m_firstStamp;
  std::vector<EventDataHeader> headers;
  std::vector<std::size_t> offsets;
  std::size_t offset = 0;
  const auto* base = reinterpret_cast<const BYTE*>(events);
  for (int i = 0; base && i < w6; ++i) {
    // offset never passes eventBytes, so the unsigned subtraction cannot wrap. A cut-off header
    // ends the walk and the events before it are kept.
    if (eventBytes != kUnbounded && eventBytes - offset < EventDataHeader::kBytes) break;
    EventDataHeader h = EventDataHeader::Read(base + offset);
    const std::size_t text = offset + EventDataHeader::kBytes;
    if (eventBytes != kUnbounded && eventBytes - text < h.length) break;
    headers.push_back(h);
    offsets.push_back(text);
    // The next header follows the text with no padding: a first event of length 5 has its text at
    // 12 and the next header at 17.
    offset = text + h.length;
  }
  // Copied before anything of this object changes: `events` may be our own.
  std::vector<char> copy(events, events + (base ? offset : 0));
  m_events.swap(copy);
  m_eventHeaders.swap(headers);
  m_textOffsets.swap(offsets);
  m_nEventCount = static_cast<int>(m_eventHeaders.size());
  // Word 6 tells only the events that are here, so a copy made from the
  // header words never walks past them.
  m_header.eventCount = m_nEventCount;
  if (m_nEventCount > 0) {
    const EventDataHeader& last = m_eventHeaders.back();
    m_secondStamp = {last.time, static_cast<WORD>(last.ms & 0xFFFF)};
  }
}

EventDataHeader* Transaction::eventDataHeader(int i) {
  if (i < 0 || i >= m_nEventCount) return nullptr;
  return &m_eventHeaders[static_cast<std::size_t>(i)];
}

// The pointer leads into m_events and holds until the next clear or setTransaction. No terminator
// is added here, so the text's length comes from eventDataHeader(i).
char* Transaction::eventData(int i) {
  if (i < 0 || i >= m_nEventCount) return nullptr;
  return m_events.data() + m_textOffsets[static_cast<std::size_t>(i)];
}
