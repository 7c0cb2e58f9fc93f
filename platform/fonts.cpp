// Font lookup and stroke drawing over the generated tables.
#include "platform/fonts.h"

#include "platform/fontgen/font_data.h"

const std::uint8_t* BitmapGlyph(std::uint8_t ch) { return kBitmapFont[ch]; }

// Placeholders until the stroked faces are generated: nothing drawn, no width.
int StrokeTextWidth(int, int, std::string_view) { return 0; }
int StrokeTextHeight(int, int) { return 0; }
void StrokeText(int, int, int, int, std::string_view, StrokeLineFn, void*) {}
