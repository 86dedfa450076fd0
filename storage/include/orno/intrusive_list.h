// Lists and pools that never allocate: elements carry their own link.
#pragma once

#include <cstdint>

namespace Orno {

// Singly linked through the element's `next` field.
template <class T>
struct IntrusiveList {
  T* first = nullptr;
  T* last = nullptr;
  std::uint32_t count = 0;

  void pushFront(T* element) {
    element->next = first;
    first = element;
    if (!last) last = element;
    ++count;
  }
  void pushBack(T* element) {
    element->next = nullptr;
    if (last)
      last->next = element;
    else
      first = element;
    last = element;
    ++count;
  }
  // Removes and returns the first element; null when the list is empty.
  T* popFront() {
    T* element = first;
    if (!element) return nullptr;
    first = element->next;
    if (!first) last = nullptr;
    element->next = nullptr;
    --count;
    return element;
  }
  // Unlinks `element` when the list holds it; true when it did.
  bool remove(T* element) {
    T* previous = nullptr;
    for (T* e = first; e; previous = e, e = e->next) {
      if (e != element) continue;
      if (previous)
        previous->next = e->next;
      else
        first = e->next;
      if (last == e) last = previous;
      e->next = nullptr;
      --count;
      return true;
    }
    return false;
  }
  bool contains(const T* element) const {
    for (T* e = first; e; e = e->next)
      if (e == element) return true;
    return false;
  }
  void clear() {
    first = nullptr;
    last = nullptr;
    count = 0;
  }
};

// Doubly linked through two link fields of the element, with null ends. An
// unlinked element's own links are left as they were.
template <class T, T* T::*Prev, T* T::*Next>
struct LinkedList {
  T* head = nullptr;
  T* tail = nullptr;
  std::uint32_t count = 0;

  void pushFront(T* item) { insertAfter(nullptr, item); }
  void pushBack(T* item) { insertAfter(tail, item); }
  // After `after`, or at the front when it is null; the new tail when `after`
  // is the tail.
  void insertAfter(T* after, T* item) {
    item->*Prev = after;
    item->*Next = after ? after->*Next : head;
    if (item->*Next)
      (item->*Next)->*Prev = item;
    else
      tail = item;
    if (after)
      after->*Next = item;
    else
      head = item;
    ++count;
  }
  void unlink(T* item) {
    T* prev = item->*Prev;
    T* next = item->*Next;
    if (head == item) {
      head = next;
      if (next) next->*Prev = nullptr;
    } else if (prev) {
      prev->*Next = next;
    }
    if (tail == item) {
      tail = prev;
      if (prev) prev->*Next = nullptr;
    } else if (next) {
      next->*Prev = prev;
    }
    if (count) --count;
  }
  bool contains(const T* item) const {
    for (const T* e = head; e; e = e->*Next)
      if (e == item) return true;
    return false;
  }
  // Removes and returns the head; null when empty.
  T* popFront() {
    T* item = head;
    if (item) unlink(item);
    return item;
  }
  void clear() {
    head = tail = nullptr;
    count = 0;
  }
};

// A fixed array of elements built in place as one array, lent out through a
// free list: take removes the first free element, give pushes at the front
// (last given, first taken). Building pushes element 0, 1, ... each at the
// front, so the first take yields the last element of the array.
template <class T>
class ObjectPool {
 public:
  explicit ObjectPool(std::uint32_t capacity) : capacity_(capacity), elements_(new T[capacity]) {
    for (std::uint32_t i = 0; i < capacity_; ++i) free_.pushFront(&elements_[i]);
  }
  ~ObjectPool() {
    delete[] elements_;
    free_.clear();
  }
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  T* take() { return free_.popFront(); }
  void give(T* element) { free_.pushFront(element); }

  std::uint32_t capacity() const { return capacity_; }
  std::uint32_t freeCount() const { return free_.count; }
  T& at(std::uint32_t i) { return elements_[i]; }

 private:
  std::uint32_t capacity_;
  T* elements_;
  IntrusiveList<T> free_;
};

}  // namespace Orno
