// The COM runtime and the XML DOM document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "comdef.h"
#include "msxml/testing.h"
#include "msxml2.h"

namespace dom_test {

namespace {

using vistrel::msxml::liveObjects;
using vistrel::msxml::liveStrings;

// One OLE initialisation of the test thread for the test's life, and a check
// that every object and string made during the test was released.
class MsxmlDom : public ::testing::Test {
 protected:
  void SetUp() override {
    objects_ = liveObjects();
    strings_ = liveStrings();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    SetErrorInfo(0, nullptr);  // the last failure's information is no leak
    OleUninitialize();
    EXPECT_EQ(liveObjects(), objects_) << "COM objects leaked or over-released";
    EXPECT_EQ(liveStrings(), strings_) << "BSTRs leaked";
  }

  static IXMLDOMDocument2Ptr newDocument() {
    IXMLDOMDocument2Ptr doc;
    EXPECT_EQ(doc.CreateInstance(CLSID_DOMDocument), S_OK);
    return doc;
  }
  // Loads UTF-16 text; true when it parsed.
  static bool load(const IXMLDOMDocument2Ptr& doc, const std::u16string& text) {
    _bstr_t b(text.c_str());
    VARIANT_BOOL ok = VARIANT_TRUE;
    HRESULT hr = doc->loadXML(b.GetBSTR(), &ok);
    EXPECT_EQ(hr == S_OK, ok == VARIANT_TRUE);
    return hr == S_OK;
  }
  static std::u16string attribute(const IXMLDOMElementPtr& e, const char16_t* name, HRESULT* status = nullptr) {
    _variant_t v;
    HRESULT hr = e->getAttribute(_bstr_t(name).GetBSTR(), &v);
    if (status) *status = hr;
    if (v.vt != VT_BSTR) return u"<null>";
    return std::u16string(v.bstrVal, SysStringLen(v.bstrVal));
  }
  static std::string nodeName(IXMLDOMNode* n) {
    BSTR name = nullptr;
    EXPECT_EQ(n->get_nodeName(&name), S_OK);
    std::string out(static_cast<const char*>(_bstr_t(name, false)));
    return out;
  }
  static std::vector<std::string> select(IXMLDOMNode* context, const char* query) {
    IXMLDOMNodeListPtr list;
    EXPECT_EQ(context->selectNodes(_bstr_t(query).GetBSTR(), &list), S_OK);
    std::vector<std::string> names;
    LONG n = 0;
    list->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
      IXMLDOMNodePtr item;
      EXPECT_EQ(list->get_item(i, &item), S_OK);
      names.push_back(nodeName(item));
    }
    return names;
  }

 private:
  long objects_ = 0, strings_ = 0;
};

TEST(MsxmlCom, ApartmentIsCountedPerThreadAndNeededForCreation) {
  IUnknown* unknown = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  std::thread([] {
    IUnknown* other = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&other)),
              CO_E_NOTINITIALIZED);
  }).join();
  OleUninitialize();
  ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            S_OK);
  EXPECT_EQ(OleRun(unknown), S_OK);
  IXMLDOMDocument2* doc = nullptr;
  EXPECT_EQ(unknown->QueryInterface(IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc)), S_OK);
  IXMLDOMElement* element = reinterpret_cast<IXMLDOMElement*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element)), E_NOINTERFACE);
  EXPECT_EQ(element, nullptr);
  doc->Release();
  unknown->Release();
  OleUninitialize();
  EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&unknown)),
            CO_E_NOTINITIALIZED);
}

TEST(MsxmlCom, UnregisteredOrUnknownClassIsRefused) {
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  IXMLDOMDocument2Ptr doc;
  static constexpr CLSID other = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(doc.CreateInstance(other), REGDB_E_CLASSNOTREG);
  vistrel::msxml::setDomClassRegistered(false);
  EXPECT_EQ(doc.CreateInstance(CLSID_DOMDocument), REGDB_E_CLASSNOTREG);
  vistrel::msxml::setDomClassRegistered(true);
  EXPECT_EQ(doc.GetInterfacePtr(), nullptr);
  OleUninitialize();
}

