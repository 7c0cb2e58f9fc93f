// The browser build's own deflate, read back by zlib: every kind of input
// comes back byte for byte, and the screen-like inputs come out small.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "platform/print/deflate.h"

namespace {

std::string Inflate(const std::string& packed, std::size_t size) {
  std::string out(size + 1, '\0');
  uLongf length = out.size();
  const int status = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  EXPECT_EQ(status, Z_OK);
  out.resize(length);
  return out;
}

TEST(Deflate, ZlibReadsBackEveryKindOfInput) {
  std::mt19937 random(7);
  std::string noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string screen;  // rows of a few colours, repeated far apart
  for (int row = 0; row < 480; ++row) {
    for (int x = 0; x < 320; ++x)
      screen += static_cast<char>((row / 40 + x / 50) % 3 ? 0x77 : 0x1F);
  }
  std::string sparse(70000, 'a');  // matches at every distance code, lengths 3 to 258
  for (std::size_t i = 0; i < sparse.size(); i += 1 + i % 300) sparse[i] = static_cast<char>(i);
  struct Case {
    const char* what;
    std::string data;
    double most;  // packed size at most this part of the input
  };
  const Case cases[] = {
      {"empty", "", 100},
      {"one byte", "x", 100},
      {"all byte values",
       [] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += char(i);
         return s;
       }(),
       2},
      {"a run longer than a match", std::string(1000, '\0'), 0.05},
      {"a run the window's length", std::string(32768 + 259, '\x55'), 0.01},
      {"noise", noise, 1.2},
      {"screen rows", screen, 0.02},
      {"sparse changes", sparse, 1},
  };
  for (const Case& c : cases) {
    const std::string packed = ZlibCompress(c.data);
    EXPECT_EQ(Inflate(packed, c.data.size()), c.data) << c.what;
    EXPECT_LE(packed.size(), c.most * c.data.size() + 8) << c.what;
  }
}

TEST(Deflate, Crc32IsPngs) {
  EXPECT_EQ(Crc32("IEND"), 0xAE426082u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

}  // namespace
