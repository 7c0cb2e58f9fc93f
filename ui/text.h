// Fixed-capacity single-byte texts (code page 437).
//
// Every text of the program has a capacity; assigning a longer text cuts it
// to the capacity. Text<N> is that one type: use it for every record field and
// program-wide text instead of ad-hoc substr calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

template <int N>
struct Text {
  static_assert(N > 0 && N <= 255, "texts hold up to 255 characters");
  static constexpr int kCapacity = N;

  std::uint8_t length = 0;
  std::array<char, N> chars{};

  Text() = default;
  Text(std::string_view s) { Assign(s); }    // NOLINT: implicit on purpose
  Text(const char* s) { Assign(s); }         // NOLINT
  Text(const std::string& s) { Assign(s); }  // NOLINT

  void Assign(std::string_view s) {
    length = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
    for (int i = 0; i < length; ++i) chars[i] = s[i];
  }
  std::string_view View() const { return {chars.data(), length}; }
  std::string Str() const { return std::string(View()); }
  operator std::string_view() const { return View(); }  // NOLINT
  int Length() const { return length; }
  bool Empty() const { return length == 0; }
  char operator[](int i) const { return chars[i]; }
  // Appends as much of s as fits.
  void Append(std::string_view s) {
    std::string joined = Str();
    joined.append(s);
    Assign(joined);
  }
  void PopBack() {
    if (length > 0) --length;
  }
  bool operator==(std::string_view s) const { return View() == s; }
};
