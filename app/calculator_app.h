// The application object of the calculator.
#pragma once

#include "framework/cwinapp.h"

class CCalculatorApp : public CWinApp {
 public:
  int InitInstance() override;
};
