// icongen: draws the program's icon, a tank with its level, with the
// program's own drawing code and palette at build time.
//
//   icongen <output-dir> <size>...
//
// Writes <output-dir>/<size>/korvidaz.png for each size, as an RGBA PNG of
// size x size pixels whose unpainted pixels are transparent. Each file is
// written under a temporary name and renamed only when complete; any failure
// ends the run with a message and exit code 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files/write_file.h"
#include "platform/print/screen_png.h"
#include "platform/screen/graphics.h"

namespace {

// Colour value 0 is never painted in the icon: it marks what stays transparent.
constexpr int kTransparent = 0;
// The program's default colours for these roles.
constexpr int kFrame = 1;
constexpr int kShadow = 5;
constexpr int kLiquid = 9;
constexpr int kEmpty = 7;
constexpr int kSurface = 11;
constexpr int kSetpoint = 14;
constexpr int kValve = 4;

// The icon is designed on a 256-unit square and scaled to each size.
constexpr double kDesign = 256.0;
double scale = 1.0;

int At(double units) { return static_cast<int>(std::lround(units * scale)); }

// A filled box between two design points, both edges included, at least one
// pixel thick.
void Box(double x1, double y1, double x2, double y2, int colour) {
  SetFillStyle(1, colour);
  Bar(At(x1), At(y1), std::max(At(x1), At(x2) - 1), std::max(At(y1), At(y2) - 1));
}

// A filled ellipse around a design point, outline and inside in one colour.
void Disc(double x, double y, double rx, double ry, int colour) {
  SetColor(colour);
  SetFillStyle(1, colour);
  FillEllipse(At(x), At(y), At(rx), At(ry));
}

// The schematic's tank: a standing cylinder, an ellipse at either end.
void Cylinder(double x, double top, double bottom, double rx, double ry, int colour) {
  Disc(x, top, rx, ry, colour);
  Disc(x, bottom, rx, ry, colour);
  Box(x - rx, top, x + rx + 1 / scale, bottom, colour);
}

// A triangle pointing right with its tip at (x, y).
void PointerRight(double x, double y, double length, int colour) {
  SetColor(colour);
  const int tip = At(x), rows = std::max(1, At(length));
  for (int r = 0; r <= rows; ++r) {
    Line(tip - rows + r, At(y) - (rows - r), tip - rows + r, At(y) + (rows - r));
  }
}

// The schematic's valve: two triangles meeting at (x, y) across a pipe.
void Valve(double x, double y, double size, int colour) {
  SetColor(colour);
  const int half = std::max(1, At(size));
  for (int d = 0; d <= half; ++d) {
    Line(At(x) - d, At(y) - d, At(x) - d, At(y) + d);
    Line(At(x) + d, At(y) - d, At(x) + d, At(y) + d);
  }
}

void DrawIcon() {
  SetBkColor(kTransparent);
  ClearDevice();
  const double frame = std::max(8.0, 1.0 / scale);
  const double x = 140, rx = 76, ry = 20, top = 64, bottom = 220, level = 132;
  // Inlet pipe with its control valve, over the top and down into the tank;
  // the outlet pipe at the foot.
  Box(4, 22, 124, 22 + frame * 2, kFrame);
  Box(108, 22, 124, top, kFrame);
  Valve(52, 22 + frame, 20, kValve);
  Box(x + rx - 8, bottom - 8, 252, bottom - 8 + frame * 2, kFrame);
  // Drop shadow, frame, then the inside: empty above the level, liquid below
  // it with its surface seen from above.
  Cylinder(x + 12, top + 12, bottom + 12, rx, ry, kShadow);
  Cylinder(x, top, bottom, rx, ry, kFrame);
  Cylinder(x, level, bottom, rx - frame, ry - frame, kLiquid);
  Box(x - rx + frame, top, x + rx - frame + 1 / scale, level, kEmpty);
  Disc(x, top, rx - frame, ry - frame, kEmpty);
  Disc(x, level, rx - frame, ry - frame, kSurface);
  // The setpoint marker at the level.
  PointerRight(x - rx - 4, level, 28, kSetpoint);
}

bool WriteIcon(const std::string& directory, int size) {
  scale = size / kDesign;
  DrawIcon();
  const std::string folder = directory + "/" + std::to_string(size);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  std::string png, error = made ? made.message() : "";
  if (made || !ScreenCornerPng(size, size, kTransparent, png, error) ||
      !WriteBytesToFile(folder + "/korvidaz.png", png, error)) {
    std::fprintf(stderr, "icongen: cannot write the %d-pixel icon in %s: %s\n", size,
                 directory.c_str(), error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icongen <output-dir> <size>...\n");
    return 1;
  }
  InitScreen(480);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 256) {
      std::fprintf(stderr, "icongen: a size is 16 to 256 pixels, not \"%s\"\n", argv[i]);
      return 1;
    }
    if (!WriteIcon(argv[1], size)) return 1;
  }
  return 0;
}
