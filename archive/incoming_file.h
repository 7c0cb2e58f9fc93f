// What a file brought in from outside (the browser page's upload) must be to
// land in a project: a name the archive shows and a GET can type (a .KDZ
// name of at most kNameLength characters, none forbidden in a typed name or
// missing from code page 437), and about one project record of bytes.
#pragma once

#include <cstddef>
#include <string_view>

#include "ui/services.h"

// A file longer than one record by more than this is refused unread.
constexpr std::size_t kIncomingSlack = 4096;

// The platform's IncomingFileCheck: bytes is null until the file is read.
IncomingVerdict CheckIncomingFile(std::string_view name, std::size_t length,
                                  const std::string_view* bytes);
