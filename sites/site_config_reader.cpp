/*
 * Turns the site configuration into a filled SiteTableImage. ReadSiteTable runs three steps that
 * must keep their order: Parse loads the unpacked UTF-16 text into the XML document, SelectGroups
 * collects its elements, and FillSiteTable copies named items to fixed offsets in the image. Items
 * are found by a cursor that moves only forward, so the order of the lookups is part of the
 * format. Failures leave as a thrown const char* or _com_error; a false result means only that no
 * SITE_SETUP group was found.
 */
#include "site_config_reader.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "le_fields.h"
#include "windows.h"

namespace {

// Turns a failed COM result into a thrown _com_error, so callers need no error paths of their own.
void check(HRESULT hr) {
  if (FAILED(hr)) _com_issue_error(hr);
}

// UTF-16 text in the thread's ANSI code page.
CString ToAnsi(const WCHAR* text, UINT length) {
  CString out;
  if (!text || length == 0) return out;
  // Keeps the unit count, and a result of up to four bytes per unit, within int.
  if (length > INT_MAX / 4) _com_issue_error(E_OUTOFMEMORY);
  int units = static_cast<int>(length);
  // The first call only measures. The length is passed explicitly, so no terminator is counted and
  // ReleaseBuffer gets the exact size.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
  char* buffer = out.GetBuffer(bytes);
  int written = WideCharToMultiByte(CP_ACP, 0, text, units, buffer, bytes, nullptr, nullptr);
  out.ReleaseBuffer(written > 0 ? written : 0);
  if (written <= 0) _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
  return out;
}

CString ToAnsi(const _bstr_t& text) { return ToAnsi(text, text.length()); }

bool SameText(BSTR a, const _bstr_t& b) {
  // A null BSTR has length 0 and so equals an empty text; the n == 0 test keeps memcmp away from
  // null pointers. Case counts.
  UINT n = SysStringLen(a);
  return n == b.length() && (n == 0 || std::memcmp(a, static_cast<const WCHAR*>(b), n * sizeof(WCHAR)) == 0);
}

// A decimal number as the C library's atoi reads one: leading white space,
// one optional sign, digits up to the first other character, 0 without
// digits. Values beyond 32 bits stop at the nearest end of the range.
LONG DecimalValue(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  // Takes one sign only, so "+-5" stops at the minus and gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value here keeps any number of digits from overflowing. "99999999999" stops at
    // 4294967296, which the range tests below turn into 2147483647, or with a minus sign into
    // -2147483648.
    if (value > 1LL << 32) value = 1LL << 32;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

// Where a parse error's reason lives while it is thrown: until the next
// parse error on this thread.
thread_local std::string t_parseReason;

}  // namespace

// ---- document --------------------------------------------------------------

CConfigDocument::CConfigDocument() {
  m_bOleInitialized = SUCCEEDED(OleInitialize(nullptr));
  if (!m_bOleInitialized) DebugBreak();
  try {
    CreateDocument();
  } catch (...) {
    // The destructor does not run when a constructor throws, so the cleanup is done here. The
    // document has to be released before OLE is shut down, as in the destructor.
    m_pDoc = nullptr;
    if (m_bOleInitialized) OleUninitialize();
    throw;
  }
}

CConfigDocument::~CConfigDocument() {
  m_pDoc = nullptr;
  // Balances only a successful OleInitialize; an unmatched call would upset the thread's count.
  if (m_bOleInitialized) OleUninitialize();
}

void CConfigDocument::CreateDocument() {
  IUnknownPtr unknown;
  if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown,
                                 reinterpret_cast<void**>(&unknown)))) {
    // The assignment asks the object for the document interface; if it has none, m_pDoc stays null
    // and the test below reports it.
    if (SUCCEEDED(OleRun(unknown))) m_pDoc = unknown;
    unknown = nullptr;
  }
  _bstr_t data("version=\"1.0\" encoding=\"utf-8\"");
  _bstr_t target("xml");
  // Whatever made the creation fail, the reader reports an invalid pointer.
  if (!m_pDoc) _com_issue_error(E_POINTER);
  IXMLDOMProcessingInstructionPtr declaration;
  HRESULT hr = m_pDoc->createProcessingInstruction(target.GetBSTR(), data.GetBSTR(), &declaration);
  if (FAILED(hr)) _com_issue_errorex(hr, m_pDoc, IID_IXMLDOMDocument2);
  IXMLDOMNodePtr appended;
  hr = m_pDoc->appendChild(declaration, &appended);
  if (FAILED(hr)) _com_issue_errorex(hr, m_pDoc, IID_IXMLDOMDocument2);
}

