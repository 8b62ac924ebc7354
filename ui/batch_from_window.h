// A batch of samples started from the main window's window menu: the
// samples file and the results file are asked for with the standard file
// dialogs, the batch runs under a progress dialog that can cancel it, and a
// box tells how it ended.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "calc/texture.h"

class QWidget;

// The text of the window-menu entry.
inline constexpr char kBatchMenuText[] = "批量计算(&B)...";

// The two file dialogs; tests answer them instead of a person. nullopt is a
// dialog cancelled.
struct BatchFileDialogs {
  std::function<std::optional<std::string>(QWidget* parent)> samplesFile;
  std::function<std::optional<std::string>(QWidget* parent, const std::string& suggested)> resultsFile;
};

// The results file a name typed in the save dialog stands for: as typed
// when it ends in the extension of a form the batch writes (.xls, .xlsx,
// .csv), else with the extension of the form chosen in the dialog's
// filter, since the form goes by the extension.
std::string ResultsFileOfForm(const std::string& file, const std::string& filter);

// Installs answering dialogs; an empty struct brings back the standard ones.
void SetBatchFileDialogs(BatchFileDialogs dialogs);

// 卡庆斯基制 classes every sample by the soil type given.
void RunBatchFromWindow(QWidget* parent, calc::KachinskySoilType soilType);
