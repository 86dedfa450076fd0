// The XML DOM document class over libxml2.
//
// Every node object holds the libxml2 node it stands for and a shared
// reference to the tree (libxml2 document) that owns it, so a node stays
// valid as long as any reference to it exists, whatever happens to the
// document object: loading new text gives the document a new tree and leaves
// the old one to the references still using it.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "com_internal.h"
#include "msxml2.h"
#include "utf.h"

namespace vistrel::msxml {

namespace {

// Entities and DTDs outside the text are never fetched: the loader refuses
// every request, so no file or network resource can be read through a
// document.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// The entity loader is a process-wide libxml2 setting, so it is installed once, before the first
// document exists. Concurrent first callers wait until the setup has finished.
void initLibxml() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(refuseExternalEntity);
  });
}

const xmlChar* xc(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* cc(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Takes ownership of a string allocated by libxml2 and frees it; null becomes an empty string.
std::string takeXmlString(xmlChar* s) {
  std::string out = s ? cc(s) : "";
  if (s) xmlFree(s);
  return out;
}

// BSTR text as UTF-8; false on a lone surrogate.
bool utf8Arg(BSTR text, std::string& out) {
  out.clear();
  // SysStringLen is 0 for a null BSTR, so null is read as empty text. Callers that require a value
  // test for null themselves.
  return appendUtf8(text, SysStringLen(text), out, true);
}

// One parsed (or created) libxml2 document and the nodes made for it that
// have not been linked into it.
struct Tree {
  xmlDocPtr doc;
  // Entries stay in this list after being linked; the destructor tells the two states apart by the
  // parent pointer.
  std::vector<xmlNodePtr> created;
  explicit Tree(xmlDocPtr d) : doc(d) {}
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() {
    // Linked nodes are freed together with the document, so freeing them here would free them
    // twice. The loose ones must go first, because xmlFreeNode consults the document's string
    // dictionary.
    for (xmlNodePtr n : created)
      if (!n->parent) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }
};
using TreeRef = std::shared_ptr<Tree>;

// The result has no root element. Null means that memory ran out.
TreeRef newEmptyTree() {
  xmlDocPtr doc = xmlNewDoc(xc("1.0"));
  if (!doc) return nullptr;
  try {
    return std::make_shared<Tree>(doc);
  } catch (...) {
    xmlFreeDoc(doc);
    return nullptr;
  }
}

// Prefix "a" with name "b" gives "a:b"; a default namespace has no prefix and gives just "b".
std::string qualifiedName(const xmlChar* name, xmlNsPtr ns) {
  std::string out;
  if (ns && ns->prefix) {
    out = cc(ns->prefix);
    out += ':';
  }
  if (name) out += cc(name);
  return out;
}

// The state every node object shares, reachable from any of its interfaces.
class NodeCore {
 public:
  virtual ~NodeCore() = default;
  // Virtual because a document's node changes with each loaded tree, while other objects keep the
  // node they were made for.
  virtual xmlNodePtr xnode() const = 0;
  virtual TreeRef tree() const = 0;
};

IXMLDOMNode* wrapNode(const TreeRef& tree, xmlNodePtr node);

// A fixed snapshot of query results: later changes to the tree do not add or remove entries. The
// tree reference keeps the raw node pointers valid after the document object is gone.
class NodeList final : public SingleInterface<IXMLDOMNodeList, &IID_IXMLDOMNodeList> {
 public:
  NodeList(TreeRef tree, std::vector<xmlNodePtr> nodes) : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

  HRESULT get_item(LONG index, IXMLDOMNode** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // An index outside the list is not an error: with three nodes, both -1 and 3 return S_FALSE
    // and a null item. The sign is tested before the cast, which would turn -1 into a huge number.
    if (index < 0 || std::size_t(index) >= nodes_.size()) return S_FALSE;
    *item = wrapNode(tree_, nodes_[index]);
    return *item ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_length(LONG* length) override {
    if (!length) return E_POINTER;
    *length = static_cast<LONG>(nodes_.size());
    return S_OK;
  }
  HRESULT nextNode(IXMLDOMNode** item) override {
    HRESULT hr = get_item(next_, item);
    // The position moves only on success, so the end of the list keeps answering S_FALSE and a
    // failed allocation does not skip a node.
    if (hr == S_OK) ++next_;
    return hr;
  }
  HRESULT reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  TreeRef tree_;
  std::vector<xmlNodePtr> nodes_;
  LONG next_ = 0;
};

// XPath errors are collected here instead of going to standard error.
void collectXPathError(void* user, xmlErrorPtr error) {
  auto* message = static_cast<std::string*>(user);
  // Only the first message is kept; later ones often just follow from it.
  if (error && error->message && message->empty()) *message = error->message;
}

// Some XPath evaluation errors bypass the context's handler and go to
// libxml2's generic error channel (per thread); this keeps them quiet for
// one evaluation.
void ignoreGenericError(void*, const char*, ...) {}

class QuietGenericErrors {
 public:
  // The previous handler and its context are saved so the destructor can restore them, even when
  // the scope is left early.
  QuietGenericErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  }
  ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietGenericErrors(const QuietGenericErrors&) = delete;
  QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

// Appends the matching nodes in document order. No match is S_OK with nothing added; after a
// failure the list may be partly filled and must be ignored.
HRESULT evaluate(const TreeRef& tree, xmlNodePtr context, BSTR query, std::vector<xmlNodePtr>& nodes) {
  std::string expr;
  if (!query || !utf8Arg(query, expr)) return E_INVALIDARG;
  xmlXPathContextPtr ctx = xmlXPathNewContext(tree->doc);
  if (!ctx) return E_OUTOFMEMORY;
  std::string message;
  // Relative expressions start at this node: "b" finds its b children, while "/b" starts at the
  // document.
  ctx->node = context;
  ctx->error = collectXPathError;
  ctx->userData = &message;
  xmlXPathObjectPtr result;
  {
    QuietGenericErrors quiet;
    result = xmlXPathEvalExpression(xc(expr.c_str()), ctx);
  }
  HRESULT hr = S_OK;
  if (!result) {
    setErrorDescription(message.empty() ? "Invalid XPath expression." : message);
    hr = E_FAIL;
  } else if (result->type != XPATH_NODESET) {
    // An expression such as count(//a) is valid XPath but yields a number, which cannot be
    // returned as a node.
    setErrorDescription("Expression does not return a DOM node.");
    hr = E_FAIL;
  } else if (result->nodesetval) {
    // selectSingleNode takes the front entry as the first match, so the set has to be in document
    // order. A null set means no match and skips this branch.
    xmlXPathNodeSetSort(result->nodesetval);
    try {
      for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        xmlNodePtr n = result->nodesetval->nodeTab[i];
        // Namespace nodes of the XPath data model are no DOM nodes.
        if (n && n->type != XML_NAMESPACE_DECL) nodes.push_back(n);
      }
    } catch (const std::bad_alloc&) {
      // The exception is turned into a status here so that the result and context are still freed
      // below.
      hr = E_OUTOFMEMORY;
    }
  }
  if (result) xmlXPathFreeObject(result);
  xmlXPathFreeContext(ctx);
  return hr;
}

// IXMLDOMNode for every node kind; I is the most derived interface offered.
template <class I>
class NodeImpl : public com::ComObject<I, &IID_IXMLDOMNode>, private LiveObject, public NodeCore {
 public:
  // The node pointer is not owned; holding the tree is what keeps it valid.
  NodeImpl(TreeRef tree, xmlNodePtr node) : tree_(std::move(tree)), node_(node) {}

  xmlNodePtr xnode() const override { return node_; }
  TreeRef tree() const override { return tree_; }

  HRESULT get_nodeName(BSTR* name) override {
    // Code in this class goes through xnode() and not node_, because Document leaves node_ null
    // and supplies its current tree's node.
    xmlNodePtr n = xnode();
    switch (n->type) {
      case XML_ELEMENT_NODE: return putBstr(name, qualifiedName(n->name, n->ns));
      // An attribute shares only its leading fields with xmlNode, so its namespace is read through
      // its own type.
      case XML_ATTRIBUTE_NODE: return putBstr(name, qualifiedName(n->name, reinterpret_cast<xmlAttrPtr>(n)->ns));
      case XML_TEXT_NODE: return putBstr(name, "#text");
      case XML_CDATA_SECTION_NODE: return putBstr(name, "#cdata-section");
      case XML_COMMENT_NODE: return putBstr(name, "#comment");
      case XML_DOCUMENT_NODE:
      case XML_HTML_DOCUMENT_NODE: return putBstr(name, "#document");
      case XML_DOCUMENT_FRAG_NODE: return putBstr(name, "#document-fragment");
      // A processing instruction ends up here, and its name is its target; get_target depends on
      // that.
      default: return putBstr(name, n->name ? cc(n->name) : "");
    }
  }

  HRESULT get_nodeType(DOMNodeType* type) override {
    if (!type) return E_POINTER;
    switch (xnode()->type) {
      case XML_ELEMENT_NODE: *type = NODE_ELEMENT; break;
      case XML_ATTRIBUTE_NODE: *type = NODE_ATTRIBUTE; break;
      case XML_TEXT_NODE: *type = NODE_TEXT; break;
      case XML_CDATA_SECTION_NODE: *type = NODE_CDATA_SECTION; break;
      case XML_ENTITY_REF_NODE: *type = NODE_ENTITY_REFERENCE; break;
      case XML_ENTITY_NODE:
      case XML_ENTITY_DECL: *type = NODE_ENTITY; break;
      case XML_PI_NODE: *type = NODE_PROCESSING_INSTRUCTION; break;
      case XML_COMMENT_NODE: *type = NODE_COMMENT; break;
      case XML_DOCUMENT_NODE:
      case XML_HTML_DOCUMENT_NODE: *type = NODE_DOCUMENT; break;
      case XML_DOCUMENT_TYPE_NODE:
      case XML_DTD_NODE: *type = NODE_DOCUMENT_TYPE; break;
      case XML_DOCUMENT_FRAG_NODE: *type = NODE_DOCUMENT_FRAGMENT; break;
      case XML_NOTATION_NODE: *type = NODE_NOTATION; break;
      // Kinds with no DOM counterpart, such as attribute declarations in a DTD, are reported as
      // invalid, still with S_OK.
      default: *type = NODE_INVALID; break;
    }
    return S_OK;
  }

  HRESULT get_text(BSTR* text) override {
    if (!text) return E_POINTER;
    // For an element this joins the text of all descendants: <a>x<b>y</b></a> gives "xy".
    return putBstr(text, takeXmlString(xmlNodeGetContent(xnode())));
  }

  HRESULT selectNodes(BSTR query, IXMLDOMNodeList** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    // One reference is used for both the query and the list, so the nodes and the tree that owns
    // them always match.
    TreeRef t = tree();
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = evaluate(t, xnode(), query, nodes);
    if (FAILED(hr)) return hr;
    *result = new (std::nothrow) NodeList(t, std::move(nodes));
    return *result ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT selectSingleNode(BSTR query, IXMLDOMNode** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    TreeRef t = tree();
    std::vector<xmlNodePtr> nodes;
    HRESULT hr = evaluate(t, xnode(), query, nodes);
    if (FAILED(hr)) return hr;
    // No match is S_FALSE with a null result here, whereas selectNodes returns S_OK with an empty
    // list.
    if (nodes.empty()) return S_FALSE;
    *result = wrapNode(t, nodes.front());
    return *result ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override {
    if (outNewChild) *outNewChild = nullptr;
    // The cast finds the libxml2 node behind the interface. It gives null for a null argument and
    // for objects not implemented by these classes.
    auto* child = dynamic_cast<NodeCore*>(newChild);
    if (!child) return E_INVALIDARG;
    xmlNodePtr parent = xnode();
    xmlNodePtr c = child->xnode();
    // Each tree frees its own nodes, so linking across trees would leave one holding memory the
    // other has freed. A node obtained before loadXML also fails this test against the reloaded
    // document.
    if (child->tree() != tree()) {
      setErrorDescription("The node belongs to another document.");
      return E_INVALIDARG;
    }
    bool parentOk = parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE;
    // Text nodes are excluded: xmlAddChild may merge one into its neighbour and free it, which
    // would leave the caller's object with a dangling pointer.
    bool childOk = c->type == XML_ELEMENT_NODE || c->type == XML_PI_NODE || c->type == XML_COMMENT_NODE;
    if (!parentOk || !childOk) {
      setErrorDescription("This operation cannot be performed with a node of this type.");
      return E_FAIL;
    }
    // The walk starts at the parent itself, so appending a node to itself is refused as well.
    // Either case would create a cycle in the tree.
    for (xmlNodePtr up = parent; up; up = up->parent) {
      if (up == c) {
        setErrorDescription("A node cannot be inserted into its own subtree.");
        return E_INVALIDARG;
      }
    }
    // A root that is already a child of this document passes, since appending it again only moves
    // it to the end.
    if (parent->type == XML_DOCUMENT_NODE && c->type == XML_ELEMENT_NODE && c->parent != parent) {
      if (xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent))) {
        setErrorDescription("Only one top level element is allowed in an XML document.");
        return E_FAIL;
      }
    }
    // xmlAddChild does not detach the node from its old place, so that comes first. It follows all
    // the checks, so a refused call leaves the tree unchanged.
    xmlUnlinkNode(c);
    if (!xmlAddChild(parent, c)) return E_FAIL;
    if (outNewChild) {
      // The returned pointer is an additional reference that the caller must release.
      newChild->AddRef();
      *outNewChild = newChild;
    }
    return S_OK;
  }

 protected:
  TreeRef tree_;
  // Null in a Document; read it through xnode().
  xmlNodePtr node_;
};

class PlainNode final : public NodeImpl<IXMLDOMNode> {
 public:
  using NodeImpl::NodeImpl;
};

class Element final : public NodeImpl<IXMLDOMElement> {
 public:
  using NodeImpl::NodeImpl;

  HRESULT get_tagName(BSTR* name) override { return get_nodeName(name); }

  HRESULT getAttribute(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    // The old content is overwritten, not released, so callers pass a variant that owns nothing.
    // Early returns leave it empty.
    VariantInit(value);
    std::string wanted;
    if (!name || !utf8Arg(name, wanted)) return E_INVALIDARG;
    xmlNodePtr n = xnode();
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
      // Names are compared as written, prefix included, and not by namespace URI.
      if (qualifiedName(a->name, a->ns) != wanted) continue;
      // The last argument replaces entity references by their text. An attribute with an empty
      // value has no children and yields an empty string with S_OK, unlike a missing one.
      std::string text = takeXmlString(xmlNodeListGetString(n->doc, a->children, 1));
      HRESULT hr = putBstr(&value->bstrVal, text);
      // The type is set only once the string exists, so a failure leaves an empty variant that can
      // still be cleared.
      if (SUCCEEDED(hr)) value->vt = VT_BSTR;
      return hr;
    }
    // Namespace declarations are attributes in the DOM.
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
      // For xmlns:p="urn:x" the name to ask for is "xmlns:p"; a default namespace is found under
      // "xmlns".
      std::string declared = ns->prefix ? "xmlns:" + std::string(cc(ns->prefix)) : "xmlns";
      if (declared != wanted) continue;
      HRESULT hr = putBstr(&value->bstrVal, ns->href ? cc(ns->href) : "");
      if (SUCCEEDED(hr)) value->vt = VT_BSTR;
      return hr;
    }
    // VT_NULL with S_FALSE marks a missing attribute.
    value->vt = VT_NULL;
    return S_FALSE;
  }

 protected:
  bool offers(REFIID riid) const override { return IsEqualIID(riid, IID_IXMLDOMElement); }
};