// ---- reading ---------------------------------------------------------------

bool CSiteConfigReader::ReadSiteTable(SiteFileHeader* header, SiteTableImage* image) {
  Parse();
  SelectGroups();
  // One pass for each version byte, through a pointer to the member. The number is cut to its low
  // eight bits, so "260" is stored as 4.
  for (BYTE SiteFileHeader::*version : {&SiteFileHeader::cMajor, &SiteFileHeader::cMinor}) {
    _variant_t value;
    const char* attribute = version == &SiteFileHeader::cMajor ? "majorVer" : "minorVer";
    check(m_pRoot->getAttribute(_bstr_t(attribute).GetBSTR(), &value));
    _bstr_t text = value;  // an absent attribute does not convert to text
    header->*version = static_cast<BYTE>(DecimalValue(ToAnsi(text)));
  }
  return FillSiteTable(image);
}

void CSiteConfigReader::Parse() {
  // Grown with the content (at most kMaxConfigContent): most files are a
  // few kilobytes, and setting aside room for the largest one on every
  // reading cost more than the reading itself.
  std::vector<BYTE> buffer;
  ReadGzipFile(buffer);

  // UTF-16LE code units up to the first zero unit.
  std::u16string text;
  // The reader appends two zero bytes, so content of even length ends at a zero unit. With odd
  // length the last byte pairs with one of them, and the loop bound ends the text.
  for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
    char16_t unit = le_get16(buffer.data() + i);
    if (unit == 0) break;
    text.push_back(unit);
  }
  // Frees the raw bytes before the text is copied again for COM, which keeps the peak memory down
  // for large files.
  buffer = {};

  try {
    if (text.size() > UINT_MAX / sizeof(WCHAR)) _com_issue_error(E_OUTOFMEMORY);
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) _com_issue_error(E_OUTOFMEMORY);
    // Passing false hands the BSTR over without a copy, so it is freed once, here.
    _bstr_t source(copy, false);
    text = {};
    VARIANT_BOOL loaded = VARIANT_FALSE;
    HRESULT hr = m_pDoc->loadXML(source.GetBSTR(), &loaded);
    // Malformed XML does not count as a failed call: loadXML returns S_FALSE, which FAILED lets
    // through. It is caught by the parse error query further down.
    if (FAILED(hr)) _com_issue_errorex(hr, m_pDoc, IID_IXMLDOMDocument2);
  } catch (const _com_error& e) {
    _bstr_t description = e.Description();
    if (description.length() > 0) {
      // A failure while logging must not replace the error being reported, so it is swallowed and
      // the original is thrown on.
      try {
        OutputDebugStringA(ToAnsi(description));
      } catch (...) {
      }
    }
    throw;
  }

  IXMLDOMParseErrorPtr error;
  HRESULT hr = m_pDoc->get_parseError(&error);
  if (FAILED(hr)) _com_issue_errorex(hr, m_pDoc, IID_IXMLDOMDocument2);
  LONG code = 0;
  check(error->get_errorCode(&code));
  if (code == 0) return;
  BSTR reason = nullptr;
  check(error->get_reason(&reason));
  t_parseReason = ToAnsi(_bstr_t(reason, false)).str();
  OutputDebugStringA(t_parseReason.c_str());
  throw static_cast<const char*>(t_parseReason.c_str());
}

