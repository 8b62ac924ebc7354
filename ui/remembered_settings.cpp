#include "ui/remembered_settings.h"

#include <QLocale>
#include <QSettings>
#include <QString>
#include <cmath>
#include <memory>

namespace {

// The one settings file of the program.
std::unique_ptr<QSettings> ProgramSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvel"),
                                     QStringLiteral("Quorvel"));
}

// The shortest text that reads back as the same double.
QString NumberText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

const QString kParticleDensityKey = QStringLiteral("uncertainty/particleDensity");
const QString kBulkDensityKey = QStringLiteral("uncertainty/bulkDensity");
const QString kClassesKey = QStringLiteral("uncertainty/composition");
const QString kTrialsKey = QStringLiteral("uncertainty/trials");

// Numbers are stored as C-locale texts, the way QString writes them.
double NonNegative(const QSettings& settings, const QString& key, double fallback) {
  bool read = false;
  const double value = settings.value(key).toString().trimmed().toDouble(&read);
  return read && std::isfinite(value) && value >= 0 ? value : fallback;
}

std::size_t Trials(const QSettings& settings, std::size_t fallback) {
  bool read = false;
  const qulonglong value = settings.value(kTrialsKey).toString().trimmed().toULongLong(&read);
  return read && value >= calc::kFewestTrials && value <= calc::kMostTrials ? static_cast<std::size_t>(value) : fallback;
}

}  // namespace

UncertaintyDefaults RememberedUncertaintyDefaults() {
  const std::unique_ptr<QSettings> settings = ProgramSettings();
  const UncertaintyDefaults builtIn;
  return {NonNegative(*settings, kParticleDensityKey, builtIn.particleDensity),
          NonNegative(*settings, kBulkDensityKey, builtIn.bulkDensity),
          NonNegative(*settings, kClassesKey, builtIn.classes), Trials(*settings, builtIn.trials)};
}

void RememberUncertaintyDefaults(const UncertaintyDefaults& defaults) {
  const std::unique_ptr<QSettings> settings = ProgramSettings();
  settings->setValue(kParticleDensityKey, NumberText(defaults.particleDensity));
  settings->setValue(kBulkDensityKey, NumberText(defaults.bulkDensity));
  settings->setValue(kClassesKey, NumberText(defaults.classes));
  settings->setValue(kTrialsKey, QString::number(static_cast<qulonglong>(defaults.trials)));
}
