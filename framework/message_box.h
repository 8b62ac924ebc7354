// Message boxes with an OK button. Tests answer them through a responder so
// that no person is needed; the program shows real modal boxes.
#pragma once

#include <functional>
#include <string>

#include "framework/afx.h"

struct MessageBoxRequest {
  std::string text;  // UTF-8
  unsigned type;     // MB_OK with an MB_ICON* flag
};

using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;

// Installs a responder (empty: show real boxes again).
void SetMessageBoxResponder(MessageBoxResponder responder);

// Shows the box modally over the active window; returns IDOK.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK);

// How many boxes have been shown since the program started.
unsigned MessageBoxCount();
