// The hybrid core library's one function the program calls: the text form of
// a password's SHA-256 digest, which remote logins send in place of the
// password and which site files and the registry store.
#pragma once

// Writes the SHA-256 digest of the zero-terminated `password` (its bytes as
// they are) into `out` as 64 lower-case hexadecimal digits and a zero byte;
// `out` holds at least 65 bytes. A null password is the empty text; a null
// `out` does nothing.
void hc_SocketManager_encryptbySha256(char* out, const char* password);
