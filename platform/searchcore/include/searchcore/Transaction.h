// Text-in transactions (point-of-sale, cash machine and fuel-dispenser
// records stored beside the video).
//
// A text-in block as the core stores and hands it over: a 40-byte header of
// ten little-endian 32-bit words (TransactionHeader), then the events, each a
// 12-byte EventDataHeader (three little-endian words) followed by its text of
// `length` bytes, not NUL-terminated.
//
// Readings taken: header word 2 is the transaction's time (seconds since
// 1970, used as its id); word 3 is an int whose low 16 bits are compared as
// the transaction's key (the core stores the milliseconds there); word 6 is
// the event count.
//
// isDisplayReady(t): a present transaction (word 1 != 0) is shown with the
// pictures from its own time up to kTransactionShowSeconds later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/types.h"

struct TransactionHeader {
  static constexpr std::size_t kBytes = 40;

  DWORD present = 0;     // word 1: != 0 = a transaction is present
  LONG time = 0;         // word 2: seconds since 1970
  LONG key = 0;          // word 3: milliseconds / sequence; low 16 bits = key
  LONG word4 = 0;        // words 4, 5: passed through
  LONG word5 = 0;
  LONG eventCount = 0;   // word 6
  DWORD reserved[4] = {};  // words 7-10

  // Reads / writes the 40 stored bytes field by field.
  static TransactionHeader Read(const BYTE* bytes);
  void Write(BYTE* bytes) const;
};

struct EventDataHeader {
  static constexpr std::size_t kBytes = 12;

  DWORD length = 0;  // text length in bytes
  LONG time = 0;     // event time, seconds since 1970
  DWORD ms = 0;      // event milliseconds

  static EventDataHeader Read(const BYTE* bytes);
  void Write(BYTE* bytes) const;
};

// A time stamp of a transaction: seconds and milliseconds.
struct TransactionStamp {
  LONG seconds = 0;
  WORD ms = 0;
};

constexpr LONG kTransactionShowSeconds = 30;

class Transaction {
 public:
  // The event data is walked without a bound (the block was checked when it
  // was loaded, e.g. by the transaction it is copied from).
  static constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);

  Transaction() = default;
  virtual ~Transaction() = default;
  Transaction(const Transaction&) = default;
  Transaction& operator=(const Transaction&) = default;

  // Empty: no header, no events, nothing ready.
  void clear();
  // Non-zero when the transaction is shown with a picture of time `time`.
  int isDisplayReady(LONG time) const;
  // Copies the 40-byte header.
  void setHeader(const TransactionHeader* header);
  // Header words 1-6 and the events after byte 40 of the block. The
  // transaction keeps its own copy of the events, so it stays readable after
  // the block is gone or reused (also when `events` is another transaction's
  // events()). Events whose header or text would run past `eventBytes` are
  // not readable: the event count, and word 6 of the header, become the
  // number of whole events (at most word 6).
  void setTransaction(int w1, LONG w2, int w3, LONG w4, int w5, int w6, char* events,
                      std::size_t eventBytes = kUnbounded);

  // Event i's header and text (not NUL-terminated); null for i outside
  // 0..m_nEventCount-1.
  EventDataHeader* eventDataHeader(int i);
  char* eventData(int i);

  const TransactionHeader& header() const { return m_header; }
  // The events' bytes (null when there are none).
  char* events() { return m_events.empty() ? nullptr : m_events.data(); }
  const char* events() const { return m_events.empty() ? nullptr : m_events.data(); }
  LONG time() const { return m_header.time; }
  int key() const { return static_cast<int>(m_header.key & 0xFFFF); }

  int m_nEventCount = 0;       // events readable
  int m_nDisplayPending = 0;   // 1 when loaded for display, 0 when its text-in area is erased
  TransactionStamp m_firstStamp;   // the transaction's time (word 2, ms from word 3)
  TransactionStamp m_secondStamp;  // time of its last event

 private:
  TransactionHeader m_header;
  std::vector<char> m_events;  // the whole events, copied
  std::vector<EventDataHeader> m_eventHeaders;
  std::vector<std::size_t> m_textOffsets;  // offset of each event's text in m_events
};
