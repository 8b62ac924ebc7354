// The numbers of the 理论曲线 window: its template and its controls. The
// numbers are part of the window's design: never renumber one.
#pragma once

inline constexpr int IDD_THEORY_CURVES = 180;

inline constexpr int IDC_SHOW_POROSITY_CURVES = 1120;  // 理论孔隙度曲线
inline constexpr int IDC_SHOW_KMAX_CURVE = 1121;       // A–Kmax 曲线
inline constexpr int IDC_SHOW_GRADING_CURVE = 1122;    // 颗粒级配曲线
inline constexpr int IDC_SAMPLE_NAME_LABEL = 1123;     // 样品名称
inline constexpr int IDC_SAMPLE_NAME = 1124;
inline constexpr int IDC_CURVE_VIEW = 1125;            // the frame the charts fill
inline constexpr int IDC_SAVE_PICTURE = 1126;          // 保存图片
inline constexpr int IDC_EXPORT_REPORT = 1127;         // 导出报告
