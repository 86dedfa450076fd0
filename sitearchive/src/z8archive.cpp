/*
 * Stores values under one-byte ids as a tree inside a seekable stream. Each item has a header with
 * id, type, a link to the next sibling and a data field, which holds the value's size or, for a
 * container, the position of its first child. Before values are read or written, attach must write
 * or check the stream header and start path_ with the root. Reads and writes then act on the
 * container at the end of path_, which pathInto and pathOut change. New items go to the end of the
 * stream and are linked in last, while scan follows the same links without touching path_.
 */
#include "z8archive.h"

#include <cstring>
#include <limits>

namespace Orno {
namespace {

// Texts passed to Z8Exception beside a number that tells the failures apart: 1 to 3 for the stream
// header, 4 for a path that cannot be entered, 5 for a missing array or count, 6 and 7 for a wrong
// type or size, 8 for a bad link, 9 for too deep nesting.
const char16_t* const kReadHeader = u"Z8Archive::readHeader()";
const char16_t* const kFindItem = u"Z8Archive::findItem()";
const char16_t* const kArrayRange = u"read...Array";

// Header fields in the stream's byte order, field by field.
void put32(std::uint8_t* p, std::uint32_t v, bool bigEndian) {
  // For 0x01020304, i = 0 puts the low byte 04 at p[3] in big-endian order and at p[0] otherwise.
  // Shifting makes the result independent of the host's own byte order.
  for (int i = 0; i < 4; ++i) p[bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t* p, bool bigEndian) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{p[bigEndian ? 3 - i : i]} << (8 * i);
  return v;
}

std::int32_t bound(std::uint64_t v) {
  return static_cast<std::int32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// Expects the stream at the magic number and leaves it right behind the root header. Lower version
// numbers than kVersion pass, higher ones are refused. The version is handed out only after every
// check has succeeded.
void checkHeader(Z8Stream& stream, Z8Archive::Item& root, std::uint8_t& version) {
  if (stream.readU32() != Z8Archive::kMagic) throw Z8Exception(kReadHeader, 1);
  const std::uint8_t v = stream.readU8();
  if (v > Z8Archive::kVersion) throw Z8Exception(kReadHeader, 2);
  std::uint8_t reserved[15];
  stream.read(reserved, sizeof reserved);
  for (std::uint8_t b : reserved)
    if (b != 0) throw Z8Exception(kReadHeader, 3);
  root.read(stream);
  if (root.id != 0 || root.type != Z8Archive::PATH) throw Z8Exception(kReadHeader, 3);
  version = v;
}

}  // namespace

// ---- item headers -----------------------------------------------------------

void Z8Archive::Item::write(Z8Stream& stream) {
  // The position is taken from where the stream stands, and links are later made from it. To
  // rewrite a header in place, the caller must first seek to its old position.
  position = stream.tell();
  std::uint8_t bytes[kItemSize];
  const bool bigEndian = stream.byteOrder() != 0;
  bytes[0] = id;
  bytes[1] = type;
  // The two 32-bit fields start at offsets 2 and 6, which are not multiples of four, so they are
  // built byte by byte in a plain buffer.
  put32(bytes + 2, next, bigEndian);
  put32(bytes + 6, data, bigEndian);
  stream.write(bytes, kItemSize);
}

void Z8Archive::Item::read(Z8Stream& stream) {
  position = stream.tell();
  std::uint8_t bytes[kItemSize];
  stream.read(bytes, kItemSize);
  const bool bigEndian = stream.byteOrder() != 0;
  id = bytes[0];
  type = bytes[1];
  next = get32(bytes + 2, bigEndian);
  data = get32(bytes + 6, bigEndian);
}

// ---- scanner ----------------------------------------------------------------

Z8Archive::Scanner::~Scanner() = default;
void Z8Archive::Scanner::onBegin() {}
void Z8Archive::Scanner::onHeader(const Z8Archive&) {}
void Z8Archive::Scanner::onItem(std::uint8_t, std::uint8_t, const void*) {}
void Z8Archive::Scanner::onEnd() {}

// ---- tree -------------------------------------------------------------------

Z8Archive::~Z8Archive() = default;

// The archive may begin anywhere in the stream, but its links are absolute stream positions and
// not offsets from base_, so its bytes cannot be moved to another position afterwards.
void Z8Archive::attach(Z8Stream& stream, bool forWriting) {
  stream_ = &stream;
  base_ = stream.tell();
  Item root;
  if (forWriting)
    writeHeader(root);
  else
    readHeader(root);
  // From here on path_ holds at least the root, which is what makes path_.back() valid in the
  // other methods.
  path_.assign(1, root);
  lastAppended_ = Item();
}

void Z8Archive::writeHeader(Item& root) {
  stream_->writeU32(kMagic);
  stream_->writeU8(kVersion);
  // Four bytes of magic, one of version and these 15 zeros make 20 bytes, so the root header
  // stands at base_ + 20.
  stream_->fill(0, 15);
  root = Item(0, PATH, 0);
  root.write(*stream_);
}

void Z8Archive::readHeader(Item& root) { checkHeader(*stream_, root, version_); }

// Because an accepted link always leads forward, a chain cannot loop, and every walk along next
// comes to an end even on damaged data. A header at 20 may only link to 20 + kItemSize or later.
// The sum is made in 64 bits so that it cannot wrap near the 32-bit limit.
void Z8Archive::readLinked(Item& item, std::uint32_t from, std::uint32_t position) const {
  // Every link the writers make points behind the header holding it.
  if (std::uint64_t{position} < std::uint64_t{from} + kItemSize) throw Z8Exception(u"Z8Archive::readItem()", 8);
  stream_->seek(position);
  item.read(*stream_);
}

// Goes through the children of the current container in order; if an id occurs twice, the first
// one wins. On success the stream stands right behind the found header, where the value begins,
// and the readers and writers count on that.
bool Z8Archive::search(std::uint8_t id, Item& found) {
  const Item& container = path_.back();
  if (container.data == 0) return false;
  readLinked(found, container.position, container.data);
  for (;;) {
    if (found.id == id) return true;
    if (found.next == 0) return false;
    const std::uint32_t from = found.position;
    readLinked(found, from, found.next);
  }
}

// An absent item gives false, while one of another type or size throws. For PATH the size is not
// compared, since data is then a link; callers pass 0.
bool Z8Archive::findItem(std::uint8_t id, std::uint8_t type, std::uint32_t size) {
  Item found;
  if (!search(id, found)) return false;
  if (found.type != type) throw Z8Exception(kFindItem, 6);
  if (type != PATH && found.data != size) throw Z8Exception(kFindItem, 7);
  return true;
}

// Unlike findItem, this does not judge what it finds: type and data are reported as stored, and
// either pointer may be null.
bool Z8Archive::hasItem(std::uint8_t id, std::uint8_t* type, std::uint32_t* data) {
  Item found;
  if (!search(id, found)) return false;
  if (type) *type = found.type;
  if (data) *data = found.data;
  return true;
}

// Expects the new item's header to be in the stream already with its position set. Only one older
// header is rewritten: the container's for a first child, otherwise that of the last sibling.
void Z8Archive::linkItem(Item& newItem) {
  Item& container = path_.back();
  if (container.data == 0) {
    container.data = newItem.position;
    stream_->seek(container.position);
    container.write(*stream_);
  } else {
    // Id 0 means that the last sibling is not known, so the chain is walked to its end once.
    // Further appends to the same container then use the remembered header and skip the walk.
    if (lastAppended_.id == 0) {
      Item last;
      readLinked(last, container.position, container.data);
      while (last.next != 0) {
        const std::uint32_t from = last.position;
        readLinked(last, from, last.next);
      }
      lastAppended_ = last;
    }
    lastAppended_.next = newItem.position;
    stream_->seek(lastAppended_.position);
    lastAppended_.write(*stream_);
  }
  lastAppended_ = newItem;
}

void Z8Archive::appendPath(std::uint8_t id) {
  // The end of the stream lies behind all headers written so far, so a link to the new item meets
  // the forward rule of readLinked.
  stream_->seek(stream_->size());
  Item item(id, PATH, 0);
  item.write(*stream_);
  linkItem(item);
}

// Does not look at the item's type, so callers first make sure of a PATH with findItem or create
// one with appendPath. Otherwise a value's size would be taken for a link.
void Z8Archive::pathInto(std::uint8_t id) {
  Item found;
  if (path_.back().data == 0 || !search(id, found)) throw Z8Exception(u"Z8Archive::pathInto", 4);
  path_.push_back(found);
  // The remembered header must be dropped. After appendPath it still has data 0, and rewriting
  // that copy once children exist would wipe out the link to them.
  lastAppended_ = Item();
}

void Z8Archive::pathOut() {
  // The root entry is never removed, so a surplus call has no effect.
  if (path_.size() > 1) {
    path_.pop_back();
    lastAppended_ = Item();
  }
}

// ---- walk and text dump -----------------------------------------------------

void Z8Archive::scan(Scanner& scanner) const {
  if (!stream_) return;
  // Reading moves the stream, so its position is kept here and restored after the walk. The header
  // goes into local variables, which leaves version_ and path_ as they are.
  const std::uint32_t saved = stream_->tell();
  scanner.onBegin();
  stream_->seek(base_);
  Item root;
  std::uint8_t v = 0;
  checkHeader(*stream_, root, v);
  scanner.onHeader(*this);
  if (root.data != 0) {
    scanner.depth = 0;
    Item first;
    readLinked(first, root.position, root.data);
    // readLinked has checked the link but stands behind the header; walk reads that header itself,
    // so the stream goes back to its start.
    stream_->seek(first.position);
    walk(scanner);
  }
  scanner.onEnd();
  stream_->seek(saved);
}

void Z8Archive::walk(Scanner& scanner) const {
  Item item;
  item.read(*stream_);
  for (;;) {
    if (item.type == PATH) {
      scanner.onItem(item.id, PATH, nullptr);
      if (item.data != 0) {
        // Each container level is one recursive call. This test keeps depth below kMaxDepth, which
        // bounds the use of the call stack.
        if (scanner.depth + 1 >= kMaxDepth) throw Z8Exception(u"Z8Archive::scan()", 9);
        Item child;
        readLinked(child, item.position, item.data);
        stream_->seek(child.position);
        ++scanner.depth;
        walk(scanner);
        --scanner.depth;
      }
    } else {
      std::uint32_t width = 0;
      switch (item.type) {
        case BOOL: case INT8: case UINT8: width = 1; break;
        case INT16: case UINT16: width = 2; break;
        case INT32: case UINT32: case FLOAT32: width = 4; break;
        case INT64: case UINT64: case FLOAT64: width = 8; break;
        default: break;
      }
      // A value is read only if the scanner offers a buffer wide enough for it. For BINARY and
      // unknown codes nothing is read, so the buffer passed on may still hold an earlier value; a
      // scanner must go by the type first.
      if (scanner.valueBuffer && scanner.valueCapacity >= width) {
        void* b = scanner.valueBuffer;
        switch (item.type) {
          case BOOL: case INT8: case UINT8: *static_cast<std::uint8_t*>(b) = stream_->readU8(); break;
          case INT16: case UINT16: { const std::uint16_t x = stream_->readU16(); std::memcpy(b, &x, 2); break; }
          case INT32: case UINT32: { const std::uint32_t x = stream_->readU32(); std::memcpy(b, &x, 4); break; }
          case INT64: case UINT64: { const std::uint64_t x = stream_->readU64(); std::memcpy(b, &x, 8); break; }
          case FLOAT32: { const float x = stream_->readFloat(); std::memcpy(b, &x, 4); break; }
          case FLOAT64: { const double x = stream_->readDouble(); std::memcpy(b, &x, 8); break; }
          default: break;  // byte strings are never shown, other codes have no value
        }
      }
      scanner.onItem(item.id, item.type, scanner.valueBuffer);
    }
    if (item.next == 0) return;
    const std::uint32_t from = item.position;
    // readLinked seeks by itself, so it does not matter whether the value was skipped or where the
    // walk through the children ended.
    readLinked(item, from, item.next);
  }
}

namespace {

// Indexed by type code, so the order must follow the codes. onItem deals with codes above BINARY
// before it uses the table.
const char* const kTypeNames[] = {"PATH",  "BOOL",  "INT8",   "UINT8",   "INT16",   "UINT16", "INT32",
                                  "UINT32", "INT64", "UINT64", "FLOAT32", "FLOAT64", "BINARY"};

class SScanner : public Z8Archive::Scanner {
 public:
  SScanner() {
    valueBuffer = buffer_;
    valueCapacity = sizeof buffer_;
  }
  ~SScanner() override;

