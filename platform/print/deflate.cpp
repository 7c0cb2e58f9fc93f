/*
 * Compresses bytes to a zlib stream in memory and supplies the big-endian and CRC-32 helpers.
 * ZlibCompress walks the input once, finds earlier repeats through hash chains, and sends literals
 * and matches through Symbol and Match to a BitWriter, which packs them into the output string.
 * The writer holds back an unfinished byte, so it must be flushed before anything is appended to
 * that string directly.
 */
#include "platform/print/deflate.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3, kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr int kChainLimit = 128;  // candidates tried per position

constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                             15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // value's low count bits, lowest first (extra bits, block headers).
  void Bits(std::uint32_t value, int count) {
    // Fewer than 8 bits remain between calls, so the 64-bit buffer has ample room. A value with
    // bits above count would spill into the next field.
    buffer_ |= static_cast<std::uint64_t>(value) << filled_;
    filled_ += count;
    while (filled_ >= 8) {
      out_ += static_cast<char>(buffer_ & 0xFF);
      buffer_ >>= 8;
      filled_ -= 8;
    }
  }
  // A Huffman code, its highest bit first.
  void Code(std::uint32_t code, int length) {
    // Bits sends the lowest bit first, so the code is mirrored: 0000001 in seven bits goes in as
    // 1000000.
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Bits(reversed, length);
  }
  void Flush() {
    if (filled_ > 0) Bits(0, 8 - filled_);
  }

 private:
  std::string& out_;
  std::uint64_t buffer_ = 0;
  int filled_ = 0;
};

// The fixed literal/length code of RFC 1951 section 3.2.6.
void Symbol(BitWriter& w, int symbol) {
  if (symbol < 144) {
    w.Code(0x30 + symbol, 8);
  } else if (symbol < 256) {
    w.Code(0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    w.Code(symbol - 256, 7);
  } else {
    w.Code(0xC0 + symbol - 280, 8);
  }
}

void Match(BitWriter& w, int length, int distance) {
  // Searching down from the top finds the largest base not above the length. Length 20 gives base
  // 19 at index 12: symbol 269, then 1 in two extra bits.
  int l = static_cast<int>(kLengthBase.size()) - 1;
  while (kLengthBase[l] > length) --l;
  Symbol(w, 257 + l);
  w.Bits(static_cast<std::uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  int d = static_cast<int>(kDistanceBase.size()) - 1;
  while (kDistanceBase[d] > distance) --d;
  w.Code(static_cast<std::uint32_t>(d), 5);
  w.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

// Reads three bytes, so callers check that they exist. Collisions cost only time, since candidates
// are compared byte by byte.
std::uint32_t Hash(const unsigned char* p) {
  return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

std::uint32_t Adler32(std::string_view data) {
  std::uint32_t a = 1, b = 0;
  for (const unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

}  // namespace

std::string ZlibCompress(std::string_view data) {
  std::string out = "\x78\x01";  // deflate, 32 KiB window, no dictionary
  BitWriter w(out);
  w.Bits(1, 1);  // the last block
  w.Bits(1, 2);  // fixed codes
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const int size = static_cast<int>(data.size());
  // head holds the newest position for each hash; previous, a ring of one window, links a position
  // to the one before it with the same hash. -1 ends a chain.
  std::vector<int> head(1u << kHashBits, -1), previous(kWindow, -1);
  auto insert = [&](int at) {
    if (at + kMinMatch > size) return;
    const std::uint32_t h = Hash(bytes + at);
    previous[at % kWindow] = head[h];
    head[h] = at;
  };
  int at = 0;
  while (at < size) {
    int bestLength = 0, bestDistance = 0;
    if (at + kMinMatch <= size) {
      const int most = std::min(kMaxMatch, size - at);
      int candidate = head[Hash(bytes + at)];
      for (int tries = 0; candidate >= 0 && at - candidate <= kWindow && tries < kChainLimit;
           ++tries) {
        // The comparison may run past at into the bytes being matched: eight equal bytes become
        // one literal and a match of length 7 at distance 1.
        int length = 0;
        while (length < most && bytes[candidate + length] == bytes[at + length]) ++length;
        // Strictly longer, so among equal lengths the nearest candidate wins, with no more extra
        // distance bits.
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          if (length == most) break;
        }
        const int next = previous[candidate % kWindow];
        if (next >= candidate) break;  // the slot was reused by a newer position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      Match(w, bestLength, bestDistance);
      // Positions inside the match are entered too, so later matches can start there.
      for (int i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      Symbol(w, bytes[at]);
      insert(at);
      ++at;
    }
  }
  Symbol(w, 256);  // end of block
  w.Flush();
  // The checksum covers the uncompressed input; for empty input it is 1.
  const std::uint32_t adler = Adler32(data);
  AppendBigEndian32(out, adler);
  return out;
}

void AppendBigEndian32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::uint32_t Crc32(std::string_view data, std::uint32_t crc) {
  // Inverting on entry and exit lets a returned value be passed back as crc to continue over the
  // next piece.
  crc = ~crc;
  for (const unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