IXMLDOMNodeListPtr CSiteConfigReader::SelectNodes() {
  const char* name = "configure_group";
  // Three extra bytes for the two slashes and the terminator: 15 characters of name make a buffer
  // of 18.
  std::vector<char> path(std::strlen(name) + 3, 0);
  std::snprintf(path.data(), path.size(), "//%s", name);
  IXMLDOMNodeListPtr result;
  try {
    _bstr_t query(path.data());
    if (!m_pDoc) _com_issue_error(E_POINTER);
    IXMLDOMNodeList* list = nullptr;
    HRESULT hr = m_pDoc->selectNodes(query.GetBSTR(), &list);
    if (FAILED(hr)) _com_issue_errorex(hr, m_pDoc, IID_IXMLDOMDocument2);
    // Attach takes over the reference that selectNodes returned, without adding another.
    result.Attach(list);
  } catch (...) {
    // Every failure of the query becomes this one text. A query that matches nothing is no failure
    // and returns an empty list.
    throw "No matching elements";
  }
  return result;
}

void CSiteConfigReader::SelectGroups() {
  IXMLDOMElement* root = nullptr;
  check(GetDocument()->get_documentElement(&root));
  m_pRoot.Attach(root);

  IXMLDOMNodeListPtr groups = SelectNodes();
  const _bstr_t nameAttribute("name");
  const _bstr_t siteSetup("SITE_SETUP");
  LONG count = 0;
  check(groups->get_length(&count));
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMNodePtr node;
    check(groups->get_item(i, &node));
    IXMLDOMElementPtr group = node;
    _variant_t value;
    check(group->getAttribute(nameAttribute.GetBSTR(), &value));
    _bstr_t name = value;  // a group without a name does not convert to text
    // The loop does not stop at a match, so the last group with this name is kept.
    if (name == siteSetup) m_pSiteSetup = group;
  }

  IXMLDOMNodeList* items = nullptr;
  // Selects all elements of the document in document order, not just those in the group. Items are
  // therefore found wherever they stand, and FillSiteTable tests the group only for its presence.
  check(m_pRoot->selectNodes(_bstr_t("//*").GetBSTR(), &items));
  m_pItems.Attach(items);
  m_nCursor = 0;
}

IXMLDOMElementPtr CSiteConfigReader::FindItem(const char* name) {
  // Made by the first lookup of the process, released at its exit.
  static const _bstr_t itemTag("conf_item");
  static const _bstr_t nameAttribute("name");
  const _bstr_t wanted(name);
  LONG count = 0;
  check(m_pItems->get_length(&count));
  // The search starts after the last item found. With A at index 2 and B at 3, finding A leaves
  // the cursor at 3 and finding B leaves it at 4; asking for A again then finds nothing. A miss
  // restores the cursor, so an absent item does not hide those after it.
  const LONG start = m_nCursor;
  while (m_nCursor < count) {
    IXMLDOMNodePtr node;
    check(m_pItems->get_item(m_nCursor, &node));
    ++m_nCursor;
    BSTR tag = nullptr;
    check(node->get_nodeName(&tag));
    bool isItem = SameText(_bstr_t(tag, false).GetBSTR(), itemTag);
    if (!isItem) continue;
    IXMLDOMElementPtr item = node;
    _variant_t value;
    check(item->getAttribute(nameAttribute.GetBSTR(), &value));
    // An absent name attribute comes back as a variant that is not a BSTR, and the item is passed
    // over.
    if (value.vt == VT_BSTR && SameText(value.bstrVal, wanted)) return item;
  }
  m_nCursor = start;
  return nullptr;
}

IXMLDOMElementPtr CSiteConfigReader::GetValue(const char* name, CString& value) {
  IXMLDOMElementPtr item = FindItem(name);
  // A missing item and an item without a value attribute both give an empty text; only the
  // returned pointer tells them apart.
  if (!item) {
    value.Empty();
    return item;
  }
  _variant_t attribute;
  check(item->getAttribute(_bstr_t("value").GetBSTR(), &attribute));
  CString text;
  if (attribute.vt == VT_BSTR) text = ToAnsi(attribute.bstrVal, SysStringLen(attribute.bstrVal));
  value = text;
  return item;
}

