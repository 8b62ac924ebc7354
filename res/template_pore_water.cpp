// Template 170, the pore-type and soil-water-type window.
#include "res/template_builders.h"
#include "res/templates.h"

namespace res {

const DialogTemplate& PoreWaterTemplate() {
  static const DialogTemplate t{170, "孔隙类型和土壤水分类型", 435, 289, "System", 10,
                                DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, {}};
  return t;
}

}  // namespace res