  void onBegin() override { output = Z8String(u"{"); }

  void onItem(std::uint8_t id, std::uint8_t type, const void* value) override {
    std::u16string& out = output.text();
    out += u'\n';
    // Two spaces for each level, counting the outer brace as one: depth 0 gives 2 spaces, depth 2
    // gives 6.
    out.append(2 * (std::size_t{depth} + 1), u' ');
    const unsigned id32 = id;
    Z8String line;
    if (type > Z8Archive::BINARY) {
      line.format(u"[%u:UNKNOWN(%u)]", id32, unsigned{type});
    } else if (type == Z8Archive::PATH) {
      line.format(u"[%u:PATH]", id32);
    } else if (type == Z8Archive::BINARY) {
      line.format(u"[%u:BINARY]=...", id32);
    } else if (type == Z8Archive::BOOL) {
      line.format(u"[%u:BOOL]=%s", id32, value && *static_cast<const std::uint8_t*>(value) ? "true" : "false");
    } else {
      const Z8String name = fromUtf8(kTypeNames[type]);
      std::uint8_t raw[8] = {};
      // Always copies eight bytes, so a non-null value must point to at least that many. walk
      // fills only the leading ones, and each variable below takes just the bytes of its own
      // width.
      if (value) std::memcpy(raw, value, 8);
      const auto u8 = raw[0];
      std::uint16_t u16;
      std::uint32_t u32;
      std::uint64_t u64;
      float f32;
      double f64;
      std::memcpy(&u16, raw, 2);
      std::memcpy(&u32, raw, 4);
      std::memcpy(&u64, raw, 8);
      std::memcpy(&f32, raw, 4);
      std::memcpy(&f64, raw, 8);
      switch (type) {
        case Z8Archive::INT8: line.format(u"[%u:%@]=%d", id32, &name, int{static_cast<std::int8_t>(u8)}); break;
        case Z8Archive::UINT8: line.format(u"[%u:%@]=%u", id32, &name, unsigned{u8}); break;
        case Z8Archive::INT16: line.format(u"[%u:%@]=%d", id32, &name, int{static_cast<std::int16_t>(u16)}); break;
        case Z8Archive::UINT16: line.format(u"[%u:%@]=%u", id32, &name, unsigned{u16}); break;
        case Z8Archive::INT32: line.format(u"[%u:%@]=%d", id32, &name, static_cast<std::int32_t>(u32)); break;
        case Z8Archive::UINT32: line.format(u"[%u:%@]=%u", id32, &name, u32); break;
        case Z8Archive::INT64:
          line.format(u"[%u:%@]=%lld", id32, &name, static_cast<long long>(static_cast<std::int64_t>(u64)));
          break;
        case Z8Archive::UINT64:
          line.format(u"[%u:%@]=%llu", id32, &name, static_cast<unsigned long long>(u64));
          break;
        case Z8Archive::FLOAT32: line.format(u"[%u:%@]=%f", id32, &name, static_cast<double>(f32)); break;
        // Only FLOAT64 is left for this branch, as the others are handled above.
        default: line.format(u"[%u:%@]=%f", id32, &name, f64); break;
      }
    }
    out += line.text();
  }

