// The door to the platform's printer port: the raw stream and the PDF
// document of each print (platform/print/printer.h).
#pragma once

#include "platform/print/printer.h"
