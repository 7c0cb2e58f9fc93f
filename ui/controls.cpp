/*
 * Draws buttons, number readouts, lamps, tank gauges, popup panels and the menu bar from plain
 * records, and tests mouse positions against them. An Init or Place function fills a record, a
 * Draw function paints it whole, and Show functions then repaint just the part that changes. The
 * functions share the graphics state: drawing colour, fill style and text justification carry over
 * from one call to the next, so several functions put back left/bottom justification and slot 1
 * before returning. Panels add a save-under, taken before the first pixel is drawn and restored on
 * closing.
 */
#include "ui/controls.h"

#include <cmath>

#include "ui/format.h"

namespace {

// Half away from zero, saturated to 16 bits so that a level out of range
// draws clipped instead of overflowing.
int RoundToInt16(double value) {
  // Only NaN differs from itself. It would slip past both limit tests below, and converting it to
  // int is undefined, so it counts as 0.
  if (!(value == value)) return 0;
  const double rounded = std::round(value);
  // The limits apply after rounding: 32767.4 becomes 32767 and passes, while 32767.5 becomes 32768
  // and is cut back to 32767.
  if (rounded > 32767.0) return 32767;
  if (rounded < -32768.0) return -32768;
  return static_cast<int>(rounded);
}

}  // namespace

// Coordinates arrive as int so that callers can pass sums, but they are stored in 16 bits and must
// fit -32768..32767.
void InitButton(Button& b, std::string_view caption, int x, int y, int width, int height) {
  b.caption = caption;
  b.x = static_cast<std::int16_t>(x);
  b.y = static_cast<std::int16_t>(y);
  b.width = static_cast<std::int16_t>(width);
  b.height = static_cast<std::int16_t>(height);
}

void DrawButton(const Button& b) {
  InterruptsOff();
  const int cx = b.x + b.width / 2;
  const int cy = b.y + b.height / 2;
  SetColor(Slot(10));
  SetTextJustify(kCenterText, kCenterText);
  SetFillStyle(1, Slot(9));
  Bar3D(b.x, b.y, b.x + b.width, b.y + b.height, 2, true);
  SetColor(Slot(10));
  OutTextXY(cx, cy, b.caption);
  // Readouts and lamps place their text by its left end and baseline without setting the
  // justification, so centring must not outlast the caption.
  SetTextJustify(kLeftText, kBottomText);
  SetColor(Slot(1));
  InterruptsOn();
}

void ShowButtonName(const Button& b, std::string_view name) {
  PlatformShowButton(name, b.x, b.y, b.width, b.height);
}

void HideButtonName(std::string_view name) { PlatformHideButton(name); }

bool ButtonHit(const Button& b) {
  // Both sides promoted to int: the mouse's 0..65535 against the button's
  // -32768..32767, with no wrap-around.
  const int mx = Mouse.x;
  const int my = Mouse.y;
  return b.x < mx && mx < b.x + b.width && b.y < my && my < b.y + b.height;
}

void InitReadout(NumericReadout& r, int x, int y, std::string_view label, std::string_view unit) {
  r.x = static_cast<std::int16_t>(x);
  r.y = static_cast<std::int16_t>(y);
  r.label = label;
  r.unit = unit;
}

void DrawReadoutFrame(const NumericReadout& r, std::int16_t width, std::int16_t decimals) {
  // The 0 is formatted with the caller's width and decimals, so the frame is measured with the
  // room that later numbers of that format need.
  const Text<10> number = FormatFixed(0.0, width, decimals).View();
  Text<15> t = r.label.View();
  t.Append(":");
  t.Append(number);
  t.Append(" ");
  t.Append(r.unit);
  const int w = TextWidth(t);
  SetFillStyle(1, Slot(38));
  InterruptsOff();
  Bar(r.x, r.y, r.x + w, r.y - 10);
  SetColor(Slot(40));
  Rectangle(r.x - 1, r.y - 11, r.x + w + 1, r.y + 1);
  SetColor(Slot(39));
  OutTextXY(r.x, r.y, t);
  InterruptsOn();
}

