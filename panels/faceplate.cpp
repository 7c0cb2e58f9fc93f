#include "panels/faceplate.h"

ControllerFaceplate Faceplate;
bool ControllerPanelOpen = false;

void InitFaceplate(ControllerFaceplate& faceplate, int x, int y, std::string_view title) {
  faceplate.title = title;
  faceplate.ControllerBias = 40.0;
  faceplate.Setpoint = 55.0;
  faceplate.ManualOutput = 0.0;
  faceplate.PreviousError = 0.0;
  faceplate.XpValue = 100.0;
  faceplate.ResetTime = 200.0;
  faceplate.RateTime = 0.0;
  faceplate.IntegralSum = 1.0;
  faceplate.AutoMode = false;
  faceplate.x = static_cast<std::int16_t>(x);
  faceplate.y = static_cast<std::int16_t>(y);
}

void BindFaceplateValues() { BindFlag("ControllerPanelOpen", &ControllerPanelOpen); }
