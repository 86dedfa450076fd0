/* The field header compiled as C: reads a 32-bit field and writes its high
 * half as a 16-bit field. */
#include "le_fields.h"

uint32_t leFieldsFromC(const unsigned char* at, unsigned char* out);

uint32_t leFieldsFromC(const unsigned char* at, unsigned char* out) {
  uint32_t value = le_get32(at);
  le_put16(out, (uint16_t)(value >> 16));
  return value;
}
