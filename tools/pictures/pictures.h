// The pictures of Quorvel and the functions that draw them.
#pragma once

#include <QList>
#include <QPainter>
#include <QRgb>
#include <QSize>

namespace pictures {

// Each function draws one picture on a white image of the given size.
using DrawFunction = void (*)(QPainter&, QSize);

// Main window: units and formulas beside the fields.
void DrawDensityUnit(QPainter&, QSize);      // g·cm⁻³
void DrawClassShare(QPainter&, QSize);       // λi
void DrawCompositionSum(QPainter&, QSize);   // Σ di² λi %
void DrawAreaUnit(QPainter&, QSize);         // cm²
void DrawPermeability(QPainter&, QSize);     // u
void DrawSpeedUnit(QPainter&, QSize);        // mm·min⁻¹
void DrawPi(QPainter&, QSize);               // π=3.1416

// Pore and soil-water window: formulas and symbols.
void DrawAirShareSum(QPainter&, QSize);
void DrawAirPercentage(QPainter&, QSize);
void DrawGravityWater(QPainter&, QSize);
void DrawCapillaryShareSum(QPainter&, QSize);
void DrawCapillaryPercentage(QPainter&, QSize);
void DrawCapillaryWater(QPainter&, QSize);
void DrawIneffectiveShareSum(QPainter&, QSize);
void DrawIneffectivePercentage(QPainter&, QSize);
void DrawIneffectiveWater(QPainter&, QSize);
void DrawAirShareSymbol(QPainter&, QSize);
void DrawAirPercentSymbol(QPainter&, QSize);
void DrawCapillaryShareSymbol(QPainter&, QSize);
void DrawCapillaryPercentSymbol(QPainter&, QSize);
void DrawIneffectiveShareSymbol(QPainter&, QSize);
void DrawIneffectivePercentSymbol(QPainter&, QSize);

// The page of formula notes and the reference chart.
void DrawFormulaNotes(QPainter&, QSize);
void DrawReferenceChart(QPainter&, QSize);
// The colours the chart is stored with, 8 bits a pixel.
QList<QRgb> ChartPalette();

// The program icon, drawn afresh at each size (transparent background).
void DrawIcon(QPainter&, QSize);

}  // namespace pictures
