# Generates the font sources from Debian's font data (filled in with the fonts).
set(KORVIDAZ_FONT_SOURCES "")
