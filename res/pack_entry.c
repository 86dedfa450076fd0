/* The one entry of a resource library: its resource pack. */
extern const unsigned char vistrel_pack_begin[];
extern const unsigned char vistrel_pack_end[];

__attribute__((visibility("default"))) const unsigned char* VistrelResourcePack(unsigned long* size) {
  if (size) *size = (unsigned long)(vistrel_pack_end - vistrel_pack_begin);
  return vistrel_pack_begin;
}
