// Fuzzer seeds: a site archive (network identity and product) of one
// product, written to the corpus beside this file when SITEARCHIVE_WRITE_SEEDS
// is set, and checked to decode into the product's class.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>

#include "archive_helpers.h"
#include "sitedecode.h"

namespace sitearchive_test {

inline void checkSeedArchive(const std::string& file, const Orno::Z8ProductInfo& product) {
  using namespace Orno;
  Z8MemoryStream s;
  s.init(256, true, 0);
  Z8Archive w;
  w.attach(s, true);
  ServerNetworkInfo identity;
  identity.ports[1] = 8000;
  w.writeObject(1, identity);
  w.writeObject(2, product);
  const Bytes bytes(s.buffer(), s.buffer() + s.size());
  ASSERT_LT(bytes.size(), 8192u);
  if (std::getenv("SITEARCHIVE_WRITE_SEEDS")) {
    const std::filesystem::path corpus = std::filesystem::path(__FILE__).parent_path() / "corpus";
    std::ofstream out(corpus / file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  SiteRecord record{};
  decodeSiteArchive(bytes.data(), static_cast<std::uint32_t>(bytes.size()), record);
  EXPECT_EQ(record.portW, 8000);
  Z8MemoryStream in(const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), 0);
  Z8Archive r;
  r.attach(in, false);
  std::unique_ptr<Z8ProductInfo> back = readProductInfo(r, 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(typeid(*back), typeid(product));
}

}  // namespace sitearchive_test
