// The pore-type and soil-water-type window, template 170: three chains of
// calculator rows working on the window's own fields, prefilled from
// SharedComposition when it opens.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "calc/chain.h"
#include "framework/cdialog.h"

// The window's result field of each row, and the text of the results it
// shows, in the order of the rows.
struct PoreWaterResultField {
  std::string calc::PoreWaterTexts::*text;
  int fieldId;
};
extern const std::array<PoreWaterResultField, 9> kPoreWaterResultFields;

class CPoreWaterDlg : public CDialog {
 public:
  explicit CPoreWaterDlg(QWidget* parent = nullptr);

  // The 计算 button of a row: computes the row from its two operand fields
  // and writes the result, also into the next row's first operand.
  void CalculateRow(int buttonId);
  // The 清空 button of a row: empties the row's fields.
  void ClearRow(int buttonId);

  // The nine result fields as they stand, when every one is filled.
  std::optional<calc::PoreWaterTexts> Results() const;

 protected:
  int OnInitDialog() override;
  const std::vector<MessageEntry>& GetMessageMap() const override;
};
