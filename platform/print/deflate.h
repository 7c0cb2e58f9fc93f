// Deflate in the zlib format (RFC 1950 and 1951), for what the browser build
// writes without a zlib of its own: the PDF's streams and the PNGs. One block
// of the fixed Huffman codes with LZ77 matches over the 32 KiB window, which
// the screen's large single-colour areas make small.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string ZlibCompress(std::string_view data);

// v as four bytes, the most significant first, at the end of out: zlib's
// checksum, PNG's lengths, sizes and checksums.
void AppendBigEndian32(std::string& out, std::uint32_t v);

// The CRC-32 of PNG's chunks (and of gzip): the reflected 0xEDB88320 one.
std::uint32_t Crc32(std::string_view data, std::uint32_t crc = 0);
