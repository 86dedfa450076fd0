// The object framework of the site archive library: the polymorphic root of
// every data class, the library's UTF-16 string and its three exception
// classes (thrown by value, caught by reference).
#pragma once

#include <cstdint>
#include <exception>
#include <locale>
#include <string>
#include <string_view>

namespace Orno {

class Z8Archive;
class Z8Stream;
class Z8MemoryStream;
class Z8Exception;
class Z8String;

// Receives the progress of a command run through Z8Object::invokeCommand.
// The reply stream is positioned at 0 before every call; it is destroyed
// when invokeCommand returns, so a listener copies what it needs.
class Z8CommandListener {
 public:
  enum Status : std::int32_t {
    CommandStarted = 1,
    CommandSucceeded = 2,
    CommandFailed = 4,
    CommandException = 5,
  };
  virtual ~Z8CommandListener() = default;
  virtual void onCommandStatus(const Z8String& command, std::uint32_t requestId, std::int32_t status,
                               Z8MemoryStream& reply) = 0;
};

// Root of every data class. Abstract (the destructor is pure); copying
// copies nothing. Derived classes append their own virtual operations after
// toString.
class Z8Object {
 public:
  using Method = void (Z8Object::*)();

  Z8Object() = default;
  Z8Object(const Z8Object&) {}
  Z8Object& operator=(const Z8Object&) { return *this; }
  virtual ~Z8Object() = 0;

  // A new heap copy owned by the caller; null when the class cannot copy.
  virtual Z8Object* clone() const;
  // The archive form (items of the container the archive stands in) and
  // the stream form (the same values in order, without ids).
  virtual void writeArchive(Z8Archive& archive) const;
  virtual void readArchive(Z8Archive& archive);
  virtual void writeStream(Z8Stream& stream) const;
  virtual void readStream(Z8Stream& stream);
  // What a guarded call does with what it caught; by default the process
  // ends at once.
  virtual void onException(const Z8Exception& exception);
  virtual void onObjectException(const Z8Object& object);
  virtual void onStdException(const std::exception& exception);
  virtual void onOtherException();
  // Calls `method` on this object in a guarded frame: a failure writes a
  // crash report first, then a thrown exception goes to the hooks above
  // (false), a processor fault goes on to the caller. True when `method`
  // returned normally.
  virtual bool safeInvoke(Method method);
  virtual bool handleCommand(const Z8String& command, Z8MemoryStream& reply);
  virtual void invokeCommand(std::uint32_t requestId, const Z8String& command, Z8CommandListener* listener);
  virtual std::uint32_t hashCode() const;
  virtual Z8String toString() const;
};

// UTF-16 text (any code unit, zero included). Both serialised forms store
// it as UTF-8 behind a 16-bit byte count.
class Z8String : public Z8Object {
 public:
  // "To the end" for substring.
  static constexpr std::uint32_t npos = 0xFFFFFFFFu;

  Z8String() = default;
  Z8String(const Z8String&) = default;
  Z8String(Z8String&&) noexcept = default;
  Z8String& operator=(const Z8String&) = default;
  Z8String& operator=(Z8String&&) noexcept = default;
  // Copy of the text up to its terminating zero (null: empty).
  Z8String(const char16_t* text);  // NOLINT: literals convert
  explicit Z8String(std::u16string text) : text_(std::move(text)) {}
  // Same as assignUtf8 on an empty string.
  Z8String(const char* bytes, const std::locale& locale);
  ~Z8String() override;

  Z8Object* clone() const override;
  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;
  std::uint32_t hashCode() const override;
  Z8String toString() const override;

  // Conversion through the locale's wide/narrow converter: invalid input
  // empties the string, an incomplete sequence at the end is dropped, a zero
  // byte ends the text.
  void assignUtf8(const char* bytes, const std::locale& locale);
  void fromMultiByte(std::string_view bytes, const std::locale& locale);
  // Each code unit converted on its own; a zero unit ends the result.
  std::string toMultiByte(const std::locale& locale) const;

  // printf-like formatting (see z8format.h); the format is library text.
  void format(const char16_t* format, ...);
  void appendFormat(const char16_t* format, ...);

