// The pore-type and soil-water-type window, template 170: three chains of
// calculator rows working on the window's own fields, prefilled from
// SharedComposition when it opens.
#pragma once

#include <optional>

#include "calc/chain.h"
#include "framework/cdialog.h"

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
