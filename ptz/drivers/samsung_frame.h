// The 9-byte Samsung frame (A0 01 address, five command bytes, a check that
// brings bytes 1 to 8 to FF) and its table of command letters, shared by
// the Samsung domes, the MRX-1000 receiver and the Samsung zoom module.
// The devices differ only in the speed bytes a letter carries, in the
// pattern numbering and in the letters they know; each driver describes
// that in one SamsungDialect.
#pragma once

namespace ptz {

struct SamsungDialect {
  unsigned char move[2];      // bytes 6 and 7 of the move letters
  unsigned char zoom[2];      // of I and O
  unsigned char lens[2];      // of F, N, P and C
  unsigned char lensStop[2];  // of i, f and p
  int patternOffset;          // added to the pattern number
  const char* unknown;        // letters the device does not have
};

// Builds the frame of `letter` for camera `address`; false (frame
// untouched) for a letter the dialect does not know. `value` is the preset
// byte of E, Q and q and the pattern number of the pattern codes.
bool SamsungFrame(unsigned char frame[9], int address, char letter, int value, const SamsungDialect& dialect);

// Letters of the pattern start and stop, scan start and stop and reset,
// which have no letter of their own.
constexpr char kSamsungScanOn = 0x40, kSamsungScanOff = 0x23, kSamsungPatternOn = 0x24, kSamsungPatternOff = 0x25,
               kSamsungReset = 0x2A;

// The digit key letter of n (0 to 9), or 0 for any other number.
inline char SamsungDigit(int n) { return n >= 0 && n <= 9 ? static_cast<char>('0' + n) : 0; }

}  // namespace ptz
