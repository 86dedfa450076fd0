/*
 * Supplies the root class's defaults and gives strings and exceptions their serialised and printed
 * forms. Text leaves through toMultiByte with the UTF-8 locale and comes back through assignUtf8,
 * so archive and stream hold the same count and bytes. Exceptions nest their domain as such a
 * string and print through format, whose "%@" calls toString in turn. A command run joins these
 * parts: handler output or a caught exception fills a memory stream that the listener reads.
 */
#include "z8object.h"

#include <cstdlib>
#include <vector>

#include "z8archive.h"
#include "z8stream.h"

namespace Orno {

// ---- Z8Object ---------------------------------------------------------------

Z8Object::~Z8Object() = default;

Z8Object* Z8Object::clone() const { return nullptr; }
void Z8Object::writeArchive(Z8Archive&) const {}
void Z8Object::readArchive(Z8Archive&) {}
void Z8Object::writeStream(Z8Stream&) const {}
void Z8Object::readStream(Z8Stream&) {}
// safeInvoke returns false after a hook, so it survives a throw only in a class that overrides the
// hook concerned.
void Z8Object::onException(const Z8Exception&) { std::abort(); }
void Z8Object::onObjectException(const Z8Object&) { std::abort(); }
void Z8Object::onStdException(const std::exception&) { std::abort(); }
void Z8Object::onOtherException() { std::abort(); }
bool Z8Object::handleCommand(const Z8String&, Z8MemoryStream&) { return true; }
std::uint32_t Z8Object::hashCode() const { return 0; }
Z8String Z8Object::toString() const { return Z8String(); }

// The listener hears CommandStarted first and then one closing status. Only Z8Exception is turned
// into a status; anything else thrown by handleCommand passes to the caller with no closing call.
void Z8Object::invokeCommand(std::uint32_t requestId, const Z8String& command, Z8CommandListener* listener) {
  Z8MemoryStream reply;
  const auto report = [&](std::int32_t status) {
    if (!listener) return;
    reply.seek(0);
    listener->onCommandStatus(command, requestId, status, reply);
  };
  report(Z8CommandListener::CommandStarted);
  bool handled = false;
  try {
    handled = handleCommand(command, reply);
  } catch (const Z8Exception& e) {
    // Discards what the handler wrote before it threw, so the reply holds just the exception. A
    // long domain can grow the 32 bytes without a ceiling.
    reply.init(32, true, 0);
    e.writeStream(reply);
    report(Z8CommandListener::CommandException);
    return;
  }
  report(handled ? Z8CommandListener::CommandSucceeded : Z8CommandListener::CommandFailed);
}

// ---- Z8String ---------------------------------------------------------------

Z8String::Z8String(const char16_t* text) {
  if (text) text_ = text;
}

Z8String::Z8String(const char* bytes, const std::locale& locale) { assignUtf8(bytes, locale); }

Z8String::~Z8String() = default;

Z8Object* Z8String::clone() const { return new Z8String(*this); }

Z8String Z8String::toString() const { return *this; }

// The combine step of boost's hash_range in 32-bit arithmetic.
std::uint32_t Z8String::hashCode() const {
  // Empty text hashes to 0, and u"A" (0x41) to 0x9E3779FA. The shifts mix in what came before, so
  // the order of units counts.
  std::uint32_t h = 0;
  for (char16_t c : text_) h ^= static_cast<std::uint32_t>(c) + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}

void Z8String::assignUtf8(const char* bytes, const std::locale& locale) {
  fromMultiByte(bytes ? std::string_view(bytes) : std::string_view(), locale);
}

std::int32_t Z8String::findFirstOf(const Z8String& set, std::uint32_t start) const {
  for (std::size_t i = start; i < text_.size(); ++i)
    if (set.text_.find(text_[i]) != std::u16string::npos) return static_cast<std::int32_t>(i);
  return -1;
}

std::int32_t Z8String::findLastOf(const Z8String& set, std::uint32_t start) const {
  if (text_.empty()) return -1;
  std::size_t i = std::min<std::size_t>(start, text_.size() - 1);
  // The index is unsigned, so the test for 0 sits inside the loop; a condition of i >= 0 would
  // hold forever.
  for (;; --i) {
    if (set.text_.find(text_[i]) != std::u16string::npos) return static_cast<std::int32_t>(i);
    if (i == 0) return -1;
  }
}

Z8String Z8String::substring(std::uint32_t begin, std::uint32_t count) const {
  const std::uint32_t n = length();
  if (begin >= n)
    throw Z8RangeException(u"Z8String::substring()", 0, static_cast<std::int32_t>(n) - 1,
                           static_cast<std::int32_t>(begin));
  std::uint64_t end = n;
  if (count != npos) {
    // Added in 64 bits because 4 + 0xFFFFFFFE would wrap to 2 in 32. An end past the text is
    // refused, not clamped: on u"hello", (3, 2) gives "lo" while (3, 3) throws with value 6 in [0,
    // 4].
    end = std::uint64_t{begin} + count;
    if (end > n)
      throw Z8RangeException(u"Z8String::substring()", 0, static_cast<std::int32_t>(n) - 1,
                             static_cast<std::int32_t>(end));
  }
  std::u16string part = text_.substr(begin, static_cast<std::size_t>(end - begin));
  // Built as a terminated text: it ends at the first zero unit.
  part.resize(std::char_traits<char16_t>::length(part.c_str()));
  return Z8String(std::move(part));
}

// Archive form: item 1 the UTF-8 byte count (its low 16 bits), item 2 that
// many bytes when the count is not 0.
void Z8String::writeArchive(Z8Archive& archive) const {
  const std::string bytes = toMultiByte(utf8Locale());
  const auto count = static_cast<std::uint16_t>(bytes.size());
  archive.writeUInt16(1, count);
  if (count) archive.writeBinary(2, bytes.data(), count);
}

void Z8String::readArchive(Z8Archive& archive) {
  text_.clear();
  std::uint16_t count = 0;
  archive.readUInt16(1, count);
  if (count == 0) return;
  // The extra zero byte ends the text for assignUtf8, which takes no length.
  std::vector<char> bytes(std::size_t{count} + 1, 0);
  archive.readBinary(2, bytes.data(), count);
  assignUtf8(bytes.data(), utf8Locale());
}

void Z8String::writeStream(Z8Stream& stream) const {
  const std::string bytes = toMultiByte(utf8Locale());
  const auto count = static_cast<std::uint16_t>(bytes.size());
  // The count follows the stream's byte order through writeU16; the UTF-8 bytes are written as
  // they are.
  stream.writeU16(count);
  if (count) stream.write(bytes.data(), count);
}

void Z8String::readStream(Z8Stream& stream) {
  text_.clear();
  const std::uint16_t count = stream.readU16();
  std::vector<char> bytes(std::size_t{count} + 1, 0);
  if (count) stream.read(bytes.data(), count);
  assignUtf8(bytes.data(), utf8Locale());
}

Z8String fromUtf8(std::string_view bytes) {
  Z8String s;
  s.fromMultiByte(bytes, utf8Locale());
  return s;
}

std::string toUtf8(const Z8String& text) { return text.toMultiByte(utf8Locale()); }

// ---- exceptions -------------------------------------------------------------

Z8Exception::~Z8Exception() = default;
Z8RangeException::~Z8RangeException() = default;
Z8BadAllocException::~Z8BadAllocException() = default;

// Archive: item 1 the domain (an object item), item 2 the code. The detail
// and a subclass's fields are not stored.
void Z8Exception::writeArchive(Z8Archive& archive) const {
  archive.writeObject(1, domain);
  archive.writeInt32(2, code);
}

void Z8Exception::readArchive(Z8Archive& archive) {
  archive.readObject(1, domain);
  archive.readInt32(2, code);
}

// A domain of "A()" makes 9 bytes: 2 for its count, 3 of text and 4 for the code.
void Z8Exception::writeStream(Z8Stream& stream) const {
  domain.writeStream(stream);
  stream.writeU32(static_cast<std::uint32_t>(code));
}

void Z8Exception::readStream(Z8Stream& stream) {
  domain.readStream(stream);
  code = static_cast<std::int32_t>(stream.readU32());
}

Z8String Z8Exception::toString() const {
  Z8String s;
  // "%llx" takes 64 bits from the argument list, so the pointer is widened to match. A code of 3
  // without detail prints as "A()", 3, 0x0.
  s.format(u"\"%@\", %d, 0x%llx", &domain, code,
           static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(detail)));
  return s;
}

Z8String Z8RangeException::toString() const {
  // The cast below needs detail to point at a Bounds; the constructors and the assignment aim it
  // at the object's own member. With null the plain form is printed.
  if (!detail) return Z8Exception::toString();
  const auto* b = static_cast<const Bounds*>(detail);
  Z8String s;
  s.format(u"\"%@\", %d in [%d, %d]", &domain, b->value, b->lower, b->upper);
  return s;
}

Z8String Z8BadAllocException::toString() const {
  if (!detail) return Z8Exception::toString();
  const auto* r = static_cast<const Request*>(detail);
  Z8String s;
  s.format(u"\"%@\", allocSize=%u", &domain, r->allocSize);
  return s;
}

}  // namespace Orno
