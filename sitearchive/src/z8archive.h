// The tagged binary archive: a tree of small items written straight into a
// stream (every new item appended at the end and linked by rewriting one
// earlier header) and read back by looking items up by id.
//
// Layout: 20-byte header (magic 0x63569147, version 1, 15 zero bytes), the
// root item header, then the items in the order they were appended. An item
// header is 10 bytes: id, type, next (position of the next sibling, 0 for the
// last), data (a container's first child, 0 when empty; else the value size).
//
// Links must lead forward: every link this library writes points behind the
// header that holds it, so a link that does not (a loop, a jump back into the
// tree) is refused as error 8; the text dump refuses nesting deeper than
// kMaxDepth as error 9.
#pragma once

#include <cstdint>
#include <vector>

#include "z8object.h"
#include "z8stream.h"

namespace Orno {

class Z8Archive : public Z8Object {
 public:
  enum Type : std::uint8_t {
    PATH = 0,
    BOOL = 1,
    INT8 = 2,
    UINT8 = 3,
    INT16 = 4,
    UINT16 = 5,
    INT32 = 6,
    UINT32 = 7,
    INT64 = 8,
    UINT64 = 9,
    FLOAT32 = 10,
    FLOAT64 = 11,
    BINARY = 12,
  };
  static constexpr std::uint32_t kMagic = 0x63569147u;
  static constexpr std::uint8_t kVersion = 1;
  static constexpr std::uint32_t kHeaderSize = 20;
  static constexpr std::uint32_t kItemSize = 10;
  static constexpr std::uint32_t kMaxDepth = 64;

  // The in-memory form of an item header.
  struct Item {
    std::uint32_t position = 0;
    std::uint8_t id = 0;
    std::uint8_t type = 0;
    std::uint32_t next = 0;
    std::uint32_t data = 0;

    Item() = default;
    Item(std::uint8_t id, std::uint8_t type, std::uint32_t size) : id(id), type(type), next(0), data(size) {}
    // Both store the stream position in `position` first.
    void write(Z8Stream& stream);
    void read(Z8Stream& stream);
  };

  // Visitor of the tree walk. `depth` is 0 for the root's children.
  class Scanner {
   public:
    virtual ~Scanner();
    virtual void onBegin();
    virtual void onHeader(const Z8Archive& archive);
    // `value` points to valueBuffer holding the item's value (scalars), or
    // is null (containers, or no buffer).
    virtual void onItem(std::uint8_t id, std::uint8_t type, const void* value);
    virtual void onEnd();

    std::uint32_t depth = 0;
    void* valueBuffer = nullptr;
    std::uint32_t valueCapacity = 0;
  };

  Z8Archive() = default;
  Z8Archive(const Z8Archive&) = delete;
  Z8Archive& operator=(const Z8Archive&) = delete;
  ~Z8Archive() override;

  // The text dump of the whole tree.
  Z8String toString() const override;

  // Binds the stream (not owned) and writes or checks the header at its
  // current position; the path becomes [root].
  void attach(Z8Stream& stream, bool forWriting);
  void writeHeader(Item& root);
  void readHeader(Item& root);

  // Enters the child container `id` of the current container (error 4).
  void pathInto(std::uint8_t id);
  // Leaves the current container; nothing at the root.
  void pathOut();
  // Looks a child of the current container up; errors 6 (other type) and 7
  // (value of another size). On true the stream stands at the value.
  bool findItem(std::uint8_t id, std::uint8_t type, std::uint32_t size);
  // Looks a child up without tests; reports its type and data field.
  bool hasItem(std::uint8_t id, std::uint8_t* type, std::uint32_t* data);
  // Appends an empty container child and links it.
  void appendPath(std::uint8_t id);
  // Links a child just written at the end of the stream into the current
  // container.
  void linkItem(Item& newItem);
  // Walks the whole tree in stored order.
  void scan(Scanner& scanner) const;

