// A product model as a class: its family's model constructor run with the
// model's code (which appends the code to the chain and sets the family's
// values), then the model's own row of values set by Apply when the family
// keeps them in a table, and a clone that copies the whole object into one of
// its own class.
#pragma once

#include <cstdint>
#include <type_traits>

#include "z8object.h"

namespace Orno {

template <class Family, std::uint32_t Code, auto Apply = nullptr>
class Z8Model : public Family {
 public:
  static constexpr std::uint32_t kModelCode = Code;
  Z8Model(std::uint32_t oem, const Z8String& name) : Family(Code, oem, name) {
    // Tested by type: a model without a row leaves Apply the null pointer
    // constant (g++ does not take the address of a function compared with
    // null as a constant when the sanitizers instrument it).
    if constexpr (!std::is_null_pointer_v<decltype(Apply)>) Apply(*this, Code);
  }
  Z8Model(const Z8Model&) = default;
  ~Z8Model() override = default;
  Z8Model* clone() const override { return new Z8Model(*this); }
};

}  // namespace Orno