class ProcessingInstruction final : public NodeImpl<IXMLDOMProcessingInstruction> {
 public:
  using NodeImpl::NodeImpl;

  // libxml2 stores the target as the node's name.
  HRESULT get_target(BSTR* target) override { return get_nodeName(target); }
  HRESULT get_data(BSTR* data) override {
    if (!data) return E_POINTER;
    // An instruction without data has null content and is reported as an empty string.
    return putBstr(data, xnode()->content ? cc(xnode()->content) : "");
  }

 protected:
  bool offers(REFIID riid) const override { return IsEqualIID(riid, IID_IXMLDOMProcessingInstruction); }
};

// Chooses the class by node type so that elements and processing instructions offer their own
// interfaces; other kinds offer the plain node interface. Each call makes a new object, so two
// pointers can differ and still stand for the same node. Null means that memory ran out.
IXMLDOMNode* wrapNode(const TreeRef& tree, xmlNodePtr node) {
  switch (node->type) {
    case XML_ELEMENT_NODE: return new (std::nothrow) Element(tree, node);
    case XML_PI_NODE: return new (std::nothrow) ProcessingInstruction(tree, node);
    default: return new (std::nothrow) PlainNode(tree, node);
  }
}

struct ParseResult {
  // Zero means success; loadXML decides its outcome by this field alone.
  LONG code = 0;
  std::string reason;
  LONG line = 0;
  LONG column = 0;
};

