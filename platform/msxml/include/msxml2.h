// The XML DOM as the site configuration reader uses it: a document class
// created through CoCreateInstance, loaded from UTF-16 text, queried with
// XPath 1.0 expressions, and read through elements, attributes, text and node
// lists. Built on libxml2.
//
// Behaviour our code relies on:
// - loadXML takes the whole BSTR (its SysStringLen units) as UTF-16 text; a
//   leading byte-order mark is allowed and the encoding named in the XML
//   declaration is ignored. A malformed text is no call failure: loadXML
//   returns S_FALSE with *isSuccessful VARIANT_FALSE, the document is left
//   empty, and parseError describes the error (errorCode not 0, reason a
//   line of text). A successful load gives errorCode 0.
// - External entities and DTDs are never fetched.
// - selectNodes / selectSingleNode evaluate XPath 1.0 relative to the node;
//   results come in document order; an expression that is not a node set
//   fails with E_FAIL and error information. An empty result is no failure.
// - getAttribute gives VT_BSTR and S_OK, or VT_NULL and S_FALSE when the
//   attribute is absent. Names compare exactly, prefix included.
// - Every node reference keeps the tree it came from alive, also after the
//   document is loaded again or released.
#pragma once

#include "ole2.h"

// {2933BF90-7B36-11D2-B20E-00C04F983E60}
inline constexpr CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF80-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF81-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF82-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF86-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF89-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMProcessingInstruction = {0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {2933BF95-7B36-11D2-B20E-00C04F983E60}
inline constexpr IID IID_IXMLDOMDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
// {3EFAA426-272F-11D2-836F-0000F87A7782}
inline constexpr IID IID_IXMLDOMParseError = {0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};

enum DOMNodeType {
  NODE_INVALID = 0,
  NODE_ELEMENT = 1,
  NODE_ATTRIBUTE = 2,
  NODE_TEXT = 3,
  NODE_CDATA_SECTION = 4,
  NODE_ENTITY_REFERENCE = 5,
  NODE_ENTITY = 6,
  NODE_PROCESSING_INSTRUCTION = 7,
  NODE_COMMENT = 8,
  NODE_DOCUMENT = 9,
  NODE_DOCUMENT_TYPE = 10,
  NODE_DOCUMENT_FRAGMENT = 11,
  NODE_NOTATION = 12,
};

struct IXMLDOMNodeList;

struct IXMLDOMNode : IUnknown {
  // "#document", "#text", "#comment", "#cdata-section", or the element's,
  // attribute's or processing instruction's name.
  virtual HRESULT get_nodeName(BSTR* name) = 0;
  virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
  // The text of the node and all its descendants.
  virtual HRESULT get_text(BSTR* text) = 0;
  virtual HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) = 0;
  // The first node selectNodes would give; S_FALSE and null when none.
  virtual HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) = 0;
  // Moves newChild (an element, processing instruction or comment of the same
  // document) to the end of this node's children.
  virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
};

struct IXMLDOMNodeList : IUnknown {
  // S_FALSE and null for an index outside the list.
  virtual HRESULT get_item(LONG index, IXMLDOMNode** item) = 0;
  virtual HRESULT get_length(LONG* length) = 0;
  // The list's own iterator: the next item, or S_FALSE and null at the end.
  virtual HRESULT nextNode(IXMLDOMNode** item) = 0;
  virtual HRESULT reset() = 0;
};

struct IXMLDOMElement : IXMLDOMNode {
  virtual HRESULT get_tagName(BSTR* name) = 0;
  virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
};

struct IXMLDOMProcessingInstruction : IXMLDOMNode {
  virtual HRESULT get_target(BSTR* target) = 0;
  virtual HRESULT get_data(BSTR* data) = 0;
};

struct IXMLDOMParseError : IUnknown {
  virtual HRESULT get_errorCode(LONG* code) = 0;
  virtual HRESULT get_reason(BSTR* reason) = 0;
  virtual HRESULT get_line(LONG* line) = 0;
  virtual HRESULT get_linepos(LONG* position) = 0;
};

struct IXMLDOMDocument : IXMLDOMNode {
  // S_FALSE and null when the document has no root element.
  virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;
  virtual HRESULT createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** node) = 0;
  virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) = 0;
  virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
};

struct IXMLDOMDocument2 : IXMLDOMDocument {};

// Counted references to the DOM interfaces.
#include "comdef.h"
_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMProcessingInstruction, IID_IXMLDOMProcessingInstruction);
_COM_SMARTPTR_TYPEDEF(IXMLDOMParseError, IID_IXMLDOMParseError);
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument2, IID_IXMLDOMDocument2);
