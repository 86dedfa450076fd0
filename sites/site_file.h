// Loading the companion program's site table from "Hubra.cfg" in the current
// directory: the XML form first, the older binary form when the XML form
// cannot be read for any reason.
#pragma once

#include "site_table.h"

enum class LegacySiteFileResult {
  Read,        // the whole announced content was read
  CannotOpen,  // no file: the image is untouched
  Damaged,     // short header or data, major version not 7, a bad skip or block length
};

// Reads the older binary form into the image, which is cleared first once
// the file is open. A damaged file stops the reading at once; what was read
// before stays in the image (the site count follows the site records, so it
// stays 0 unless the whole image was being read).
LegacySiteFileResult ReadLegacySiteFile(SiteTableImage& image);

enum class SiteTableSource {
  Xml,               // the XML form's "SITE_SETUP" group filled the image
  XmlWithoutGroup,   // an XML form without "SITE_SETUP": the image is all zero
  Legacy,            // the older form filled the image
  LegacyDamaged,     // a damaged older form: what it held before the damage
  None,              // neither form could be read: the image is all zero
};

// Clears the image and fills it from the file. Throws nothing: every
// failure shows in the result.
SiteTableSource LoadSiteTable(SiteTableImage& image);

// What the user is told when the file is there but neither form of it reads
// (LegacyDamaged): a missing file is no fault, a damaged one would otherwise
// only show as an empty list.
inline constexpr const char* kDamagedSiteFileText =
    "The site file \"Hubra.cfg\" is damaged: its sites cannot be read.";
