// The class library's collection templates: CArray, CList, CMap, and the
// typed pointer wrappers CTypedPtrArray and CTypedPtrList.
//
// Rules the code relies on:
// - An index out of range, or GetHead/GetTail/RemoveHead/RemoveTail of an
//   empty list, or a null POSITION where an element is needed, throws
//   CInvalidArgException (never a read outside the collection).
// - Lists: a POSITION stays valid until its own element is removed, so the
//   usual removal while iterating works:
//     POSITION pos = list.GetHeadPosition();
//     while (pos) { POSITION cur = pos; T& x = list.GetNext(pos); if (...) list.RemoveAt(cur); }
// - Maps: GetNextAssoc has already moved to the next association when it
//   returns, so removing the key it returned (RemoveKey) keeps the iteration
//   valid. Adding keys while iterating gives an unspecified order. The table
//   has a fixed number of buckets (17 unless InitHashTable says otherwise) and
//   iteration runs bucket by bucket, newest first within a bucket.
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "afxobj.h"
#include "afxstr.h"

struct VistrelPosition;
using POSITION = VistrelPosition*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

// Element comparison used by CList::Find and the map look-ups.
template <class TYPE, class ARG_TYPE>
BOOL CompareElements(const TYPE* element1, const ARG_TYPE* element2) {
  return *element1 == *element2;
}

// Hash of a map key. Integer and pointer keys: the value shifted right by 4;
// strings: a running hash of their bytes.
template <class ARG_KEY>
UINT HashKey(ARG_KEY key) {
  using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
  if constexpr (std::is_pointer_v<K>)
    return static_cast<UINT>(reinterpret_cast<DWORD_PTR>(key) >> 4);
  else
    return static_cast<UINT>(static_cast<DWORD_PTR>(key) >> 4);
}
template <>
inline UINT HashKey<LPCTSTR>(LPCTSTR key) {
  UINT h = 0;
  if (key)
    while (*key) h = (h << 5) + h + static_cast<unsigned char>(*key++);
  return h;
}
template <>
inline UINT HashKey<const CString&>(const CString& key) {
  return HashKey<LPCTSTR>(key.GetString());
}
template <>
inline UINT HashKey<CString>(CString key) {
  return HashKey<LPCTSTR>(key.GetString());
}