  // -1 when there is none. A start beyond the end searches from the last
  // unit (findLastOf) or finds nothing (findFirstOf).
  std::int32_t findFirstOf(const Z8String& set, std::uint32_t start) const;
  std::int32_t findLastOf(const Z8String& set, std::uint32_t start) const;
  // `count` units from `begin` (npos: to the end), ending at the first zero
  // unit; Z8RangeException "Z8String::substring()" when out of range.
  Z8String substring(std::uint32_t begin, std::uint32_t count = npos) const;

  const std::u16string& text() const { return text_; }
  std::u16string& text() { return text_; }
  const char16_t* c_str() const { return text_.c_str(); }
  std::uint32_t length() const { return static_cast<std::uint32_t>(text_.size()); }
  bool empty() const { return text_.empty(); }
  void clear() { text_.clear(); }

  bool operator==(const Z8String& other) const { return text_ == other.text_; }
  bool operator==(const char16_t* other) const { return text_ == (other ? other : u""); }
  Z8String& operator+=(const Z8String& other) {
    text_ += other.text_;
    return *this;
  }

 private:
  std::u16string text_;
};

// The library's error object: the operation that threw (class and empty
// parentheses) and a number within it; `detail` refers to a subclass's own
// extra fields (null for a plain exception).
class Z8Exception : public Z8Object {
 public:
  Z8Exception() = default;
  Z8Exception(Z8String domain, std::int32_t code, void* detail = nullptr)
      : domain(std::move(domain)), code(code), detail(detail) {}
  Z8Exception(const Z8Exception&) = default;
  Z8Exception& operator=(const Z8Exception&) = default;
  ~Z8Exception() override;

  void writeArchive(Z8Archive& archive) const override;
  void readArchive(Z8Archive& archive) override;
  void writeStream(Z8Stream& stream) const override;
  void readStream(Z8Stream& stream) override;
  Z8String toString() const override;

  Z8String domain;
  std::int32_t code = 0;
  void* detail = nullptr;
};

// An index or end outside [lower, upper]; upper is the container's size
// minus one (-1 when empty). Code 0.
class Z8RangeException : public Z8Exception {
 public:
  struct Bounds {
    std::int32_t lower;
    std::int32_t upper;
    std::int32_t value;
  };

  Z8RangeException(Z8String domain, std::int32_t lower, std::int32_t upper, std::int32_t value)
      : Z8Exception(std::move(domain), 0), bounds{lower, upper, value} {
    detail = &bounds;
  }
  Z8RangeException(const Z8RangeException& other) : Z8Exception(other), bounds(other.bounds) { detail = &bounds; }
  Z8RangeException& operator=(const Z8RangeException& other) {
    Z8Exception::operator=(other);
    bounds = other.bounds;
    detail = &bounds;
    return *this;
  }
  ~Z8RangeException() override;

  Z8String toString() const override;

  std::int32_t lower() const { return bounds.lower; }
  std::int32_t upper() const { return bounds.upper; }
  std::int32_t value() const { return bounds.value; }

  Bounds bounds;
};

// An allocation of `allocSize` bytes failed. Code 0.
class Z8BadAllocException : public Z8Exception {
 public:
  struct Request {
    std::uint32_t allocSize;
  };

  Z8BadAllocException(Z8String domain, std::uint32_t allocSize)
      : Z8Exception(std::move(domain), 0), request{allocSize} {
    detail = &request;
  }
  Z8BadAllocException(const Z8BadAllocException& other) : Z8Exception(other), request(other.request) {
    detail = &request;
  }
  Z8BadAllocException& operator=(const Z8BadAllocException& other) {
    Z8Exception::operator=(other);
    request = other.request;
    detail = &request;
    return *this;
  }
  ~Z8BadAllocException() override;

  Z8String toString() const override;

  std::uint32_t allocSize() const { return request.allocSize; }

  Request request;
};

// The process-wide locale whose wide/narrow converter is UTF-8; every UTF-8
// conversion of the library goes through it. Built when the library is
// loaded.
const std::locale& utf8Locale();

// Shorthands over utf8Locale().
Z8String fromUtf8(std::string_view bytes);
std::string toUtf8(const Z8String& text);

}  // namespace Orno
