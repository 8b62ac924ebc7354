// The numbers of the program's resources: window templates, texts, the
// icon, the pictures, the window-menu command and every control a window
// addresses. The framework's own ids (IDOK, IDCANCEL, IDC_STATIC) live in
// framework/afx.h. The numbers are part of the windows' design: never
// renumber one.
#pragma once

// Window templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_MAIN_CALC = 102;
inline constexpr int IDD_FORMULA_NOTES = 169;
inline constexpr int IDD_PORE_WATER = 170;
inline constexpr int IDD_REFERENCE_CHART = 178;
inline constexpr int IDD_THEORY_CURVES = 180;
inline constexpr int IDD_SAMPLE_DETAILS = 190;
inline constexpr int IDD_UNCERTAINTY = 200;

// Texts.
inline constexpr int IDS_ABOUTBOX = 101;  // the window-menu item of the About box

// The program's one icon.
inline constexpr int IDI_PROGRAM = 128;

// The window-menu commands: the About box, and a batch of samples; the
// menu bar has them too, with the user guide.
inline constexpr unsigned IDM_ABOUTBOX = 0x10;
inline constexpr unsigned IDM_BATCH = 0x20;
inline constexpr unsigned IDM_USER_GUIDE = 0x30;
inline constexpr unsigned IDM_SAMPLE_DETAILS = 0x40;
inline constexpr unsigned IDM_UNCERTAINTY = 0x50;

// Pictures of the main window: units and formulas beside its fields.
inline constexpr int IDB_UNIT_DENSITY = 130;       // g·cm⁻³
inline constexpr int IDB_SYMBOL_LAMBDA_I = 131;    // λi
inline constexpr int IDB_SUM_FORMULA = 132;        // Σ di² λi %
inline constexpr int IDB_UNIT_AREA = 133;          // cm²
inline constexpr int IDB_SYMBOL_U = 134;           // u
inline constexpr int IDB_UNIT_PERMEABILITY = 135;  // mm·min⁻¹
inline constexpr int IDB_PI = 136;                 // π=3.1416

// Pictures of the pore-type and soil-water-type window: each row's formula
// and the symbol of its quantity.
inline constexpr int IDB_AIR_SHARE_FORMULA = 150;
inline constexpr int IDB_AIR_PERCENT_FORMULA = 151;
inline constexpr int IDB_GRAVITY_WATER_FORMULA = 152;
inline constexpr int IDB_AIR_SHARE_SYMBOL = 153;
inline constexpr int IDB_AIR_PERCENT_SYMBOL = 154;
inline constexpr int IDB_CAPILLARY_SHARE_FORMULA = 155;
inline constexpr int IDB_CAPILLARY_PERCENT_FORMULA = 156;
inline constexpr int IDB_CAPILLARY_PERCENT_SYMBOL = 157;
inline constexpr int IDB_CAPILLARY_SHARE_SYMBOL = 158;
inline constexpr int IDB_CAPILLARY_WATER_FORMULA = 159;
inline constexpr int IDB_INEFFECTIVE_SHARE_FORMULA = 160;
inline constexpr int IDB_INEFFECTIVE_SHARE_SYMBOL = 161;
inline constexpr int IDB_INEFFECTIVE_PERCENT_FORMULA = 162;
inline constexpr int IDB_INEFFECTIVE_PERCENT_SYMBOL = 163;
inline constexpr int IDB_INEFFECTIVE_WATER_FORMULA = 164;

// The pictures of the two scrolled picture windows.
inline constexpr int IDB_FORMULA_NOTES = 177;
inline constexpr int IDB_REFERENCE_CHART = 179;

// --- Main window, template 102 ---------------------------------------------

// Measured porosity K%.
inline constexpr int IDC_PARTICLE_DENSITY = 1001;  // 土粒密度
inline constexpr int IDC_CALC_POROSITY = 1004;     // 计算
inline constexpr int IDC_BULK_DENSITY = 1005;      // 土壤容重
inline constexpr int IDC_POROSITY = 1007;          // K%=
inline constexpr int IDC_CLEAR_POROSITY = 1016;    // 清空

