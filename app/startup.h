// Start-up up to the title screen's click, and shutdown after the main loop.
//
// Fills the project selection's ProjectName ("NOBODY") and StartDirectory
// (archive/file_archive.h).
//
// main: options = ParsePlatformOptions(argc, argv); StartUp(argc, argv,
// options); the initial state (ReadStartDirectory first) and the process
// screen; the project selection; the main loop; Shutdown().
#pragma once

#include "archive/file_archive.h"
#include "ui/services.h"

// In this order: PlatformStart(options); the texts chosen by the first
// parameter; ProjectName "NOBODY" and the colour file name; GraphicsStartup;
// the title screen, then a release and a left click. Returns with the title
// on the screen and the mouse hidden. A graphics failure ends the program
// here with exit code 1.
void StartUp(int argc, char** argv, const PlatformOptions& options);

// The first step of the initial state, after the title screen: until then
// StartDirectory, in the state file too, is empty.
void ReadStartDirectory();

// The farewell screen and a left click, graphics closed, the start directory
// current again, exit code 0.
[[noreturn]] void Shutdown();

// State file: StartDirectory, CurrentDirectory, ProjectName, bound in that
// order between StepPassCounter and ProjectFileName.
void BindStartupValues();