namespace {

// Shared by the value and the blank. The number's place is worked out afresh from the label on
// each call, so the record stores no position for it and the label must be the one the frame was
// drawn with.
void WriteReadoutNumber(const NumericReadout& r, double value, std::int16_t width,
                        std::int16_t decimals, bool shown) {
  // With a label 24 pixels wide at x 100, the number starts at 132.
  const int px = r.x + TextWidth(r.label) + 8;  // the 8 pixels are the colon
  const Text<15> s = FormatFixed(value, width, decimals).View();
  // The bar is inclusive: it ends on the 8th pixel past the number, short of
  // the unit after a number of the frame's width.
  const int w = TextWidth(s) + 7;
  SetFillStyle(1, Slot(38));
  InterruptsOff();
  // Erasing comes first, or the strokes of the previous number would remain between those of the
  // new one.
  Bar(px, r.y, px + w, r.y - 10);
  if (shown) OutTextXY(px, r.y, s);
  InterruptsOn();
}

}  // namespace

void ShowReadoutValue(const NumericReadout& r, double value, std::int16_t width,
                      std::int16_t decimals) {
  WriteReadoutNumber(r, value, width, decimals, true);
}

// The 0.0 is never drawn; it only gives the erased bar its width.
void ShowReadoutBlank(const NumericReadout& r, std::int16_t width, std::int16_t decimals) {
  WriteReadoutNumber(r, 0.0, width, decimals, false);
}

void InitLamp(Lamp& l, int x, int y, int onColour, std::string_view caption) {
  l.x = static_cast<std::int16_t>(x);
  l.y = static_cast<std::int16_t>(y);
  l.onColour = static_cast<std::int16_t>(onColour);
  l.caption = caption;
}

void DrawLamp(const Lamp& l) {
  InterruptsOff();
  SetColor(Slot(1));
  SetFillStyle(1, Slot(2));
  FillEllipse(l.x, l.y, 6, 6);
  // The caption starts 6 pixels clear of the disc, whose radius is 6, and its baseline lies 4 rows
  // below the centre.
  OutTextXY(l.x + 12, l.y + 4, l.caption);
  InterruptsOn();
}

// onColour already holds a colour and is not looked up through Slot. The rim takes the drawing
// colour current at the call, since only the fill is set here.
void LampOn(const Lamp& l) {
  SetFillStyle(1, l.onColour);
  InterruptsOff();
  FillEllipse(l.x, l.y, 6, 6);
  InterruptsOn();
}

void LampOff(const Lamp& l) {
  SetFillStyle(1, Slot(2));
  InterruptsOff();
  FillEllipse(l.x, l.y, 6, 6);
  InterruptsOn();
}

void ShowLamp(const Lamp& l, bool lit) {
  if (lit) {
    LampOn(l);
  } else {
    LampOff(l);
  }
}

// The body is painted over the shadow, leaving only the strips to the right and below. With x1
// 100, x2 200 and an inset of 10, the shadow fills 110..205 and columns 201..205 stay visible.
void DrawShadowedBox(int x1, int y1, int x2, int y2, int shadowInset, int bodySlot) {
  SetFillStyle(1, Slot(3));
  Bar(x1 + shadowInset, y1 + shadowInset, x2 + kShadowWidth, y2 + kShadowWidth);
  SetFillStyle(1, Slot(bodySlot));
  Bar(x1, y1, x2, y2);
}

void OpenShadowedBox(SaveUnder& save, int x1, int y1, int x2, int y2, int shadowInset,
                     int bodySlot) {
  // The block must be taken before drawing, or it would hold the box itself, and it must include
  // the shadow, or closing would leave the strips behind.
  TakeSaveUnder(save, x1, y1, x2 + kShadowWidth, y2 + kShadowWidth);
  DrawShadowedBox(x1, y1, x2, y2, shadowInset, bodySlot);
}