// Coefficient A.
inline constexpr int IDC_EPSILON = 1006;             // 单粒百分含量ε%
inline constexpr int IDC_DELTA = 1008;               // 团粒百分含量δ%
inline constexpr int IDC_BETA = 1009;                // 55式团粒百分含量β%
inline constexpr int IDC_GAMMA = 1011;               // 45式单粒百分含量γ%
inline constexpr int IDC_CALC_COEFFICIENT_A = 1012;  // 计算
inline constexpr int IDC_COEFFICIENT_A = 1013;       // A=
inline constexpr int IDC_CLEAR_COEFFICIENT_A = 1017; // 清空

// Permeable share λij.
inline constexpr int IDC_KMAX = 1018;                   // 孔隙度最大值Kmax
inline constexpr int IDC_SHARE_POROSITY = 1020;         // 实测土壤孔隙度K%
inline constexpr int IDC_CALC_PERMEABLE_SHARE = 1021;   // 计算
inline constexpr int IDC_CLEAR_PERMEABLE_SHARE = 1022;  // 清空
inline constexpr int IDC_PERMEABLE_SHARE = 1024;        // λij%=

// Mechanical composition, one median, percentage and 清零 per class row,
// coarse to fine.
inline constexpr int IDC_MEDIAN_OVER_1_0 = 1010;
inline constexpr int IDC_PERCENT_OVER_1_0 = 1014;
inline constexpr int IDC_ZERO_OVER_1_0 = 1023;
inline constexpr int IDC_MEDIAN_1_0_TO_0_5 = 1015;
inline constexpr int IDC_PERCENT_1_0_TO_0_5 = 1019;
inline constexpr int IDC_ZERO_1_0_TO_0_5 = 1025;
inline constexpr int IDC_MEDIAN_0_5_TO_0_25 = 1026;
inline constexpr int IDC_PERCENT_0_5_TO_0_25 = 1027;
inline constexpr int IDC_ZERO_0_5_TO_0_25 = 1028;
inline constexpr int IDC_MEDIAN_0_25_TO_0_10 = 1029;
inline constexpr int IDC_PERCENT_0_25_TO_0_10 = 1030;
inline constexpr int IDC_ZERO_0_25_TO_0_10 = 1031;
inline constexpr int IDC_MEDIAN_0_10_TO_0_05 = 1032;
inline constexpr int IDC_PERCENT_0_10_TO_0_05 = 1033;
inline constexpr int IDC_ZERO_0_10_TO_0_05 = 1034;
inline constexpr int IDC_MEDIAN_0_05_TO_0_01 = 1035;
inline constexpr int IDC_PERCENT_0_05_TO_0_01 = 1036;
inline constexpr int IDC_ZERO_0_05_TO_0_01 = 1037;
inline constexpr int IDC_MEDIAN_0_01_TO_0_003 = 1038;
inline constexpr int IDC_PERCENT_0_01_TO_0_003 = 1039;
inline constexpr int IDC_ZERO_0_01_TO_0_003 = 1040;
inline constexpr int IDC_MEDIAN_0_003_TO_0_001 = 1041;
inline constexpr int IDC_PERCENT_0_003_TO_0_001 = 1042;
inline constexpr int IDC_ZERO_0_003_TO_0_001 = 1043;
inline constexpr int IDC_MEDIAN_UNDER_0_001 = 1044;
inline constexpr int IDC_PERCENT_UNDER_0_001 = 1045;
inline constexpr int IDC_ZERO_UNDER_0_001 = 1046;
inline constexpr int IDC_COMPOSITION_SUM = 1049;       // Σ di² λi % =
inline constexpr int IDC_CALC_COMPOSITION_SUM = 1051;  // 计算

// Permeability u.
inline constexpr int IDC_PERMEABILITY_POROSITY = 1052;  // K%=
inline constexpr int IDC_CALC_PERMEABILITY = 1053;      // 计算
inline constexpr int IDC_CLEAR_PERMEABILITY = 1054;     // 清空
inline constexpr int IDC_PERMEABILITY_A = 1055;         // A=
inline constexpr int IDC_PERMEABILITY = 1056;           // u=
inline constexpr int IDC_PERMEABILITY_SUM = 1057;       // Σ di² λi % =

