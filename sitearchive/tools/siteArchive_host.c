/*
 * A host of the site archive library, written in C: creates an object,
 * encodes a site into its buffer, decodes the archive back into a second
 * record and prints both; the library's own listing goes to the debugger
 * output (standard error when VISTREL_DEBUG is set).
 *
 * usage: siteArchive_host [line cameras oemCode lineFlag hybrid [name]]
 * Exit status: 0 when the site was encoded and decoded, 1 when it could not
 * be encoded, 2 on bad arguments, 3 when no object could be made.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "le_fields.h"
#include "orno_siteArchive.h"

static int number(const char* text, unsigned long* value) {
  char* end = NULL;
  *value = strtoul(text, &end, 0);
  return end != text && *end == '\0';
}

static void printRecord(const char* title, const SiteRecord* r) {
  printf("%s: line=%u cameras=%u audioIn=%u audioOut=%u alarmIn=%u alarmOut=%u textIn=%u oem=%u lineFlag=%u "
         "hybrid=%u remoteAccess=%u ports=%u/%u/%u/%u networkValue=%d\n",
         title, (unsigned)r->productLine, (unsigned)r->cameraCount, (unsigned)r->audioInCount,
         (unsigned)r->audioOutCount, (unsigned)r->alarmInCount, (unsigned)r->alarmOutCount,
         (unsigned)r->textInCount, (unsigned)r->oemCode, (unsigned)r->lineFlag, (unsigned)r->hybrid,
         (unsigned)r->remoteAccessFlag, (unsigned)r->portW, (unsigned)r->portS, (unsigned)r->portA,
         (unsigned)r->portN, (int)r->networkValue);
}

int main(int argc, char** argv) {
  unsigned long values[5] = {ORNO_SITE_LINE_PEM, 16, 1000, 0, 0};
  const char* name = "PEM Series";
  static unsigned char buffer[ORNO_SITEARCHIVE_BUFFER_SIZE];
  SiteRecord site;
  SiteRecord decoded;
  void* archive;
  unsigned length;
  int i;

  if (argc != 1 && argc != 6 && argc != 7) {
    fprintf(stderr, "usage: %s [line cameras oemCode lineFlag hybrid [name]]\n", argv[0]);
    return 2;
  }
  for (i = 1; i < argc && i <= 5; ++i) {
    if (!number(argv[i], &values[i - 1])) {
      fprintf(stderr, "%s: not a number: %s\n", argv[0], argv[i]);
      return 2;
    }
  }
  if (argc == 7) name = argv[6];

  memset(&site, 0, sizeof site);
  site.productLine = (uint32_t)values[0];
  site.cameraCount = (uint32_t)values[1];
  site.audioInCount = 4;
  site.audioOutCount = 1;
  site.alarmInCount = 8;
  site.alarmOutCount = 2;
  site.textInCount = 1;
  site.oemCode = (uint32_t)values[2];
  site.lineFlag = (uint8_t)values[3];
  site.hybrid = (uint8_t)values[4];
  site.port0 = 80;
  site.portW = 8080;
  site.portS = 9000;
  site.portA = 9001;
  site.portN = 9002;
  site.port6 = 554;
  site.networkValue = 7;

  archive = orno_siteArchive_createObject();
  if (!archive) return 3;
  orno_siteArchive_setSharedBufferPtr(archive, buffer);
  orno_siteArchive_setName(archive, name);
  orno_siteArchive_setHwVersion(archive, "PEM R427K 1.0");
  orno_siteArchive_setSwVersion(archive, "2.10.100");
  orno_siteArchive_setSwBuild(archive, "2010050301");
  orno_siteArchive_setItem(archive, &site);

  length = le_get32(buffer);
  printf("archive: %u bytes\n", length);
  if (length == 0) {
    orno_siteArchive_destroyObject(archive);
    return 1;
  }
  printRecord("encoded", &site);
  memset(&decoded, 0, sizeof decoded);
  orno_siteArchive_parseObject(archive, buffer + 4, length, &decoded);
  printRecord("decoded", &decoded);
  orno_siteArchive_printObject(archive, buffer + 4, length);
  orno_siteArchive_destroyObject(archive);
  return 0;
}
