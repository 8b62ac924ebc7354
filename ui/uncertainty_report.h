// The report's section 测量不确定度: each result as "value ± U unit, k = 2"
// with its 95 % interval, then the structure combination's probability and
// runner-up, M and the seed.
#pragma once

#include <QRect>

#include "calc/chart_data.h"
#include "calc/uncertainty.h"

class QPainter;

// Draws the section across the area, in the page's table and heading
// sizes (points); returns its bottom.
int DrawUncertaintySection(QPainter& painter, const calc::UncertaintyResults& results, const calc::SampleTexts& texts,
                           const QRect& area, int tablePoints, int headingPoints);
