#include <gtest/gtest.h>

#include "platform/text/echo_text.h"

TEST(EchoText, ShowsAtMostFortyPrintableCharacters) {
  struct Case {
    std::string in, shown;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\x1b[31mred", "\\x1B[31mred"},
      {"tab\there\r\n", "tab\\there\\r\\n"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x7f\xff\xc3", "\\x7F\\xFF\\xC3"},  // DEL, a stray byte, a cut sequence
      {"\xc2\x9b"
       "2J",
       "\\xC2\\x9B2J"},                     // the C1 control CSI in UTF-8
      {"\xc0\xaf", "\\xC0\\xAF"},           // an overlong '/'
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"åäö €", "åäö €"},
      {std::string(40, 'a'), std::string(40, 'a')},
      {std::string(41, 'a'), std::string(40, 'a') + "..."},
      {std::string(50, '\x01'),
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\\x01";
         return s + "...";
       }()},
      {std::string(39, 'a') + "ååå", std::string(39, 'a') + "å..."},  // characters, not bytes
  };
  for (const Case& k : cases) EXPECT_EQ(EchoText(k.in), k.shown) << k.in;
}
