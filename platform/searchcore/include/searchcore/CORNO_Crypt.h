// CORNO_Crypt: the cipher of the site passwords stored in "Hubra.cfg".
//
// A text is enciphered character by character: a printable character
// (0x20-0x7E) is shifted within the printable range by the key's character
// at that position (the key repeats); every other byte stays as it is. The
// result has the same length and never contains a zero byte, so it stays a
// NUL-terminated text. The key is the core's setting HKLM
// "Software\ORNO\SearchCore" text "CryptKey"; when it is missing or empty
// the default key below is used.
#pragma once

class CORNO_Crypt {
 public:
  static constexpr const char* kDefaultKey = "Vistrel-Hubra";

  // Deciphers a NUL-terminated text in place (null does nothing).
  static void DecryptInvertable(char* text);
  // The inverse: enciphers a NUL-terminated text in place.
  static void EncryptInvertable(char* text);
};
