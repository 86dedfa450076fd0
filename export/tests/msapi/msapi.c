/* A stand-in for the recorder's optional drive library, for the tests:
   drive 5 (E:) is the recorder's media drive (type 12), drive 6 (F:) its
   second media drive (type 16); every other drive is none of them. */
__attribute__((visibility("default"))) int MsGetDriveType(int drive) {
  if (drive == 5) return 12;
  if (drive == 6) return 16;
  return 0;
}
