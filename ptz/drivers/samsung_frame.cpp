// The Samsung letter table.
#include "drivers/samsung_frame.h"

#include <cstring>

#include "drivers/frame_sum.h"

namespace ptz {
namespace {

// What bytes 6 and 7 of a letter carry.
enum class Tail { move, zoom, lens, lensStop, none, preset, pattern };

// One row of the letter table: the fixed bytes of a command and the rule for finishing it. Upper
// and lower case are different letters, often the start and stop of one operation.
struct Letter {
  char letter;
  // Named after their place in the frame. Byte 7 has no field because it is FF unless the tail
  // replaces it.
  unsigned char b3, b4, b5, b6;  // b5/b6 only where the tail does not set them
  Tail tail;
};

// Bytes 3 to 7 of every letter: 01 for moves, lens keys and stops, 03 for
// the rest. Direction bits of byte 5: 01 left, 02 right, 04 up, 08 down.
constexpr Letter kLetters[] = {
    {'L', 0x01, 0x00, 0x01, 0, Tail::move},     {'R', 0x01, 0x00, 0x02, 0, Tail::move},
    {'U', 0x01, 0x00, 0x04, 0, Tail::move},     {'D', 0x01, 0x00, 0x08, 0, Tail::move},
    {'W', 0x01, 0x00, 0x06, 0, Tail::move},     {'X', 0x01, 0x00, 0x0A, 0, Tail::move},
    {'Y', 0x01, 0x00, 0x09, 0, Tail::move},     {'Z', 0x01, 0x00, 0x05, 0, Tail::move},
    {'u', 0x01, 0x00, 0x00, 0, Tail::none},     {'i', 0x01, 0x00, 0x00, 0, Tail::lensStop},
    {'f', 0x01, 0x00, 0x00, 0, Tail::lensStop}, {'p', 0x01, 0x00, 0x00, 0, Tail::lensStop},
    {'I', 0x01, 0x20, 0x00, 0, Tail::zoom},     {'O', 0x01, 0x40, 0x00, 0, Tail::zoom},
    {'F', 0x01, 0x01, 0x00, 0, Tail::lens},     {'N', 0x01, 0x02, 0x00, 0, Tail::lens},
    {'P', 0x01, 0x08, 0x00, 0, Tail::lens},     {'C', 0x01, 0x10, 0x00, 0, Tail::lens},
    {'E', 0x03, 0x19, 0x00, 0, Tail::preset},   {'Q', 0x03, 0x50, 0x00, 0, Tail::preset},
    {'q', 0x03, 0x51, 0x00, 0, Tail::preset},   {'A', 0x03, 0x1A, 0x01, 0xFF, Tail::none},
    {'a', 0x03, 0x1A, 0x00, 0xFF, Tail::none},  {kSamsungScanOn, 0x03, 0x13, 0x01, 0xFF, Tail::none},
    {kSamsungScanOff, 0x03, 0x13, 0x00, 0xFF, Tail::none},
    {kSamsungPatternOn, 0x03, 0x1B, 0x00, 0x01, Tail::pattern},
    {kSamsungPatternOff, 0x03, 0x1B, 0x00, 0x00, Tail::pattern},
    // On and off of each output send the same frame.
    {'B', 0x03, 0x0D, 0xFF, 0xFF, Tail::none},  {'b', 0x03, 0x0D, 0xFF, 0xFF, Tail::none},
    {'J', 0x03, 0x0E, 0xFF, 0xFF, Tail::none},  {'j', 0x03, 0x0E, 0xFF, 0xFF, Tail::none},
    {'T', 0x03, 0x0F, 0xFF, 0xFF, Tail::none},  {'t', 0x03, 0x0F, 0xFF, 0xFF, Tail::none},
    {'G', 0x03, 0x10, 0xFF, 0xFF, Tail::none},  {'g', 0x03, 0x10, 0xFF, 0xFF, Tail::none},
    {kSamsungReset, 0x03, 0x1E, 0xFF, 0xFF, Tail::none},
    // Number keys: key 1 is 02, not 01.
    {'0', 0x03, 0x00, 0xFF, 0xFF, Tail::none},  {'1', 0x03, 0x02, 0xFF, 0xFF, Tail::none},
    {'2', 0x03, 0x03, 0xFF, 0xFF, Tail::none},  {'3', 0x03, 0x04, 0xFF, 0xFF, Tail::none},
    {'4', 0x03, 0x05, 0xFF, 0xFF, Tail::none},  {'5', 0x03, 0x06, 0xFF, 0xFF, Tail::none},
    {'6', 0x03, 0x07, 0xFF, 0xFF, Tail::none},  {'7', 0x03, 0x08, 0xFF, 0xFF, Tail::none},
    {'8', 0x03, 0x09, 0xFF, 0xFF, Tail::none},  {'9', 0x03, 0x0A, 0xFF, 0xFF, Tail::none},
    {'K', 0x03, 0x18, 0xFF, 0xFF, Tail::none},  {'e', 0x03, 0x18, 0xFF, 0xFF, Tail::none},
    {'M', 0x03, 0x17, 0x01, 0xFF, Tail::none},  {'m', 0x03, 0x17, 0x00, 0xFF, Tail::none},
};

}  // namespace

// Checks the letter first and writes the frame afterwards, so a false result leaves the caller's
// buffer alone. It works in three steps: fixed bytes from the table, then the tail's changes, then
// the check over the result.
bool SamsungFrame(unsigned char frame[9], int address, char letter, int value, const SamsungDialect& dialect) {
  // Letter 0 is tested on its own because strchr would find it as the terminator of the list. A
  // null list refuses no letter.
  if (letter == 0 || (dialect.unknown && std::strchr(dialect.unknown, letter))) return false;
  const Letter* found = nullptr;
  for (const Letter& l : kLetters)
    if (l.letter == letter) found = &l;
  if (!found) return false;

  frame[0] = 0xA0;
  frame[1] = 0x01;
  frame[2] = static_cast<unsigned char>(address);
  frame[3] = found->b3;
  frame[4] = found->b4;
  frame[5] = found->b5;
  frame[6] = found->b6;
  frame[7] = 0xFF;
  // Taking the array by reference keeps its length in the type, so only two-byte dialect entries
  // fit.
  auto pair = [&](const unsigned char (&bytes)[2]) {
    frame[6] = bytes[0];
    frame[7] = bytes[1];
  };
  switch (found->tail) {
    case Tail::move: pair(dialect.move); break;
    case Tail::zoom: pair(dialect.zoom); break;
    case Tail::lens: pair(dialect.lens); break;
    case Tail::lensStop: pair(dialect.lensStop); break;
    case Tail::preset:
      // Only the low byte is kept: 256 would be sent as 0.
      frame[5] = static_cast<unsigned char>(value);
      frame[6] = 0xFF;
      break;
    // Byte 6 stays as the table set it, 01 to start and 00 to stop. Pattern 2 with an offset of 1
    // puts 3 in byte 5.
    case Tail::pattern: frame[5] = static_cast<unsigned char>(value + dialect.patternOffset); break;
    case Tail::none:
      // Among the letters without a tail this singles out the u stop, which needs zeros in place
      // of the FF set above.
      if (found->b3 == 0x01) frame[6] = frame[7] = 0x00;
      break;
  }
  // Comes last because it covers bytes 1 to 7 as finally set. Preset value 2 with letter E at
  // address 1 gives 01 01 03 19 02 FF FF, whose sum is 21E hex; FF minus 1E is E1.
  frame[8] = static_cast<unsigned char>(0xFF - ByteSum(frame + 1, 7));
  return true;
}

}  // namespace ptz
