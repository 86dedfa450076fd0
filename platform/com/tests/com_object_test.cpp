/*
 * Checks ComObject's reference count and QueryInterface through a small object that tracks how
 * many instances are alive. One test queries four identifiers and compares the pointers; the other
 * follows the count down to deletion. Both read the same global counter, so each must free its
 * object or the other's checks fail.
 */
#include "com/object.h"

#include <gtest/gtest.h>

namespace com_object_test {

namespace {

inline constexpr IID IID_IBase = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr IID IID_IDerived = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
inline constexpr IID IID_IOther = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 10}};

struct IBase : IUnknown {
  virtual int Value() = 0;
};
struct IDerived : IBase {};

int g_alive = 0;

class Thing final : public vistrel::com::ComObject<IDerived, &IID_IDerived> {
 public:
  Thing() { ++g_alive; }
  ~Thing() override { --g_alive; }
  int Value() override { return 42; }

 protected:
  // IID_IBase is not in the Iids list, so QueryInterface accepts it only through this override.
  bool offers(REFIID riid) const override { return IsEqualIID(riid, IID_IBase); }
};

TEST(ComObject, QueryInterfaceAnswersItsIdentifiersWithOnePointer) {
  auto* thing = new Thing;
  IUnknown* self = thing;
  struct Case {
    const IID* iid;
    bool answered;
  } cases[] = {{&IID_IUnknown, true}, {&IID_IDerived, true}, {&IID_IBase, true}, {&IID_IOther, false}};
  for (const auto& c : cases) {
    // Starts non-null so that the refused query is seen to write null.
    void* object = reinterpret_cast<void*>(1);
    HRESULT hr = self->QueryInterface(*c.iid, &object);
    if (c.answered) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(object, static_cast<IDerived*>(thing));
      // Drops the reference the query added, keeping the count at 1 for the final Release.
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(object, nullptr);
    }
  }
  EXPECT_EQ(self->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(self->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

TEST(ComObject, CountStartsAtOneAndTheLastReleaseFrees) {
  IUnknown* thing = new Thing;
  EXPECT_EQ(thing->AddRef(), 2u);
  void* again = nullptr;
  ASSERT_EQ(thing->QueryInterface(IID_IDerived, &again), S_OK);
  // Creation, AddRef and the query brought the count to 3, so this leaves 2.
  EXPECT_EQ(thing->Release(), 2u);
  EXPECT_EQ(thing->Release(), 1u);
  EXPECT_EQ(g_alive, 1);
  EXPECT_EQ(static_cast<IDerived*>(again)->Release(), 0u);
  EXPECT_EQ(g_alive, 0);
}

}  // namespace

}  // namespace com_object_test
