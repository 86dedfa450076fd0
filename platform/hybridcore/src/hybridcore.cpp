#include "hybridcore.h"

#include <cstring>

#include "sha256.h"

void hc_SocketManager_encryptbySha256(char* out, const char* password) {
  if (!out) return;
  const std::string text = vistrel::toHex(vistrel::sha256(password ? password : ""));
  std::memcpy(out, text.c_str(), text.size() + 1);
}