// ---- CArray ------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = default;
  CArray& operator=(const CArray&) = default;
  ~CArray() override = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // New elements are value-initialised; a negative size throws.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    if (newSize < 0) AfxThrowInvalidArgException();
    if (growBy > 0 && static_cast<std::size_t>(newSize) > m_data.capacity())
      m_data.reserve(static_cast<std::size_t>(newSize) + static_cast<std::size_t>(growBy));
    m_data.resize(static_cast<std::size_t>(newSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return m_data[check(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_data[check(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_data[check(index)] = element; }
  TYPE& ElementAt(INT_PTR index) { return m_data[check(index)]; }
  const TYPE& ElementAt(INT_PTR index) const { return m_data[check(index)]; }
  const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }

  // Grows the array when index is beyond its end.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) AfxThrowInvalidArgException();
    TYPE copy(element);
    if (static_cast<std::size_t>(index) >= m_data.size()) m_data.resize(static_cast<std::size_t>(index) + 1);
    m_data[static_cast<std::size_t>(index)] = std::move(copy);
  }
  INT_PTR Add(ARG_TYPE element) {
    m_data.push_back(TYPE(element));
    return GetSize() - 1;
  }
  // Returns the index of the first appended element.
  INT_PTR Append(const CArray& src) {
    INT_PTR first = GetSize();
    if (&src == this) {
      std::vector<TYPE> copy(m_data);
      m_data.insert(m_data.end(), copy.begin(), copy.end());
    } else {
      m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    }
    return first;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }
  // Inserting at or beyond the end grows the array first.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    TYPE copy(element);
    if (static_cast<std::size_t>(index) > m_data.size()) m_data.resize(static_cast<std::size_t>(index));
    m_data.insert(m_data.begin() + index, static_cast<std::size_t>(count), copy);
  }
  void InsertAt(INT_PTR startIndex, const CArray* newArray) {
    if (!newArray || startIndex < 0) AfxThrowInvalidArgException();
    std::vector<TYPE> copy(newArray->m_data);
    if (static_cast<std::size_t>(startIndex) > m_data.size()) m_data.resize(static_cast<std::size_t>(startIndex));
    m_data.insert(m_data.begin() + startIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index + count > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

 private:
  std::size_t check(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<std::size_t>(index);
  }

  std::vector<TYPE> m_data;
};

// ---- CList -------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  // The block size is accepted for compatibility; nodes are allocated singly.
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return nonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return nonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return nonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return nonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode* node = nonEmpty(m_pNodeHead);
    TYPE value(std::move(node->data));
    unlink(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = nonEmpty(m_pNodeTail);
    TYPE value(std::move(node->data));
    unlink(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE element) { return toPos(linkAfter(nullptr, element)); }
  POSITION AddTail(ARG_TYPE element) { return toPos(linkAfter(m_pNodeTail, element)); }
  void AddHead(const CList* list) {
    if (!list) AfxThrowInvalidArgException();
    std::vector<TYPE> copy;
    for (CNode* n = list->m_pNodeHead; n; n = n->pNext) copy.push_back(n->data);
    for (auto it = copy.rbegin(); it != copy.rend(); ++it) AddHead(*it);
  }
  void AddTail(const CList* list) {
    if (!list) AfxThrowInvalidArgException();
    std::vector<TYPE> copy;
    for (CNode* n = list->m_pNodeHead; n; n = n->pNext) copy.push_back(n->data);
    for (const TYPE& v : copy) AddTail(v);
  }

  void RemoveAll() {
    CNode* n = m_pNodeHead;
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
    while (n) {
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
  }

  POSITION GetHeadPosition() const { return toPos(m_pNodeHead); }
  POSITION GetTailPosition() const { return toPos(m_pNodeTail); }
  // The element at pos; pos moves to the next one (null after the tail).
  TYPE& GetNext(POSITION& pos) {
    CNode* n = node(pos);
    pos = toPos(n->pNext);
    return n->data;
  }
  const TYPE& GetNext(POSITION& pos) const {
    CNode* n = node(pos);
    pos = toPos(n->pNext);
    return n->data;
  }
  TYPE& GetPrev(POSITION& pos) {
    CNode* n = node(pos);
    pos = toPos(n->pPrev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& pos) const {
    CNode* n = node(pos);
    pos = toPos(n->pPrev);
    return n->data;
  }

  TYPE& GetAt(POSITION pos) { return node(pos)->data; }
  const TYPE& GetAt(POSITION pos) const { return node(pos)->data; }
  void SetAt(POSITION pos, ARG_TYPE element) { node(pos)->data = element; }
  void RemoveAt(POSITION pos) { unlink(node(pos)); }

  POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddHead(element);
    return toPos(linkAfter(node(pos)->pPrev, element));
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
    if (!pos) return AddTail(element);
    return toPos(linkAfter(node(pos), element));
  }

  // Position of the index-th element, or null.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    CNode* n = m_pNodeHead;
    while (index-- > 0) n = n->pNext;
    return toPos(n);
  }
  // First element equal to value after startAfter (from the head when null).
  POSITION Find(ARG_TYPE value, POSITION startAfter = nullptr) const {
    CNode* n = startAfter ? node(startAfter)->pNext : m_pNodeHead;
    for (; n; n = n->pNext)
      if (CompareElements(&n->data, &value)) return toPos(n);
    return nullptr;
  }

 private:
  static POSITION toPos(CNode* n) { return reinterpret_cast<POSITION>(n); }
  static CNode* node(POSITION pos) {
    if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(pos);
  }
  static CNode* nonEmpty(CNode* n) {
    if (!n) AfxThrowInvalidArgException();
    return n;
  }
  // Links a new node after `prev` (at the head when null).
  CNode* linkAfter(CNode* prev, ARG_TYPE element) {
    CNode* n = new CNode{nullptr, prev, TYPE(element)};
    n->pNext = prev ? prev->pNext : m_pNodeHead;
    if (n->pNext)
      n->pNext->pPrev = n;
    else
      m_pNodeTail = n;
    if (prev)
      prev->pNext = n;
    else
      m_pNodeHead = n;
    ++m_nCount;
    return n;
  }
  void unlink(CNode* n) {
    if (n->pPrev)
      n->pPrev->pNext = n->pNext;
    else
      m_pNodeHead = n->pNext;
    if (n->pNext)
      n->pNext->pPrev = n->pPrev;
    else
      m_pNodeTail = n->pPrev;
    --m_nCount;
    delete n;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

// ---- CMap --------------------------------------------------------------------

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
  struct CAssoc {
    CAssoc* pNext;
    UINT nHashValue;
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    UINT hash;
    CAssoc* a = find(key, hash);
    if (!a) return FALSE;
    value = a->value;
    return TRUE;
  }
  // The value of key, made (value-initialised) when the key is new.
  VALUE& operator[](ARG_KEY key) {
    UINT hash;
    CAssoc* a = find(key, hash);
    if (!a) {
      if (m_table.empty()) m_table.assign(m_nHashTableSize, nullptr);
      std::size_t bucket = hash % m_table.size();
      a = new CAssoc{m_table[bucket], hash, KEY(key), VALUE()};
      m_table[bucket] = a;
      ++m_nCount;
    }
    return a->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    UINT hash = HashKey<ARG_KEY>(key);
    CAssoc** link = &m_table[hash % m_table.size()];
    for (CAssoc* a = *link; a; link = &a->pNext, a = a->pNext) {
      if (a->nHashValue == hash && CompareElements(&a->key, &key)) {
        *link = a->pNext;
        delete a;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (CAssoc*& head : m_table) {
      for (CAssoc* a = head; a;) {
        CAssoc* next = a->pNext;
        delete a;
        a = next;
      }
      head = nullptr;
    }
    m_table.clear();
    m_nCount = 0;
  }

  // Null when the map is empty.
  POSITION GetStartPosition() const { return toPos(firstFrom(0)); }
  // Gives the association at pos and moves pos to the next (null at the end).
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    if (!pos || pos == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    CAssoc* a = reinterpret_cast<CAssoc*>(pos);
    CAssoc* next = a->pNext ? a->pNext : firstFrom(a->nHashValue % m_table.size() + 1);
    key = a->key;
    value = a->value;
    pos = toPos(next);
  }

  // Sets the number of buckets; only while the map is empty.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE) {
    if (m_nCount != 0 || hashSize == 0) return;
    m_table.clear();
    m_nHashTableSize = hashSize;
    if (allocNow) m_table.assign(hashSize, nullptr);
  }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

 private:
  static POSITION toPos(CAssoc* a) { return reinterpret_cast<POSITION>(a); }
  CAssoc* firstFrom(std::size_t bucket) const {
    for (; bucket < m_table.size(); ++bucket)
      if (m_table[bucket]) return m_table[bucket];
    return nullptr;
  }
  CAssoc* find(ARG_KEY key, UINT& hash) const {
    hash = HashKey<ARG_KEY>(key);
    if (m_table.empty()) return nullptr;
    for (CAssoc* a = m_table[hash % m_table.size()]; a; a = a->pNext)
      if (a->nHashValue == hash && CompareElements(&a->key, &key)) return a;
    return nullptr;
  }

  std::vector<CAssoc*> m_table;
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};

// ---- typed pointer wrappers --------------------------------------------------

// An array of TYPE pointers kept in a pointer array BASE_CLASS (CPtrArray or
// CObArray). Elements are read and written by value (GetAt, operator[],
// SetAt); there is no reference access to the stored pointer.
template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
  TYPE operator[](INT_PTR index) const { return GetAt(index); }
  void SetAt(INT_PTR index, TYPE ptr) { BASE_CLASS::SetAt(index, ptr); }
  void SetAtGrow(INT_PTR index, TYPE ptr) { BASE_CLASS::SetAtGrow(index, ptr); }
  INT_PTR Add(TYPE ptr) { return BASE_CLASS::Add(ptr); }
  void InsertAt(INT_PTR index, TYPE ptr, INT_PTR count = 1) { BASE_CLASS::InsertAt(index, ptr, count); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  TYPE GetNext(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetNext(pos)); }
  TYPE GetPrev(POSITION& pos) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(pos)); }
  TYPE GetAt(POSITION pos) const { return static_cast<TYPE>(BASE_CLASS::GetAt(pos)); }
  void SetAt(POSITION pos, TYPE ptr) { BASE_CLASS::SetAt(pos, ptr); }
  POSITION AddHead(TYPE ptr) { return BASE_CLASS::AddHead(ptr); }
  POSITION AddTail(TYPE ptr) { return BASE_CLASS::AddTail(ptr); }
  POSITION InsertBefore(POSITION pos, TYPE ptr) { return BASE_CLASS::InsertBefore(pos, ptr); }
  POSITION InsertAfter(POSITION pos, TYPE ptr) { return BASE_CLASS::InsertAfter(pos, ptr); }
  POSITION Find(TYPE ptr, POSITION startAfter = nullptr) const { return BASE_CLASS::Find(ptr, startAfter); }
};