void CSiteConfigReader::GetInt(const char* name, LONG& value) {
  CString text;
  GetValue(name, text);
  // A missing item reads as 0, since an empty text has no digits.
  value = DecimalValue(text);
}

void CSiteConfigReader::GetBool(const char* name, BYTE& value) {
  CString text;
  GetValue(name, text);
  // Only a small t at the start counts as true: "true" gives 1, while "True" and "1" give 0.
  value = !text.IsEmpty() && text[0] == 't' ? 1 : 0;
}

void CSiteConfigReader::GetBinary(const char* name, BYTE* region, UINT size) {
  CString text;
  GetValue(name, text);
  // Throws when the decoded bytes exceed the region: 8 characters without padding give 6 bytes,
  // too many for a region of 4. A shorter or missing value leaves the rest of the region as it
  // was.
  Base64Decode(text, static_cast<std::size_t>(text.GetLength()), region, size);
}

void CSiteConfigReader::GetDdnsAddress(BYTE* field) {
  CString value;
  GetValue("_ipDDNS", value);
  std::string text;
  for (char c : value.str()) {
    // Line feeds are stored as CR LF, so "a", line feed, "b" grows from 3 to 4 characters. The
    // size is therefore tested after the expansion, with one byte kept for the terminator.
    if (c == '\n') text += '\r';
    text += c;
  }
  if (text.size() > sitetable::_ipDDNS.size - 1) throw "cfg file is corrupted";
  std::memcpy(field, text.data(), text.size());
  field[text.size()] = 0;
}

bool CSiteConfigReader::FillSiteTable(SiteTableImage* image) {
  if (!m_pSiteSetup) return false;
  using namespace sitetable;
  BYTE* const base = image->bytes;
  // These helpers tie an item's name to its place in the image. The region says where the value
  // goes, the helper how it is read and how wide it is stored.
  auto integer = [&](const char* key, const Region& region) {
    LONG value = 0;
    GetInt(key, value);
    writeInt32(*image, region.offset, value);
  };
  auto flag = [&](const char* key, const Region& region) { GetBool(key, base[region.offset]); };
  auto binary = [&](const char* key, const Region& region) {
    GetBinary(key, base + region.offset, static_cast<UINT>(region.size));
  };
  // The calls have to follow the order of the items in the file, because FindItem never goes back:
  // an item asked for too late reads as missing. If one of them throws, the fields written before
  // it stay in the image.
  integer("m_nNumRegSite", m_nNumRegSite);
  binary("m_aRegSite", m_aRegSite);
  binary("m_aRegGroup", m_aRegGroup);
  integer("m_nNumGroup", m_nNumGroup);
  flag("m_bEnableFullScreen", m_bEnableFullScreen);
  integer("m_nNumRetry", m_nNumRetry);
  binary("m_sAutoPasswd", m_sAutoPasswd);
  flag("m_bAutoConnect", m_bAutoConnect);
  // Stored as a 32-bit number, unlike the flags around it, which take one byte.
  integer("m_bUseModem", m_bUseModem);
  binary("m_anWindows", m_anWindows);
  flag("_connectWhenCallback", _connectWhenCallback);
  flag("_disconnectAfter", _disconnectAfter);
  integer("_nDisconnectInterval", _nDisconnectInterval);
  binary("_phoneAddress", _phoneAddress);
  GetDdnsAddress(base + _ipDDNS.offset);
  integer("_portDDNS", _portDDNS);
  binary("m_aRegGroupEx", m_aRegGroupEx);
  binary("m_aRegSitePort", m_aRegSitePort);
  binary("m_aRegSiteEx", m_aRegSiteEx);
  return true;
}
