// Reader of the XML form of "Hubra.cfg", the companion remote client's site
// configuration: gzip-compressed (or plain) UTF-16LE XML whose
// "configure_group" named "SITE_SETUP" holds the site table as "conf_item"
// elements ("name" = key, "value" = text).
//
// One reader serves one reading, on one thread:
//   CSiteConfigReader reader;              // OLE ready, empty document
//   reader.ReadSiteTable(&header, image);  // read, decompress, parse, fill
// Failures are thrown: the reader's own as a const char* text ("ungzip
// error", "No matching elements", "cfg file is corrupted", "buffer
// overflow", or the parser's reason), failed DOM calls as _com_error, lack of
// memory as std::bad_alloc or _com_error(E_OUTOFMEMORY). Whatever was
// written into the caller's image before a failure stays there.
#pragma once

#include <cstddef>
#include <vector>

#include "afxstr.h"
#include "msxml2.h"
#include "site_table.h"

// Owns the reader's OLE initialisation and DOM document.
class CConfigDocument {
 public:
  // Initialises OLE on the calling thread and creates a document holding
  // only an XML declaration. Throws _com_error (E_POINTER when the document
  // class cannot be created); OLE is taken back then.
  CConfigDocument();
  CConfigDocument(const CConfigDocument&) = delete;
  CConfigDocument& operator=(const CConfigDocument&) = delete;
  // Releases the document, then takes back this reader's OLE initialisation.
  virtual ~CConfigDocument();

  // A new counted reference to the document.
  IXMLDOMDocument2Ptr GetDocument() const { return m_pDoc; }

 protected:
  void CreateDocument();

  IXMLDOMDocument2Ptr m_pDoc;

 private:
  bool m_bOleInitialized = false;
};

class CSiteConfigReader : public CConfigDocument {
 public:
  CSiteConfigReader() = default;
  // Releases the item list, the site setup group and the root element, then
  // the document and OLE (in CConfigDocument).
  ~CSiteConfigReader() override = default;

  // The whole reading: Parse, SelectGroups, "majorVer" and "minorVer" of the
  // root element into header->cMajor / cMinor (low 8 bits of their decimal
  // value; a missing attribute throws), then FillSiteTable. Writes nothing
  // else of the header. False when the document has no "SITE_SETUP" group
  // (the image is then untouched).
  bool ReadSiteTable(SiteFileHeader* header, SiteTableImage* image);

  // Reads "Hubra.cfg" and loads its text into the document; a text that is
  // not well-formed throws the parser's reason (also sent to the debugger
  // output).
  void Parse();
  // Takes the root element, keeps the last "configure_group" whose "name" is
  // exactly "SITE_SETUP", lists every element in document order and puts
  // the item cursor on the first.
  void SelectGroups();
  // Every "configure_group" element of the document; any failure throws
  // "No matching elements".
  IXMLDOMNodeListPtr SelectNodes();
  // The 19 site setup items into their regions of the image, in the fixed
  // order; false, with nothing read, without a "SITE_SETUP" group.
  bool FillSiteTable(SiteTableImage* image);

  // The next "conf_item" at or after the item cursor whose "name" is exactly
  // `name` (the cursor then rests just behind it), or null (cursor
  // unchanged).
  IXMLDOMElementPtr FindItem(const char* name);
  // The item's "value" as 8-bit text; the empty text for a missing item or
  // attribute. Returns the item, or null.
  IXMLDOMElementPtr GetValue(const char* name, CString& value);
  // Decimal value (leading blanks, a sign, digits; 0 without digits).
  void GetInt(const char* name, LONG& value);
  // 1 when the value begins with a lower-case 't', else 0.
  void GetBool(const char* name, BYTE& value);
  // The base64 value decoded to the start of the region (at most `size`
  // bytes; see Base64Decode).
  void GetBinary(const char* name, BYTE* region, UINT size);
  // "_ipDDNS" with each LF made CR LF, and a NUL behind it, into the 64-byte
  // field; "cfg file is corrupted" when longer than 63 bytes.
  void GetDdnsAddress(BYTE* field);

 private:
  // Declared in the order of construction; released in the reverse order.
  IXMLDOMElementPtr m_pRoot;
  IXMLDOMElementPtr m_pSiteSetup;
  IXMLDOMNodeListPtr m_pItems;
  LONG m_nCursor = 0;
};

// Appends the decompressed content of "Hubra.cfg" (current directory; a file
// that is not gzip-compressed is read as it is) and two zero bytes. A read
// error ends the content early without a failure. A file that cannot be
// opened throws "ungzip error" after one debugger line; content longer than
// kMaxConfigContent throws "cfg file is corrupted" (nothing is appended past
// the limit).
void ReadGzipFile(std::vector<BYTE>& bytes);

// The most content a configuration may inflate to: a little above the
// largest document that fills a whole site table (its image in base64, as
// UTF-16LE, with the item markup around it).
inline constexpr std::size_t kMaxConfigContent = 16u << 20;
static_assert(kMaxConfigContent > sizeof(SiteTableImage) / 3 * 4 * 2 + (1u << 20));

// The 64 characters of standard base64 (RFC 4648, table 1), in value order.
inline constexpr char g_base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(g_base64Alphabet) == 65);

// Decodes base64 `text` (up to its end or its first '=') to the start of
// the region and returns the byte count. Refuses, writing nothing, text with
// a character outside the alphabet or a lone final character ("cfg file is
// corrupted") and a result longer than `size` ("buffer overflow"). Padding
// may be left out.
UINT Base64Decode(const char* text, std::size_t length, BYTE* region, UINT size);