  void onEnd() override { output.text() += u"\n}"; }

  Z8String output;

 private:
  alignas(8) unsigned char buffer_[256] = {};
};

SScanner::~SScanner() = default;

}  // namespace

Z8String Z8Archive::toString() const {
  SScanner scanner;
  // Without an attached stream, scan returns before its first call to the scanner, so the result
  // is an empty text without braces.
  scan(scanner);
  return scanner.output;
}

// ---- scalar values ----------------------------------------------------------

template <class WriteValue>
void Z8Archive::putValue(std::uint8_t id, std::uint8_t type, std::uint32_t size, WriteValue&& writeValue) {
  // An existing value is overwritten where it stands, which works because findItem insists on the
  // same type and size. A BINARY of another length therefore cannot replace the old one and ends
  // in exception 7.
  if (findItem(id, type, size)) {
    writeValue();
    return;
  }
  stream_->seek(stream_->size());
  Item item(id, type, size);
  // Header and value are written before the link. If writing the value fails, the chain still ends
  // where it did and the new bytes are simply not reachable.
  item.write(*stream_);
  writeValue();
  linkItem(item);
}

bool Z8Archive::readBool(std::uint8_t id, bool& value) {
  // When the item is absent, value is not touched, so a default set by the caller survives. The
  // other scalar readers keep the same rule.
  if (!findItem(id, BOOL, 1)) return false;
  value = stream_->readU8() != 0;
  return true;
}

bool Z8Archive::readUInt8(std::uint8_t id, std::uint8_t& value) {
  if (!findItem(id, UINT8, 1)) return false;
  value = stream_->readU8();
  return true;
}

bool Z8Archive::readUInt16(std::uint8_t id, std::uint16_t& value) {
  if (!findItem(id, UINT16, 2)) return false;
  value = stream_->readU16();
  return true;
}

bool Z8Archive::readInt32(std::uint8_t id, std::int32_t& value) {
  if (!findItem(id, INT32, 4)) return false;
  value = static_cast<std::int32_t>(stream_->readU32());
  return true;
}

bool Z8Archive::readUInt32(std::uint8_t id, std::uint32_t& value) {
  if (!findItem(id, UINT32, 4)) return false;
  value = stream_->readU32();
  return true;
}

bool Z8Archive::readBinary(std::uint8_t id, void* target, std::uint32_t size) {
  // The stored length must equal size exactly; a shorter or longer byte string throws instead of
  // being read in part.
  if (!findItem(id, BINARY, size)) return false;
  stream_->read(target, size);
  return true;
}

void Z8Archive::writeBool(std::uint8_t id, bool value) {
  putValue(id, BOOL, 1, [&] { stream_->writeU8(value ? 1 : 0); });
}

void Z8Archive::writeUInt8(std::uint8_t id, std::uint8_t value) {
  putValue(id, UINT8, 1, [&] { stream_->writeU8(value); });
}

void Z8Archive::writeUInt16(std::uint8_t id, std::uint16_t value) {
  putValue(id, UINT16, 2, [&] { stream_->writeU16(value); });
}

void Z8Archive::writeInt32(std::uint8_t id, std::int32_t value) {
  putValue(id, INT32, 4, [&] { stream_->writeU32(static_cast<std::uint32_t>(value)); });
}

void Z8Archive::writeUInt32(std::uint8_t id, std::uint32_t value) {
  putValue(id, UINT32, 4, [&] { stream_->writeU32(value); });
}

void Z8Archive::writeBinary(std::uint8_t id, const void* source, std::uint32_t size) {
  putValue(id, BINARY, size, [&] { stream_->write(source, size); });
}

// ---- arrays -----------------------------------------------------------------

std::uint32_t Z8Archive::readArrayCount(std::uint8_t id) {
  // A missing array throws here, whereas the methods that read elements return false for it.
  if (!findItem(id, PATH, 0)) throw Z8Exception(u"readArrayCount", 5);
  pathInto(id);
  std::uint32_t count = 0;
  if (!readUInt32(1, count)) {
    // Steps out before throwing, so that the caller finds path_ at the container it was in.
    pathOut();
    throw Z8Exception(u"readArrayCount", 5);
  }
  pathOut();
  return count;
}

namespace {

template <class T>
void readElements(Z8Stream& stream, T* target, std::uint32_t n) {
  // Single bytes have no order and are read raw; wider elements go through the stream's array
  // calls. Signed types are passed as unsigned ones of the same width, which keeps their bits.
  if constexpr (sizeof(T) == 1)
    stream.read(target, n);
  else if constexpr (sizeof(T) == 2)
    stream.readU16Array(reinterpret_cast<std::uint16_t*>(target), n);
  else
    stream.readU32Array(reinterpret_cast<std::uint32_t*>(target), n);
}

template <class T>
void writeElements(Z8Stream& stream, const T* source, std::uint32_t n) {
  if constexpr (sizeof(T) == 1)
    stream.write(source, n);
  else if constexpr (sizeof(T) == 2)
    stream.writeU16Array(reinterpret_cast<const std::uint16_t*>(source), n);
  else
    stream.writeU32Array(reinterpret_cast<const std::uint32_t*>(source), n);
}

}  // namespace

// Inside the array: finds the element bytes of `total` elements and checks
// that they are in the stream; the stream then stands at the first element.
bool Z8Archive::enterArray(std::uint8_t id, std::uint32_t elementSize, std::uint32_t& total) {
  // The product needs 64 bits: 0x40000000 elements of four bytes make 2^32, which would become 0
  // in 32 bits and pass as an empty array.
  const std::uint64_t bytes = std::uint64_t{total} * elementSize;
  if (bytes > std::numeric_limits<std::uint32_t>::max()) throw Z8RangeException(kArrayRange, 0, -1, bound(total));
  if (!findItem(id, BINARY, static_cast<std::uint32_t>(bytes))) {
    // An array of no elements may lack its element item, but a count above zero without element
    // bytes is an error.
    if (total != 0) throw Z8RangeException(kArrayRange, 0, -1, bound(total));
    return false;
  }
  const std::uint32_t present = stream_->available() / elementSize;
  if (present < total) throw Z8RangeException(kArrayRange, 0, static_cast<std::int32_t>(present) - 1, bound(total));
  return true;
}

template <class T>
bool Z8Archive::readArrayInto(std::uint8_t id, T* target, std::uint32_t first, std::uint32_t count) {
  if (!findItem(id, PATH, 0)) return false;
  pathInto(id);
  std::uint32_t total = 0;
  readUInt32(1, total);
  const std::int32_t upper = static_cast<std::int32_t>(total) - 1;
  std::uint32_t n = 0;
  // A count of 0 means everything from first on: with 10 elements, first = 4 reads 6, and first =
  // 10 reads none without an error. A given count must fit entirely, so first = 8 with count = 3
  // is refused because only 2 remain. The target must have room for n elements.
  if (count == 0) {
    if (first > total) throw Z8RangeException(kArrayRange, 0, upper, bound(first));
    n = total - first;
  } else {
    if (first >= total) throw Z8RangeException(kArrayRange, 0, upper, bound(first));
    if (std::uint64_t{first} + count > total)
      throw Z8RangeException(kArrayRange, 1, static_cast<std::int32_t>(total - first), bound(count));
    n = count;
  }
  if (enterArray(2, sizeof(T), total)) {
    // The offset fits in 32 bits, because first is at most total and enterArray has checked the
    // size of the whole array.
    stream_->seek(stream_->tell() + first * static_cast<std::uint32_t>(sizeof(T)));
    readElements(*stream_, target, n);
  }
  pathOut();
  return true;
}

template <class T>
bool Z8Archive::readWholeArray(std::uint8_t id, std::vector<T>& target) {
  if (!findItem(id, PATH, 0)) return false;
  pathInto(id);
  std::uint32_t total = 0;
  readUInt32(1, total);
  // Runs before the vector is resized, so a damaged count larger than the stream's contents is
  // refused before memory is allocated for it. A stored count of 0 empties the target.
  const bool present = enterArray(2, sizeof(T), total);
  target.assign(total, T{});
  if (present) readElements(*stream_, target.data(), total);
  pathOut();
  return true;
}

template <class T>
void Z8Archive::writeArray(std::uint8_t id, const T* source, std::uint32_t count) {
  const std::uint64_t bytes64 = std::uint64_t{count} * sizeof(T);
  if (bytes64 > std::numeric_limits<std::uint32_t>::max())
    throw Z8RangeException(u"write...Array", 0, -1, bound(count));
  const auto bytes = static_cast<std::uint32_t>(bytes64);
  // An array is a container with two children: id 1 holds the count as UINT32, id 2 the element
  // bytes as one BINARY. Since the byte length is fixed once written, three 16-bit elements (6
  // bytes) can be replaced by three others but not by four (8 bytes).
  if (!findItem(id, PATH, 0)) appendPath(id);
  pathInto(id);
  // Element bytes of another length are refused before the count changes,
  // so a failed rewrite leaves the array as it was.
  std::uint8_t type = 0;
  std::uint32_t stored = 0;
  if (hasItem(2, &type, &stored)) findItem(2, BINARY, bytes);
  writeUInt32(1, count);
  if (findItem(2, BINARY, bytes)) {
    writeElements(*stream_, source, count);
  } else {
    // Same order as in putValue: header, elements, then the link that makes them visible.
    stream_->seek(stream_->size());
    Item item(2, BINARY, bytes);
    item.write(*stream_);
    writeElements(*stream_, source, count);
    linkItem(item);
  }
  pathOut();
}

// The overloads taking a pointer read a section, with count 0 meaning the rest; those taking a
// vector read the whole array and size the vector themselves.
bool Z8Archive::readUInt8Array(std::uint8_t id, std::uint8_t* target, std::uint32_t first, std::uint32_t count) {
  return readArrayInto(id, target, first, count);
}
bool Z8Archive::readUInt16Array(std::uint8_t id, std::uint16_t* target, std::uint32_t first, std::uint32_t count) {
  return readArrayInto(id, target, first, count);
}
bool Z8Archive::readInt16Array(std::uint8_t id, std::int16_t* target, std::uint32_t first, std::uint32_t count) {
  return readArrayInto(id, target, first, count);
}
bool Z8Archive::readUInt32Array(std::uint8_t id, std::uint32_t* target, std::uint32_t first, std::uint32_t count) {
  return readArrayInto(id, target, first, count);
}
bool Z8Archive::readInt32Array(std::uint8_t id, std::int32_t* target, std::uint32_t first, std::uint32_t count) {
  return readArrayInto(id, target, first, count);
}
bool Z8Archive::readUInt8Array(std::uint8_t id, std::vector<std::uint8_t>& target) {
  return readWholeArray(id, target);
}
bool Z8Archive::readUInt16Array(std::uint8_t id, std::vector<std::uint16_t>& target) {
  return readWholeArray(id, target);
}
bool Z8Archive::readUInt32Array(std::uint8_t id, std::vector<std::uint32_t>& target) {
  return readWholeArray(id, target);
}
void Z8Archive::writeUInt8Array(std::uint8_t id, const std::uint8_t* source, std::uint32_t count) {
  writeArray(id, source, count);
}
void Z8Archive::writeUInt16Array(std::uint8_t id, const std::uint16_t* source, std::uint32_t count) {
  writeArray(id, source, count);
}
void Z8Archive::writeUInt32Array(std::uint8_t id, const std::uint32_t* source, std::uint32_t count) {
  writeArray(id, source, count);
}

// ---- objects ----------------------------------------------------------------

bool Z8Archive::readObject(std::uint8_t id, Z8Object& object) {
  // An absent object is left as it is. Otherwise its values are read inside its own container, so
  // its ids need not differ from those of its surroundings. readArchive must leave path_ at the
  // level where it started, because pathOut steps back just one level.
  if (!findItem(id, PATH, 0)) return false;
  pathInto(id);
  object.readArchive(*this);
  pathOut();
  return true;
}

void Z8Archive::writeObject(std::uint8_t id, const Z8Object& object) {
  // An object written again goes into its old container, where its values are overwritten one by
  // one. Items that the object no longer writes stay in the stream.
  if (!findItem(id, PATH, 0)) appendPath(id);
  pathInto(id);
  object.writeArchive(*this);
  pathOut();
}

}  // namespace Orno
