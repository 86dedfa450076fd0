/*
 * Checks the vistrel hash functions against fixed hexadecimal answers, and the incremental Sha256
 * class against the one-call sha256. The known-answer tests walk a local table with EXPECT, so one
 * wrong row does not hide the rows after it. The split-feeding test stores no digests: its
 * reference is the one-call result, which the standard vectors check on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "sha256.h"

namespace sha256_test {

using vistrel::hmacSha256;
using vistrel::sha256;
using vistrel::toHex;

TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The failure message shows the size and not the text, since one message is a million characters
  // long.
  for (const Case& c : cases) EXPECT_EQ(toHex(sha256(c.message)), c.digest) << c.message.size();
}

TEST(Sha256, SplitFeedingAtEveryBoundaryMatchesOneCall) {
  // Lengths around the 55/56/64-byte padding edges, fed in two pieces cut
  // at every place.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
    std::string text(length, '\0');
    // 37 is odd, so i * 37 + 11 modulo 256 does not repeat within 256 bytes: in a text of at most
    // 200 bytes every byte differs, and a lost, doubled or swapped byte changes the input.
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 37 + 11);
    const auto whole = sha256(text);
    // Both ends count: cut 0 makes the first update empty and cut == length the second, so an
    // update of zero bytes must leave the hash state alone.
    for (size_t cut = 0; cut <= length; ++cut) {
      vistrel::Sha256 h;
      h.update(text.data(), cut);
      h.update(text.data() + cut, length - cut);
      ASSERT_EQ(h.finish(), whole) << length << " cut at " << cut;
    }
  }
}

TEST(HmacSha256, KnownAnswers) {
  struct Case {
    std::string key, data;
    const char* mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than the block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toHex(hmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size())), c.mac) << c.data;
}

TEST(Pbkdf2HmacSha256, KnownAnswers) {
  struct Case {
    std::string password, salt;
    uint32_t iterations;
    const char* key;
  } cases[] = {
      {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      // A password longer than the block is hashed first.
      {std::string(100, 'k'), "NaCl", 2, "de343c8855f07ca7aabe689a4007d9663341a47f0b925305e3e93616acc49535"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(toHex(vistrel::pbkdf2HmacSha256(c.password.data(), c.password.size(), c.salt.data(), c.salt.size(),
                                              c.iterations)),
              c.key)
        << c.password;
}

TEST(Sha256, DigestComparison) {
  auto a = sha256("a"), b = sha256("a"), c = sha256("b");
  EXPECT_TRUE(vistrel::digestsEqual(a, b));
  EXPECT_FALSE(vistrel::digestsEqual(a, c));
  // Flips the lowest bit of the last byte, so a comparison that stopped before byte 31 would still
  // call the two equal.
  b[31] ^= 1;
  EXPECT_FALSE(vistrel::digestsEqual(a, b));
}

}  // namespace sha256_test
