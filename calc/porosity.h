// Measured porosity K% from particle density and bulk density.
#pragma once

#include <string>

namespace calc {

// K = ((rhoS - rhoB) / rhoS) * 100, in this order, in double precision.
double MeasuredPorosity(double particleDensity, double bulkDensity);

// The K% text of the three porosity fields: "%0.4f" followed by "%".
std::string PorosityText(double k);

}  // namespace calc
