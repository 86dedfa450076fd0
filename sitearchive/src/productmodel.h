// A product model as a class: its family's model constructor run with the
// model's code, and a clone that copies the whole object into one of its own
// class. The family's model constructor appends the code to the chain and
// sets the family's values and the model's own (from the family's table).
#pragma once

#include <cstdint>

#include "z8object.h"

namespace Orno {

template <class Family, std::uint32_t Code>
class Z8Model : public Family {
 public:
  static constexpr std::uint32_t kModelCode = Code;
  Z8Model(std::uint32_t oem, const Z8String& name) : Family(Code, oem, name) {}
  Z8Model(const Z8Model&) = default;
  ~Z8Model() override = default;
  Z8Model* clone() const override { return new Z8Model(*this); }
};

}  // namespace Orno
