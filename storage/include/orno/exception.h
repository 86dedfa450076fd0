// The storage library's exceptions.
//
// Expected failures (a file that does not open, a full or damaged bank, an
// unreadable record) are false or null results with the cause kept in the
// open-file handle. Broken invariants and storage files that are not what
// they must be are thrown as Orno::Exception, by value; nothing inside the
// library catches it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Orno {

class Exception {
 public:
  // Each text holds at most 31 characters and a closing zero byte.
  static constexpr std::size_t textSize = 32;
  static constexpr int textCount = 4;

  // Each given text is copied, cut to 31 characters; a missing one stays
  // empty. Text 1 names the function that threw or the check that failed.
  explicit Exception(const char* text1 = nullptr, const char* text2 = nullptr, const char* text3 = nullptr,
                     const char* text4 = nullptr, std::int32_t number1 = 0, std::int32_t number2 = 0);
  Exception(const Exception& other);
  Exception& operator=(const Exception& other);
  virtual ~Exception();

  // Texts 1 to 4 (index 0 to 3).
  const char* text(int index) const;
  const char* text1() const { return text(0); }
  std::int32_t number1() const { return numbers_[0]; }
  std::int32_t number2() const { return numbers_[1]; }

 protected:
  // Copies at most 31 characters of `value` into text `index`.
  void setText(int index, const char* value);

 private:
  char texts_[textCount][textSize];
  std::int32_t numbers_[2];
};

// A failed open, seek, read or write of a storage file. Text 1 names the
// function, text 2 the operation ("open", "seek", "read", "write"), text 3
// the logical file and text 4 the end of the disk's path; number 1 is the
// handle's last error, number 2 the position in the logical file.
class FileIoError : public Exception {
 public:
  FileIoError(const char* where, const char* operation, const char* fileName, const char* diskName,
              std::int32_t lastError, std::int32_t position);
};

}  // namespace Orno
