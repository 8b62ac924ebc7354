// The two workbooks of the working directory and the statements the
// program builds for them.
#pragma once

#include <array>
#include <string>

class WorkbookStore;

inline constexpr char kExperimentWorkbook[] = "实验数据.xls";
inline constexpr char kGridWorkbook[] = "实验数据二.xls";

// CREATE TABLE data (参数 TEXT,土壤空隙度 NUMBER,A值 NUMBER,...)
std::string ExperimentTableStatement();
// INSERT INTO data(参数,...) VALUES ('%s',%f,%f,%f,Σ,%f), C locale, where Σ,
// the composition sum, is the shortest text of its single-precision value.
std::string ExperimentRowStatement(const std::string& label, double porosity,
                                   double coefficientA, double permeableShare,
                                   double compositionSum, double permeability);

inline constexpr int kGridColumnCount = 51;
using GridRowValues = std::array<double, kGridColumnCount>;

// CREATE TABLE data ("1" NUMBER,...,"51" NUMBER): the bare numeral names
// quoted, the names themselves 1..51.
std::string GridTableStatement();
// INSERT INTO data("1",...,"51") VALUES (%f,...,%f), C locale.
std::string GridRowStatement(const GridRowValues& values);
// Executes the row's statement on an open store, as its text would be
// executed, without writing the numbers out; catches nothing.
void AppendGridRow(WorkbookStore& store, const GridRowValues& values);