// Holds its own copy of the result, so an error object already handed out is not changed by a
// later load.
class ParseError final : public SingleInterface<IXMLDOMParseError, &IID_IXMLDOMParseError> {
 public:
  explicit ParseError(ParseResult result) : result_(std::move(result)) {}

  HRESULT get_errorCode(LONG* code) override { return put(code, result_.code); }
  HRESULT get_reason(BSTR* reason) override {
    if (!reason) return E_POINTER;
    return putBstr(reason, result_.reason);
  }
  HRESULT get_line(LONG* line) override { return put(line, result_.line); }
  HRESULT get_linepos(LONG* position) override { return put(position, result_.column); }

 private:
  static HRESULT put(LONG* out, LONG value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  ParseResult result_;
};

// The parse error code of a libxml2 error: a negative status in the style of
// the DOM's own codes, whose low 12 bits carry libxml2's error number.
LONG parseErrorCode(int libxmlCode) {
  // Error 76, a mismatched end tag, is 0x4C and becomes 0xC00CE04C. The mask keeps larger numbers
  // from spilling into the fixed upper bits.
  return static_cast<LONG>(0xC00CE000u | (static_cast<unsigned>(libxmlCode) & 0xFFFu));
}

// Reasons are one line of text ending in CR LF.
std::string reasonLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Covers both a missing message and one made up only of blanks and line ends.
  if (text.empty()) text = "The document is not well-formed.";
  return text + "\r\n";
}

