#include "platform/write_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool WriteBytesToFile(const std::string& path, std::string_view bytes, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  errno = 0;
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    const int code = !written ? writeErrno : errno;
    error = code != 0 ? std::strerror(code) : "write failed";
    return false;
  }
  return true;
}
