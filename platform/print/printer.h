// The printer: what the program sends to it becomes a PDF document in the
// current directory and, with --printer FILE, a raw byte stream appended to
// that file.
//
// A print job collects, in order, text and screen copies. Text is code page
// 437 bytes: a line ends with CR LF (a lone LF ends one too, a lone CR is
// dropped) and a form feed (12) ends the page. A screen copy is the screen
// memory as it stands when it is taken, and gets a page of its own. In the
// PDF each text page is set in a monospace font, each screen copy is a
// picture; pages that hold no visible character are left out. The raw stream
// holds the text bytes exactly as sent through PrinterText; screen copies,
// which no line printer takes as text, are not in it.
//
// Nothing is written until PrinterFinish. The PDF goes through the one
// atomic writer (whole or not at all); the stream is appended, and a failed
// append to a regular file is cut back to the length the file had before.
#pragma once

#include <string>
#include <string_view>

// Called by PlatformStart with the --printer value (empty: no stream). A
// relative path belongs to the start directory.
void PrinterStart(const std::string& streamPath);
// Drops the stream path and any job (PlatformReset).
void PrinterReset();

// Starts a new job, dropping one that was not finished.
void PrinterBegin();
void PrinterText(std::string_view bytes);
// Text for the PDF alone, taken as PrinterText takes it but left out of the
// raw stream: a page that belongs to the document and not to a line printer.
void PrinterDocumentText(std::string_view bytes);
void PrinterScreenCopy();

struct PrinterResult {
  bool documentWritten = false;
  std::string documentName;   // code page 437, as the screen shows it
  std::string documentError;  // the system's reason when not written
  bool streamUsed = false;    // --printer was given
  bool streamWritten = false;
  // Written whole and flushed, but the close failed (its reason in
  // streamError): the file holds the whole append all the same.
  bool streamCloseFailed = false;
  std::string streamName;  // code page 437
  std::string streamError;
};

// Ends the job: the PDF named documentName (code page 437; it becomes UTF-8
// on its way to the file system, and a name taken by the time the document
// is published gets "-2", "-3", ... before its extension, so no earlier
// document, not even one another program makes meanwhile, is replaced) in the
// current directory, and the stream. A written document's full path goes to
// standard output as one line.
PrinterResult PrinterFinish(std::string_view documentName);

// The PDF of the job as it stands, in memory (tests and benchmarks).
bool PrinterDocument(std::string& pdf, std::string& error);

// The local date with the program's time of day (ClockRead, which a
// headless script's `clock` sets), for stamping documents.
struct CalendarTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};
CalendarTime CalendarRead();
