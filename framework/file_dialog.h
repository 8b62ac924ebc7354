// The standard dialog that asks where to save a file. Tests answer it
// through a responder so that no person is needed and no window blocks.
#pragma once

#include <functional>
#include <optional>
#include <string>

class QWidget;

struct SaveFileRequest {
  std::string caption;        // UTF-8
  std::string suggestedName;  // the file name offered, UTF-8
  std::string filter;         // e.g. "PNG 图片 (*.png)"
  std::string defaultSuffix;  // added when the name chosen has none, e.g. "png"
};

// Answers a request with the path chosen (UTF-8), nullopt for cancel.
using SaveFileResponder = std::function<std::optional<std::string>(const SaveFileRequest&)>;

// Installs a responder (empty: show the real dialog again).
void SetSaveFileResponder(SaveFileResponder responder);

// Asks modally over parent; nullopt when the user cancelled.
std::optional<std::string> AfxChooseSaveFile(QWidget* parent, const SaveFileRequest& request);
