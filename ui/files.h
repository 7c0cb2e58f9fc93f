// The door to the platform's files: directories and names
// (platform/files/directory.h), the bounded reader of input files
// (platform/files/read_file.h) and the one writer of whole files
// (platform/files/write_file.h).
#pragma once

#include "platform/files/directory.h"
#include "platform/files/read_file.h"
#include "platform/files/write_file.h"
