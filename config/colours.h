// Colour configuration: the colour table, the colour file and the graphics
// start-up.
//
// Owned here: ColourTable (ui/colour_slots.h), ColourFileName, and GraphMode, MaxX and MaxY
// (the screen's mode and size as the graphics start-up found them, kept for the state file).
//
// The colour file "korvidaz.cfg" holds 40 whole numbers on 11 lines (5 3 3 4
// 4 4 3 2 8 1 3 values). A value is an optional sign and decimal digits, or
// "$" and hexadecimal digits; the table keeps its low 8 bits. Each line's
// values are read, then the rest of that line is skipped (comments), so a
// line with too few values borrows from the next. CR, CR LF and LF end a line.
// Only a regular file is read (a directory, FIFO or device counts as no
// file), and only its first 64 KiB. End of file or Ctrl-Z before the 40th
// value, or a token that is not a number, writes one line naming the file
// and how many values were read (or the line), and the defaults go into
// every slot not yet read: a short file never gives a black screen. A file
// that is there but cannot be read says so with the system's reason and
// gives the defaults. All messages go to standard output: graphics are not
// running yet.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/colour_slots.h"
#include "ui/services.h"

// No directory part: the file is looked for in the start directory. Set by
// the start-up before GraphicsStartup.
extern Text<12> ColourFileName;

// Read-only mirrors for the state file, filled by StartGraphics.
extern std::int16_t GraphMode;
extern std::int16_t MaxX;
extern std::int16_t MaxY;

// The whole sequence, once, before anything is drawn: LoadColourFile,
// ReportMouse, StartGraphics, the mouse range (1..GetMaxX-5, 1..GetMaxY-5),
// then colour 15 on background 0 and a cleared screen. The mouse cursor is
// still hidden on return.
void GraphicsStartup();

// OpenColourFile, then ReadColourFile, or SetDefaultColours when it would not
// open.
void LoadColourFile();
// True when ColourFileName, a regular file, was read (its first 64 KiB).
bool OpenColourFile();
// Reads the 40 values from what OpenColourFile read.
void ReadColourFile();
// The reading itself, on the file's bytes (also for the fuzzer).
void ReadColourValues(std::string_view text);
// Writes the two missing-file lines, then puts the 40 defaults in the table.
void SetDefaultColours();
// "Microsoft Mouse INSTALLERAD !" or "... EJ installerad !", no line end: an
// error line written after it continues the same screen line.
void ReportMouse();
// Opens the screen and fills GraphMode, MaxX, MaxY. The driver and the fonts
// are linked into the program, so only opening the screen can fail: then
// ReportGraphError("Graphics init error", reason).
void StartGraphics();
// Writes item, ": " and reason with a line end, and ends the program with
// exit code 1.
[[noreturn]] void ReportGraphError(std::string_view item, std::string_view reason);

// The default of colour slot N (1..40).
std::uint8_t DefaultColour(int slot);

// State file: GraphMode, MaxX, MaxY (read only).
void BindScreenValues();
// State file: ColourTable, 40 whole numbers, slot 1 first.
void BindColourTableValue();