// The bottom row of buttons.
inline constexpr int IDC_FORMULA_NOTES = 1047;    // 公式背景
inline constexpr int IDC_PORE_WATER = 1048;       // 重力水
inline constexpr int IDC_CLEAR_ALL = 1050;        // 数据清空
inline constexpr int IDC_THEORY_CURVES = 1058;    // 理论曲线
inline constexpr int IDC_REFERENCE_CHART = 1059;  // 参考图表

// --- Pore-type and soil-water-type window, template 170 --------------------
// Each group is a chain of three rows: the pore type's share (a sum of two
// class percentages), that share as a percentage of λij, and the water it
// holds (the saturated water capacity times that percentage).

// Air pores and gravity water.
inline constexpr int IDC_AIR_SHARE = 1060;
inline constexpr int IDC_AIR_PERCENT_SHARE = 1067;
inline constexpr int IDC_AIR_PERCENT_LAMBDA_IJ = 1068;
inline constexpr int IDC_AIR_PERCENT = 1069;
inline constexpr int IDC_CALC_AIR_PERCENT = 1070;
inline constexpr int IDC_CLEAR_AIR_SHARE = 1071;
inline constexpr int IDC_GRAVITY_WATER_CAPACITY = 1072;
inline constexpr int IDC_CLEAR_AIR_PERCENT = 1073;
inline constexpr int IDC_GRAVITY_WATER_PERCENT = 1074;
inline constexpr int IDC_GRAVITY_WATER = 1075;
inline constexpr int IDC_CALC_GRAVITY_WATER = 1076;
inline constexpr int IDC_CLEAR_GRAVITY_WATER = 1077;

// Capillary pores and capillary water.
inline constexpr int IDC_CAPILLARY_SHARE_COARSER_CLASS = 1064;  // 0.05～0.01mm
inline constexpr int IDC_CAPILLARY_SHARE_FINER_CLASS = 1065;    // 0.01～0.003mm
inline constexpr int IDC_CAPILLARY_SHARE = 1078;
inline constexpr int IDC_CALC_CAPILLARY_SHARE = 1079;
inline constexpr int IDC_CLEAR_CAPILLARY_SHARE = 1080;
inline constexpr int IDC_CAPILLARY_PERCENT_SHARE = 1081;
inline constexpr int IDC_CAPILLARY_PERCENT_LAMBDA_IJ = 1082;
inline constexpr int IDC_CAPILLARY_PERCENT = 1083;
inline constexpr int IDC_CALC_CAPILLARY_PERCENT = 1084;
inline constexpr int IDC_CLEAR_CAPILLARY_PERCENT = 1085;
inline constexpr int IDC_CAPILLARY_WATER_CAPACITY = 1086;
inline constexpr int IDC_CAPILLARY_WATER_PERCENT = 1087;
inline constexpr int IDC_CAPILLARY_WATER = 1088;
inline constexpr int IDC_CALC_CAPILLARY_WATER = 1089;
inline constexpr int IDC_CLEAR_CAPILLARY_WATER = 1090;

// Ineffective pores and ineffective water.
inline constexpr int IDC_CALC_INEFFECTIVE_SHARE = 1091;
inline constexpr int IDC_CALC_INEFFECTIVE_PERCENT = 1093;
inline constexpr int IDC_CALC_INEFFECTIVE_WATER = 1095;
inline constexpr int IDC_INEFFECTIVE_SHARE_COARSER_CLASS = 1097;  // 0.003～0.001mm
inline constexpr int IDC_INEFFECTIVE_SHARE_FINER_CLASS = 1098;    // <0.001mm
inline constexpr int IDC_INEFFECTIVE_SHARE = 1099;
inline constexpr int IDC_INEFFECTIVE_PERCENT_SHARE = 1100;
inline constexpr int IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ = 1101;
inline constexpr int IDC_INEFFECTIVE_PERCENT = 1102;
inline constexpr int IDC_INEFFECTIVE_WATER_CAPACITY = 1103;
inline constexpr int IDC_INEFFECTIVE_WATER_PERCENT = 1104;
inline constexpr int IDC_INEFFECTIVE_WATER = 1105;
inline constexpr int IDC_CLEAR_INEFFECTIVE_SHARE = 1106;
inline constexpr int IDC_CLEAR_INEFFECTIVE_PERCENT = 1107;
inline constexpr int IDC_CLEAR_INEFFECTIVE_WATER = 1108;