TEST(MsxmlCom, SupportClassesRaiseComErrors) {
  IXMLDOMElementPtr empty;
  try {
    empty->get_tagName(nullptr);
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_POINTER);
    EXPECT_EQ(static_cast<const WCHAR*>(e.Description()), nullptr);
  }
  _variant_t null;
  null.vt = VT_NULL;
  try {
    _bstr_t text = null;
    FAIL() << "no exception";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
  _variant_t number(LONG(-42));
  EXPECT_STREQ(static_cast<const char*>(_bstr_t(number)), "-42");
  _variant_t nothing;
  EXPECT_EQ(_bstr_t(nothing).length(), 0u);

  // Narrow text is UTF-8 and survives the round trip through UTF-16.
  _bstr_t korean("서울 사이트 €");
  EXPECT_EQ(korean.length(), 8u);
  EXPECT_EQ(static_cast<const WCHAR*>(korean)[0], u'서');
  EXPECT_STREQ(static_cast<const char*>(korean), "서울 사이트 €");
  EXPECT_TRUE(_bstr_t() == _bstr_t(""));
}

TEST_F(MsxmlDom, LoadsUtf16TextWithAttributesAndIgnoresDeclaredCharset) {
  IXMLDOMDocument2Ptr doc = newDocument();
  ASSERT_TRUE(load(doc, u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                        u"<config majorVer=\"7\" x:name=\"p\" xmlns:x=\"urn:x\">"
                        u"<conf_item name=\"이름\" value=\"a&#10;b &lt;\U0001F600\"/>text</config>"));
  IXMLDOMElementPtr root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  EXPECT_EQ(nodeName(root), "config");
  EXPECT_EQ(attribute(root, u"majorVer"), u"7");
  HRESULT status = S_OK;
  EXPECT_EQ(attribute(root, u"minorVer", &status), u"<null>");
  EXPECT_EQ(status, S_FALSE);
  EXPECT_EQ(attribute(root, u"name"), u"<null>") << "a prefixed attribute is not its local name";
  EXPECT_EQ(attribute(root, u"x:name"), u"p");
  EXPECT_EQ(attribute(root, u"xmlns:x"), u"urn:x");
  EXPECT_EQ(attribute(root, u"MAJORVER"), u"<null>");

  IXMLDOMNodePtr node;
  ASSERT_EQ(doc->selectSingleNode(_bstr_t("//conf_item").GetBSTR(), &node), S_OK);
  IXMLDOMElementPtr item = node;
  ASSERT_NE(item.GetInterfacePtr(), nullptr);
  EXPECT_EQ(attribute(item, u"name"), u"이름");
  EXPECT_EQ(attribute(item, u"value"), u"a\nb <\U0001F600");
  BSTR text = nullptr;
  ASSERT_EQ(root->get_text(&text), S_OK);
  EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"text");
  SysFreeString(text);
  EXPECT_EQ(doc->selectSingleNode(_bstr_t("//missing").GetBSTR(), &node), S_FALSE);
  EXPECT_EQ(node.GetInterfacePtr(), nullptr);
}

TEST_F(MsxmlDom, MalformedTextGivesParseErrorAndEmptyDocument) {
  struct Case {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"empty", u""},
      {"cut inside an element", u"<a><b name=\"x"},
      {"mismatched end tag", u"<a></b>"},
      {"two roots", u"<a/><b/>"},
      {"undeclared prefix", u"<p:a/>"},
      {"lone surrogate", std::u16string(u"<a v=\"") + char16_t(0xD800) + u"\"/>"},
      {"UTF-8 bytes taken as UTF-16", u"\u3f3c\u6d78"},
  };
  IXMLDOMDocument2Ptr doc = newDocument();
  for (const auto& c : cases) {
    ASSERT_TRUE(load(doc, u"<ok/>"));
    EXPECT_FALSE(load(doc, c.text)) << c.what;
    IXMLDOMParseErrorPtr error;
    ASSERT_EQ(doc->get_parseError(&error), S_OK);
    LONG code = 0;
    error->get_errorCode(&code);
    EXPECT_NE(code, 0) << c.what;
    BSTR reason = nullptr;
    error->get_reason(&reason);
    std::string r = static_cast<const char*>(_bstr_t(reason, false));
    EXPECT_GT(r.size(), 2u) << c.what;
    EXPECT_EQ(r.substr(r.size() - 2), "\r\n") << c.what;
    IXMLDOMElementPtr root;
    EXPECT_EQ(doc->get_documentElement(&root), S_FALSE) << c.what;
  }
  ASSERT_TRUE(load(doc, u"<ok/>"));
  IXMLDOMParseErrorPtr error;
  ASSERT_EQ(doc->get_parseError(&error), S_OK);
  LONG code = -1;
  error->get_errorCode(&code);
  EXPECT_EQ(code, 0);
}