// Leaves open and save alone; BeginOpenPanel takes its save-under at the position set here.
void PlacePanel(Panel& panel, int x, int y, int width, int height) {
  panel.x = static_cast<std::int16_t>(x);
  panel.y = static_cast<std::int16_t>(y);
  panel.width = static_cast<std::int16_t>(width);
  panel.height = static_cast<std::int16_t>(height);
}

// A second save-under of an open panel would store the panel's own picture, hence the early
// return. The pointer is hidden first so that its image does not end up in the saved block. After
// true the caller must finish with EndOpenPanel; after false it must not call it.
bool BeginOpenPanel(Panel& panel) {
  if (panel.open) return false;
  HideMouse();
  InterruptsOff();
  TakeSaveUnder(panel.save, panel.x, panel.y, panel.x + panel.width + kShadowWidth,
                panel.y + panel.height + kShadowWidth);
  panel.open = true;
  return true;
}

void EndOpenPanel() {
  InterruptsOn();
  ShowMouse();
}

bool ClosePanel(Panel& panel) {
  if (!panel.open) return false;
  HideMouse();
  InterruptsOff();
  RestoreSaveUnder(panel.save);
  panel.open = false;
  InterruptsOn();
  ShowMouse();
  return true;
}

// Two ranges meet when each starts no later than the other ends, so x1 <= x2 and y1 <= y2 are
// required. Shared edges count: a panel at x 100 with width 50 reaches 155, so an area starting at
// 155 meets it and one at 156 does not.
bool AreaMeetsPanel(int x1, int y1, int x2, int y2, const Panel& p) {
  return x1 <= p.x + p.width + kShadowWidth && p.x <= x2 && y1 <= p.y + p.height + kShadowWidth &&
         p.y <= y2;
}

bool PanelsOverlap(const Panel& a, const Panel& b) {
  // AreaMeetsPanel adds the shadow of b only, so that of a is added here.
  return AreaMeetsPanel(a.x, a.y, a.x + a.width + kShadowWidth, a.y + a.height + kShadowWidth, b);
}

void DrawPanelFace(const Panel& panel, int bodySlot, int frameSlot, std::string_view title) {
  const int x = panel.x, y = panel.y, width = panel.width, height = panel.height;
  DrawShadowedBox(x, y, x + width, y + height, 10, bodySlot);
  SetColor(Slot(frameSlot));
  Rectangle(x, y, x + width, y + height);
  Rectangle(x + 2, y + 2, x + width - 2, y + height - 2);
  SetTextJustify(kCenterText, kCenterText);
  SetColor(Slot(5));
  OutTextXY(x + width / 2 + 1, y + 10, title);
  SetColor(Slot(4));
  OutTextXY(x + width / 2, y + 9, title);
  SetTextJustify(kLeftText, kBottomText);
  SetColor(Slot(1));
}

void InitTankGauge(TankGauge& g, std::int16_t x, std::int16_t y, std::int16_t width,
                   std::int16_t height, std::int16_t liquidColour, std::int16_t emptyColour) {
  g.x = x;
  g.y = y;
  g.width = width;
  g.height = height;
  g.liquidColour = liquidColour;
  g.emptyColour = emptyColour;
}