// --- The scrolled picture windows, templates 169 and 178 --------------------
// 1112 is the vertical bar of one and the horizontal bar of the other.

inline constexpr int IDC_FORMULA_NOTES_VIEW = 1116;
inline constexpr int IDC_FORMULA_NOTES_VSCROLL = 1112;
inline constexpr int IDC_FORMULA_NOTES_HSCROLL = 1113;
inline constexpr int IDC_REFERENCE_CHART_VIEW = 1114;
inline constexpr int IDC_REFERENCE_CHART_VSCROLL = 1115;
inline constexpr int IDC_REFERENCE_CHART_HSCROLL = 1112;

// --- The theoretical-curve window, template 180 ----------------------------

inline constexpr int IDC_SHOW_POROSITY_CURVES = 1120;  // 理论孔隙度曲线
inline constexpr int IDC_SHOW_KMAX_CURVE = 1121;       // A–Kmax 曲线
inline constexpr int IDC_SHOW_GRADING_CURVE = 1122;    // 颗粒级配曲线
inline constexpr int IDC_SAMPLE_NAME_LABEL = 1123;     // 样品名称
inline constexpr int IDC_SAMPLE_NAME = 1124;
inline constexpr int IDC_CURVE_VIEW = 1125;            // the frame the charts fill
inline constexpr int IDC_SAVE_PICTURE = 1126;          // 保存图片
inline constexpr int IDC_EXPORT_REPORT = 1127;         // 导出报告
inline constexpr int IDC_SHOW_TEXTURE_CHART = 1128;    // 质地三角图

// --- The sample details window, template 190 --------------------------------

inline constexpr int IDC_DETAILS_NAME = 1130;           // 样品名称
inline constexpr int IDC_DETAILS_TOP_DEPTH = 1131;      // 上界深度
inline constexpr int IDC_DETAILS_BOTTOM_DEPTH = 1132;   // 下界深度
inline constexpr int IDC_DETAILS_SAMPLING_DATE = 1133;  // 采样日期
inline constexpr int IDC_DETAILS_OPERATOR = 1134;       // 操作者
inline constexpr int IDC_DETAILS_REMARK = 1135;         // 备注

// --- The measurement-uncertainty window, template 200 ----------------------

inline constexpr int IDC_UNC_PARTICLE_DENSITY = 1140;      // u(ρs)
inline constexpr int IDC_UNC_BULK_DENSITY = 1141;          // u(ρb)
inline constexpr int IDC_UNC_CLASSES = 1142;               // u(p)
inline constexpr int IDC_UNC_PARTICLE_REPLICATES = 1143;   // ρs 重复测定值
inline constexpr int IDC_UNC_PARTICLE_USED = 1144;         // the ρs the run takes
inline constexpr int IDC_UNC_BULK_REPLICATES = 1145;       // ρb 重复测定值
inline constexpr int IDC_UNC_BULK_USED = 1146;             // the ρb the run takes
inline constexpr int IDC_UNC_TRIALS = 1147;                // 抽样次数 M
inline constexpr int IDC_UNC_SEED = 1148;                  // 随机种子
inline constexpr int IDC_UNC_COMPUTE = 1149;               // 计算
inline constexpr int IDC_UNC_STOP = 1150;                  // 取消, while a run goes on
inline constexpr int IDC_UNC_PROGRESS = 1151;              // the frame of the progress bar
inline constexpr int IDC_UNC_TABLE = 1152;                 // the frame of the results' table
inline constexpr int IDC_UNC_HISTOGRAM = 1153;             // the frame of u's histogram
inline constexpr int IDC_UNC_SUMMARY = 1154;               // the combination and the run