  // ---- typed values (children of the current container) ----
  // Readers: false and the variable untouched when the item is absent.
  // Writers: overwrite in place when present, otherwise append.
  bool readBool(std::uint8_t id, bool& value);
  bool readUInt8(std::uint8_t id, std::uint8_t& value);
  bool readUInt16(std::uint8_t id, std::uint16_t& value);
  bool readInt32(std::uint8_t id, std::int32_t& value);
  bool readUInt32(std::uint8_t id, std::uint32_t& value);
  bool readBinary(std::uint8_t id, void* target, std::uint32_t size);
  void writeBool(std::uint8_t id, bool value);
  void writeUInt8(std::uint8_t id, std::uint8_t value);
  void writeUInt16(std::uint8_t id, std::uint16_t value);
  void writeInt32(std::uint8_t id, std::int32_t value);
  void writeUInt32(std::uint8_t id, std::uint32_t value);
  void writeBinary(std::uint8_t id, const void* source, std::uint32_t size);

  // ---- arrays: a container with child 1 (UINT32 count) and child 2
  // (BINARY, the elements) ----
  // Error 5 ("readArrayCount") when the array or its count is missing.
  std::uint32_t readArrayCount(std::uint8_t id);
  // `count` 0 reads every element from `first` to the end; the target must
  // hold them. Z8RangeException "read...Array" for elements that are not
  // there.
  bool readUInt8Array(std::uint8_t id, std::uint8_t* target, std::uint32_t first, std::uint32_t count);
  bool readUInt16Array(std::uint8_t id, std::uint16_t* target, std::uint32_t first, std::uint32_t count);
  bool readInt16Array(std::uint8_t id, std::int16_t* target, std::uint32_t first, std::uint32_t count);
  bool readUInt32Array(std::uint8_t id, std::uint32_t* target, std::uint32_t first, std::uint32_t count);
  bool readInt32Array(std::uint8_t id, std::int32_t* target, std::uint32_t first, std::uint32_t count);
  // Whole arrays into a vector, which takes the stored element count; the
  // count is checked against the element bytes present before anything is
  // allocated.
  bool readUInt8Array(std::uint8_t id, std::vector<std::uint8_t>& target);
  bool readUInt16Array(std::uint8_t id, std::vector<std::uint16_t>& target);
  bool readUInt32Array(std::uint8_t id, std::vector<std::uint32_t>& target);
  void writeUInt8Array(std::uint8_t id, const std::uint8_t* source, std::uint32_t count);
  void writeUInt16Array(std::uint8_t id, const std::uint16_t* source, std::uint32_t count);
  void writeUInt32Array(std::uint8_t id, const std::uint32_t* source, std::uint32_t count);

  // ---- objects: a container holding the object's archive form ----
  bool readObject(std::uint8_t id, Z8Object& object);
  void writeObject(std::uint8_t id, const Z8Object& object);

  Z8Stream* stream() const { return stream_; }
  std::uint32_t base() const { return base_; }
  std::uint8_t version() const { return version_; }
  // Containers entered below the root.
  std::size_t depth() const { return path_.empty() ? 0 : path_.size() - 1; }

 private:
  // The child search shared by the look-ups and the writers.
  bool search(std::uint8_t id, Item& found);
  // Reads the header at `position`, reached by a link from the header at
  // `from` (error 8 unless the link leads forward).
  void readLinked(Item& item, std::uint32_t from, std::uint32_t position) const;
  void walk(Scanner& scanner) const;
  // Appends a value item whose bytes `writeValue` writes.
  template <class WriteValue>
  void putValue(std::uint8_t id, std::uint8_t type, std::uint32_t size, WriteValue&& writeValue);
  // Inside an array: looks up child `id`, the bytes of `total` elements,
  // and checks that they are in the stream (then the stream stands at the
  // first element). False when there are no elements at all.
  bool enterArray(std::uint8_t id, std::uint32_t elementSize, std::uint32_t& total);
  template <class T>
  bool readArrayInto(std::uint8_t id, T* target, std::uint32_t first, std::uint32_t count);
  template <class T>
  bool readWholeArray(std::uint8_t id, std::vector<T>& target);
  template <class T>
  void writeArray(std::uint8_t id, const T* source, std::uint32_t count);

  Z8Stream* stream_ = nullptr;
  std::uint32_t base_ = 0;
  std::uint8_t version_ = kVersion;
  std::vector<Item> path_;
  Item lastAppended_;
};

}  // namespace Orno