TEST_F(MsxmlDom, SelectNodesGivesDocumentOrderAtAnyDepth) {
  IXMLDOMDocument2Ptr doc = newDocument();
  ASSERT_TRUE(load(doc, u"<root><configure_group name=\"A\"><conf_item/></configure_group>"
                        u"<x><configure_group name=\"B\"/><Configure_Group/></x>"
                        u"<configure_group name=\"C\"/><!-- c --></root>"));
  EXPECT_EQ(select(doc, "//configure_group"),
            (std::vector<std::string>{"configure_group", "configure_group", "configure_group"}));
  IXMLDOMElementPtr root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  EXPECT_EQ(select(root, "//*"), (std::vector<std::string>{"root", "configure_group", "conf_item", "x",
                                                           "configure_group", "Configure_Group", "configure_group"}));
  EXPECT_TRUE(select(doc, "//nothing").empty());

  IXMLDOMNodeListPtr list;
  ASSERT_EQ(doc->selectNodes(_bstr_t("//configure_group/@name").GetBSTR(), &list), S_OK);
  IXMLDOMNodePtr item;
  std::string names;
  while (list->nextNode(&item) == S_OK) {
    BSTR t = nullptr;
    item->get_text(&t);
    names += static_cast<const char*>(_bstr_t(t, false));
  }
  EXPECT_EQ(names, "ABC");
  EXPECT_EQ(list->get_item(3, &item), S_FALSE);
  EXPECT_EQ(list->get_item(-1, &item), S_FALSE);
  list->reset();
  EXPECT_EQ(list->nextNode(&item), S_OK);

  for (const char* bad : {"//[", "count(//*)", "unknown-function()"}) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(doc->selectNodes(_bstr_t(bad).GetBSTR(), &list), E_FAIL) << bad;
    EXPECT_EQ(list.GetInterfacePtr(), nullptr);
    try {
      _com_issue_errorex(E_FAIL, doc, IID_IXMLDOMDocument2);
    } catch (const _com_error& e) {
      EXPECT_GT(e.Description().length(), 0u) << bad;
    }
  }
}

TEST_F(MsxmlDom, NodesOutliveReloadAndTheDocument) {
  IXMLDOMElementPtr kept;
  IXMLDOMNodeListPtr list;
  {
    IXMLDOMDocument2Ptr doc = newDocument();
    ASSERT_TRUE(load(doc, u"<first><item name=\"one\"/><item name=\"two\"/></first>"));
    ASSERT_EQ(doc->get_documentElement(&kept), S_OK);
    ASSERT_EQ(doc->selectNodes(_bstr_t("//item").GetBSTR(), &list), S_OK);
    ASSERT_TRUE(load(doc, u"<second/>"));
    IXMLDOMElementPtr now;
    ASSERT_EQ(doc->get_documentElement(&now), S_OK);
    EXPECT_EQ(nodeName(now), "second");
  }
  EXPECT_EQ(nodeName(kept), "first");
  IXMLDOMNodePtr item;
  ASSERT_EQ(list->get_item(1, &item), S_OK);
  EXPECT_EQ(attribute(IXMLDOMElementPtr(item), u"name"), u"two");
}

