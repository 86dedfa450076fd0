#include "orno/exception.h"

#include <cstring>

#include "text.h"

namespace Orno {

Exception::Exception(const char* text1, const char* text2, const char* text3, const char* text4,
                     std::int32_t number1, std::int32_t number2) {
  std::memset(texts_, 0, sizeof texts_);
  setText(0, text1);
  setText(1, text2);
  setText(2, text3);
  setText(3, text4);
  numbers_[0] = number1;
  numbers_[1] = number2;
}

Exception::Exception(const Exception& other) {
  std::memcpy(texts_, other.texts_, sizeof texts_);
  std::memcpy(numbers_, other.numbers_, sizeof numbers_);
}

Exception& Exception::operator=(const Exception& other) {
  std::memcpy(texts_, other.texts_, sizeof texts_);
  std::memcpy(numbers_, other.numbers_, sizeof numbers_);
  return *this;
}

Exception::~Exception() = default;

const char* Exception::text(int index) const {
  if (index < 0 || index >= textCount) return "";
  return texts_[index];
}

void Exception::setText(int index, const char* value) {
  if (index < 0 || index >= textCount) return;
  detail::copyCut(texts_[index], textSize, value);
}

namespace {

// The last 31 characters of a path name the file better than its start.
const char* tailOf(const char* path) {
  if (!path) return nullptr;
  std::size_t n = std::strlen(path);
  return n > Exception::textSize - 1 ? path + (n - (Exception::textSize - 1)) : path;
}

}  // namespace

FileIoError::FileIoError(const char* where, const char* operation, const char* fileName, const char* diskName,
                         std::int32_t lastError, std::int32_t position)
    : Exception(where, operation, fileName, tailOf(diskName), lastError, position) {}

}  // namespace Orno