class Document final : public NodeImpl<IXMLDOMDocument2> {
 public:
  // The base gets a null node because the document's node is always derived from the current
  // tree_.
  explicit Document(TreeRef tree) : NodeImpl(std::move(tree), nullptr) {}

  xmlNodePtr xnode() const override { return reinterpret_cast<xmlNodePtr>(tree_->doc); }

  HRESULT get_documentElement(IXMLDOMElement** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // There is no root in a new document or after a failed load, which gives S_FALSE.
    xmlNodePtr root = xmlDocGetRootElement(tree_->doc);
    if (!root) return S_FALSE;
    *element = new (std::nothrow) Element(tree_, root);
    return *element ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT createProcessingInstruction(BSTR target, BSTR data,
                                      IXMLDOMProcessingInstruction** node) override {
    if (!node) return E_POINTER;
    *node = nullptr;
    std::string name, content;
    // The target must be non-empty, while null data counts as empty.
    if (!target || SysStringLen(target) == 0 || !utf8Arg(target, name) || !utf8Arg(data, content))
      return E_INVALIDARG;
    xmlNodePtr pi = xmlNewDocPI(tree_->doc, xc(name.c_str()), xc(content.c_str()));
    if (!pi) return E_OUTOFMEMORY;
    try {
      // The new node has no parent yet, so the tree has to record it to free it if it is never
      // appended. This also covers a failure to allocate the wrapper below.
      tree_->created.push_back(pi);
    } catch (const std::bad_alloc&) {
      xmlFreeNode(pi);
      return E_OUTOFMEMORY;
    }
    *node = new (std::nothrow) ProcessingInstruction(tree_, pi);
    return *node ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT loadXML(BSTR text, VARIANT_BOOL* isSuccessful) override {
    if (isSuccessful) *isSuccessful = VARIANT_FALSE;
    const char16_t* units = text;
    std::size_t count = SysStringLen(text);
    // A leading byte order mark is skipped because it is not part of the markup: FEFF followed by
    // "<a/>" goes from five units to four.
    if (count > 0 && units[0] == 0xFEFF) ++units, --count;
    ParseResult result;
    TreeRef loaded;
    try {
      std::string utf8;
      if (!appendUtf8(units, count, utf8, true)) {
        // Line and column stay 0 because the parser never saw this text.
        result.code = parseErrorCode(XML_ERR_INVALID_CHAR);
        result.reason = reasonLine("An invalid character was found in text content.");
      } else if (utf8.size() > std::size_t(INT_MAX)) {
        // The parser takes its length as an int, so larger text is refused before the cast in
        // parse could overflow.
        result.code = parseErrorCode(XML_ERR_NO_MEMORY);
        result.reason = reasonLine("The document is too large.");
      } else {
        loaded = parse(utf8, result);
      }
      // A failed load still replaces the content, leaving the document empty instead of keeping
      // the previous text.
      if (!loaded) loaded = newEmptyTree();
    } catch (const std::bad_alloc&) {
      // Neither tree_ nor parse_ has been touched yet, so running out of memory leaves the earlier
      // content and error in place.
      return E_OUTOFMEMORY;
    }
    if (!loaded) return E_OUTOFMEMORY;
    // Node objects and lists made earlier keep the old tree alive through their own references.
    tree_ = std::move(loaded);
    // Read before result is moved from.
    bool ok = result.code == 0;
    parse_ = std::move(result);
    if (isSuccessful) *isSuccessful = ok ? VARIANT_TRUE : VARIANT_FALSE;
    // S_FALSE is a success code, so SUCCEEDED does not reveal malformed text; callers check
    // isSuccessful or the parse error.
    return ok ? S_OK : S_FALSE;
  }

  HRESULT get_parseError(IXMLDOMParseError** error) override {
    // An object is returned even when nothing went wrong; its code is then 0 and its reason empty.
    if (!error) return E_POINTER;
    *error = new (std::nothrow) ParseError(parse_);
    return *error ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  bool offers(REFIID riid) const override {
    return IsEqualIID(riid, IID_IXMLDOMDocument) || IsEqualIID(riid, IID_IXMLDOMDocument2);
  }

 private:
  // The tree of a well-formed text, or null with `result` describing the
  // first error.
  static TreeRef parse(const std::string& utf8, ParseResult& result) {
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    // Thrown and not returned as null, because null tells loadXML that the text was malformed.
    if (!ctxt) throw std::bad_alloc();
    // The text is already UTF-8 by now, so an encoding named in its XML declaration, such as
    // UTF-16, must be ignored or it would be decoded wrongly.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options);
    // An undeclared prefix, as in <p:a/>, clears only nsWellFormed and still produces a document,
    // so all three conditions are needed.
    bool wellFormed = doc && ctxt->wellFormed && ctxt->nsWellFormed;
    if (!wellFormed) {
      xmlErrorPtr error = xmlCtxtGetLastError(ctxt);
      // If libxml2 recorded no error, the document is reported as empty.
      int code = error && error->code ? error->code : XML_ERR_DOCUMENT_EMPTY;
      result.code = parseErrorCode(code);
      result.reason = reasonLine(error && error->message ? error->message : "");
      result.line = error ? error->line : 0;
      // For parser errors libxml2 keeps the column in int2.
      result.column = error ? error->int2 : 0;
      if (doc) xmlFreeDoc(doc);
      doc = nullptr;
    }
    // The error and its message belong to the context, so they are copied into result before this
    // call.
    xmlFreeParserCtxt(ctxt);
    if (!doc) return nullptr;
    try {
      return std::make_shared<Tree>(doc);
    } catch (...) {
      // The Tree was not created, so nothing else would free the document.
      xmlFreeDoc(doc);
      throw;
    }
  }

  ParseResult parse_;
};

}  // namespace

HRESULT createDomDocument(REFIID riid, void** object) {
  initLibxml();
  // A document starts out with an empty tree, so its methods can use tree_ before anything is
  // loaded.
  TreeRef tree = newEmptyTree();
  if (!tree) return E_OUTOFMEMORY;
  auto* document = new (std::nothrow) Document(std::move(tree));
  if (!document) return E_OUTOFMEMORY;
  HRESULT hr = document->QueryInterface(riid, object);
  // Drops the creation reference, leaving the one QueryInterface gave the caller. If the interface
  // was refused, this destroys the document.
  document->Release();
  return hr;
}

}  // namespace vistrel::msxml
