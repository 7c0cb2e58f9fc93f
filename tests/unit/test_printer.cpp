// The printer's raw stream and document names, in process: a stream that
// cannot take the whole job takes none of it, a pipe without a reader is an
// error and not a wait, and no earlier document is replaced.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/print/printer.h"
#include "tests/support/harness.h"
#include "ui/services.h"

namespace {

namespace fs = std::filesystem;

// Runs a job in dir (the current directory while it runs) with the stream
// going to streamPath.
PrinterResult PrintJob(const std::string& dir, const std::string& streamPath,
                       const std::string& text, const std::string& name) {
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  PrinterStart(streamPath);
  PrinterBegin();
  PrinterText(text);
  const PrinterResult r = PrinterFinish(name);
  PrinterReset();
  fs::current_path(here);
  return r;
}

TEST(PrinterStream, AppendsTheTextAsSentAndNamesAreNeverReused) {
  const std::string dir = MakeTempDir("append");
  std::ofstream(dir + "/lpt.txt", std::ios::binary) << "earlier\r\n";
  const std::string job = "line 1\r\n\f\r\n";
  const PrinterResult first = PrintJob(dir, dir + "/lpt.txt", job, "R.pdf");
  const PrinterResult second = PrintJob(dir, dir + "/lpt.txt", job, "R.pdf");
  EXPECT_TRUE(first.documentWritten && first.streamWritten && second.streamWritten);
  EXPECT_EQ(first.documentName, "R.pdf");
  EXPECT_EQ(second.documentName, "R-2.pdf");
  EXPECT_TRUE(fs::exists(dir + "/R.pdf"));
  EXPECT_TRUE(fs::exists(dir + "/R-2.pdf"));
  EXPECT_EQ(ReadFile(dir + "/lpt.txt"), "earlier\r\n" + job + job);
}

TEST(PrinterStream, APipeWithoutReaderIsAnError) {
  const std::string dir = MakeTempDir("fifo");
  const std::string fifo = dir + "/lpt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const PrinterResult r = PrintJob(dir, fifo, "x\r\n", "R.pdf");
  EXPECT_TRUE(r.streamUsed);
  EXPECT_FALSE(r.streamWritten);
  EXPECT_FALSE(r.streamError.empty());
  EXPECT_TRUE(r.documentWritten);  // the document does not depend on the stream
}

// A file-size limit lets the document through but stops the append half-way:
// the stream is cut back to what it held. Run in a child so the limit stays
// there.
TEST(PrinterStream, AnAppendThatFailsHalfWayIsTakenBack) {
  const std::string dir = MakeTempDir("limit");
  const std::string stream = dir + "/lpt.txt";
  constexpr std::size_t kHeld = 1 << 20;
  std::ofstream(stream, std::ios::binary) << std::string(kHeld, 'a');
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit limit{kHeld + 100, kHeld + 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    const PrinterResult r = PrintJob(dir, stream, std::string(500, 'x') + "\r\n", "R.pdf");
    _exit(r.documentWritten && !r.streamWritten && r.streamError == "File too large" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(fs::file_size(stream), kHeld);
}

TEST(PrinterStream, RelativePathsBelongToTheStartDirectory) {
  const std::string dir = MakeTempDir("relative");
  fs::create_directory(dir + "/project");
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  PlatformOptions options;
  options.printerPath = "lpt.txt";
  PlatformStart(options);
  fs::current_path(dir + "/project");
  PrinterBegin();
  PrinterText("x\r\n");
  const PrinterResult r = PrinterFinish("R.pdf");
  fs::current_path(here);
  PlatformReset();
  EXPECT_TRUE(r.streamWritten);
  EXPECT_EQ(ReadFile(dir + "/lpt.txt"), "x\r\n");
  EXPECT_TRUE(fs::exists(dir + "/project/R.pdf"));
}

}  // namespace