// The rims are ellipses centred on the top and bottom rows, so the drawing reaches 10 rows beyond
// the body at each end: y 100 and height 80 give rows 90..190, before the shadow.
void DrawTankGauge(const TankGauge& g) {
  const int xL = g.x, xR = g.x + g.width;
  const int yT = g.y, yB = g.y + g.height;
  const int rx = g.width / 2;
  const int cx = g.x + rx;
  constexpr int ry = 10;
  InterruptsOff();
  // Shadow, 2 pixels right and down.
  SetColor(Slot(3));
  SetFillStyle(1, Slot(3));
  FillEllipse(cx + 2, yT + 2, rx, ry);
  FillEllipse(cx + 2, yB + 2, rx, ry);
  Bar(xL + 2, yB + 2, xR + 2, yT + 2);
  // The rims, outlined in the shadow colour.
  SetFillStyle(1, g.emptyColour);
  FillEllipse(cx, yT, rx, ry);
  SetFillStyle(1, g.liquidColour);
  FillEllipse(cx, yB, rx, ry);
  SetColor(Slot(1));
  Line(xL, yT, xL, yB);
  Line(xR, yT, xR, yB);
  Ellipse(cx, yT, 0, 180, rx, ry);
  Ellipse(cx, yB, 180, 360, rx, ry);
  // Filling the inside last covers the lower half of the top rim and the upper half of the bottom
  // one, which leaves the outer arcs as the cylinder's ends.
  ShowTankLevel(g, 0.0);
  SetColor(Slot(1));
  InterruptsOn();
}

void ShowTankLevel(const TankGauge& g, double level) {
  const int x1 = g.x + 1, x2 = g.x + g.width - 1;
  const int yT = g.y, yB = g.y + g.height;
  // Rows count downwards, so the level is subtracted: with y 100, height 80 and level 12.5, the
  // column is 13 high and yL is 167. At level 0 the liquid still takes the bottom row.
  const int yL = yB - RoundToInt16(level);
  InterruptsOff();
  // Both bars take row yL; the liquid comes second and keeps it.
  SetFillStyle(1, g.emptyColour);
  Bar(x1, yL, x2, yT);
  SetFillStyle(1, g.liquidColour);
  Bar(x1, yL, x2, yB);
  InterruptsOn();
  SetColor(Slot(1));
}

void InitMenuBar(std::string_view caption1, std::string_view caption2, std::string_view caption3,
                 std::string_view caption4, std::string_view caption5, std::string_view caption6,
                 std::string_view caption7, std::string_view caption8, MenuBar& bar) {
  const std::string_view captions[kMenuEntries] = {caption1, caption2, caption3, caption4,
                                                   caption5, caption6, caption7, caption8};
  for (int i = 0; i < kMenuEntries; ++i) bar.captions[i] = captions[i];
}

void DrawMenuBar(const MenuBar& bar) {
  SetFillStyle(1, Slot(6));
  Bar(1, 11, 639, 26);
  SetColor(Slot(7));
  Rectangle(0, 10, 640, 26);  // the right edge lies off the screen and is clipped
  SetColor(Slot(8));
  SetTextJustify(kCenterText, kTopText);
  // Eight captions share 640 pixels, so their centres run from 40 to 600.
  for (int i = 0; i < kMenuEntries; ++i) OutTextXY(40 + 80 * i, 15, bar.captions[i]);
  SetTextJustify(kLeftText, kBottomText);
  SetColor(Slot(1));
}

// ButtonHit excludes the borders, so zone 1 answers to columns 5..78 and zone 2 to 84..157, both
// in rows 12..25. The zones must stay disjoint, because MenuHitTest does not stop at the first
// hit.
const Button MenuHitZones[kMenuEntries] = {
    {"", 4, 11, 75, 15},   {"", 83, 11, 75, 15},  {"", 162, 11, 75, 15}, {"", 241, 11, 75, 15},
    {"", 320, 11, 75, 15}, {"", 399, 11, 75, 15}, {"", 478, 11, 75, 15}, {"", 555, 11, 75, 15},
};

std::int16_t MenuSelection = 0;

void MenuHitTest(std::int16_t& selection) {
  // ButtonHit reads the position of the last poll, so the poll has to come first.
  PollMouse();
  for (int k = 1; k <= kMenuEntries; ++k) {
    if (Mouse.buttons == kLeft && ButtonHit(MenuHitZones[k - 1])) {
      selection = static_cast<std::int16_t>(k);
    }
  }
}
