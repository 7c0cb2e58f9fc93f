// The help box and the about box, which ABOUT and HELP on the title bar open
// on either screen: modal boxes over the middle of the screen, closed by a
// left click; what they covered is put back.
#pragma once

void HelpBox();
void AboutBox();
// The about box's two tones.
void Beep();