TEST_F(MsxmlDom, ProcessingInstructionAndAppendChildRules) {
  IXMLDOMDocument2Ptr doc = newDocument();
  IXMLDOMProcessingInstructionPtr pi;
  ASSERT_EQ(doc->createProcessingInstruction(_bstr_t("xml").GetBSTR(),
                                             _bstr_t("version=\"1.0\" encoding=\"utf-8\"").GetBSTR(), &pi),
            S_OK);
  IXMLDOMNodePtr added;
  ASSERT_EQ(doc->appendChild(pi, &added), S_OK);
  EXPECT_EQ(added.GetInterfacePtr(), static_cast<IXMLDOMNode*>(pi.GetInterfacePtr()));
  EXPECT_EQ(select(doc, "/node()"), (std::vector<std::string>{"xml"}));
  BSTR data = nullptr;
  pi->get_data(&data);
  EXPECT_STREQ(static_cast<const char*>(_bstr_t(data, false)), "version=\"1.0\" encoding=\"utf-8\"");
  // A processing instruction that is never appended is freed with its tree.
  IXMLDOMProcessingInstructionPtr loose;
  ASSERT_EQ(doc->createProcessingInstruction(_bstr_t("loose").GetBSTR(), nullptr, &loose), S_OK);
  EXPECT_EQ(doc->createProcessingInstruction(nullptr, nullptr, &loose), E_INVALIDARG);

  ASSERT_TRUE(load(doc, u"<a><b><c/></b></a>"));
  IXMLDOMNodePtr a, b, c;
  ASSERT_EQ(doc->selectSingleNode(_bstr_t("/a").GetBSTR(), &a), S_OK);
  ASSERT_EQ(doc->selectSingleNode(_bstr_t("//b").GetBSTR(), &b), S_OK);
  ASSERT_EQ(doc->selectSingleNode(_bstr_t("//c").GetBSTR(), &c), S_OK);
  EXPECT_EQ(c->appendChild(a, nullptr), E_INVALIDARG) << "an ancestor cannot move below its descendant";
  EXPECT_EQ(doc->appendChild(c, nullptr), E_FAIL) << "a second root element";
  EXPECT_EQ(doc->appendChild(pi, nullptr), E_INVALIDARG) << "a node of the tree loaded before";
  ASSERT_EQ(a->appendChild(c, nullptr), S_OK);
  EXPECT_EQ(select(doc, "/a/*"), (std::vector<std::string>{"b", "c"}));
}

TEST_F(MsxmlDom, ExternalEntitiesAreNeverRead) {
  auto dir = std::filesystem::temp_directory_path() / ("msxml_xxe_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto secret = dir / "secret.txt";
  std::ofstream(secret) << "TOPSECRET";
  std::string url = "file://" + secret.string();
  std::u16string u(url.begin(), url.end());
  IXMLDOMDocument2Ptr doc = newDocument();
  for (const std::u16string& text :
       {u"<!DOCTYPE r [<!ENTITY x SYSTEM \"" + u + u"\">]><r>&x;</r>", u"<!DOCTYPE r SYSTEM \"" + u + u"\"><r/>",
        u"<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + u + u"\"> %p;]><r/>"}) {
    if (!load(doc, text)) continue;
    BSTR content = nullptr;
    ASSERT_EQ(doc->get_text(&content), S_OK);
    EXPECT_EQ(std::string(static_cast<const char*>(_bstr_t(content, false))).find("TOPSECRET"), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(MsxmlDom, LargeAttributeValuesLoadWhole) {
  // The largest configuration value is about 1.7 million base64 characters.
  std::u16string value(1'700'000, u'A');
  IXMLDOMDocument2Ptr doc = newDocument();
  ASSERT_TRUE(load(doc, u"<r v=\"" + value + u"\"/>"));
  IXMLDOMElementPtr root;
  ASSERT_EQ(doc->get_documentElement(&root), S_OK);
  EXPECT_EQ(attribute(root, u"v").size(), value.size());
}

}  // namespace

}  // namespace dom_test
