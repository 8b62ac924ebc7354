// Hostile field texts through every calculator of both windows, pressed
// through the real buttons: each text in each input with ordinary values in
// the others, each text in all inputs at once, and each text typed into the
// fields that are checked when the user leaves them. After every press the
// results must be texts the C library prints for the field's format, the
// only boxes the program's own, and at the end both workbooks must read
// back with rows of the right width holding finite numbers.
//
// The expected texts are worked out here from the field texts with the C
// library itself (code-page cut, strtod and printf in the C locale), so a
// handler that reads, cuts, parses or formats differently is caught, not
// only one that prints something malformed.
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <map>
#include <optional>

#include "calc/aggregate.h"
#include "calc/composition.h"
#include "calc/permeability.h"
#include "calc/pore_water.h"
#include "calc/porosity.h"
#include "calc/structure.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/workbook_reading.h"
#include "ui/main_calc_dlg.h"
#include "ui/pore_water_dlg.h"
#include "ui/shared_composition.h"

using namespace uitest;

namespace {

// The same constant names the file that is read back and stands inside the warning text that
// Matches expects, so the path and the box are checked against one spelling.
constexpr char kExperiment[] = "实验数据.xls";
constexpr char kGrid[] = "实验数据二.xls";
// "1.2345678901234" has 15 bytes, so a handler with this limit parses "1.234567890123" and loses
// the last digit.
constexpr std::size_t kShortRead = 14;  // bytes most handlers read
constexpr std::size_t kLongRead = 255;  // bytes the permeability run reads

// ---- The hostile texts ---------------------------------------------------

struct Hostile {
  // Findings identify a case by this name, because the text itself may be empty, blank or hundreds
  // of characters long.
  QString name;
  QString text;
};

// The count is in repetitions, not bytes. A Chinese character takes two bytes of the code page, so
// 127 of them plus one digit make exactly 255 bytes.
QString Repeated(const char* utf8, int times) {
  QString out;
  for (int i = 0; i < times; ++i) out += QString::fromUtf8(utf8);
  return out;
}

// Several entries sit on either side of the 14-byte and 255-byte limits. "1.0000000000e99" has 15
// bytes and is cut to "1.0000000000e9", so a short read must yield 1e9, not 1e99. The 13 digits
// followed by a Chinese character come to 15 bytes, so the whole character goes and 13 digits
// remain. When adding an entry, count two bytes for each character outside ASCII.
const std::vector<Hostile>& HostileTexts() {
  // The table is built on the first call and kept, so the tests share one list and references into
  // it stay valid.
  static const std::vector<Hostile> kTexts = [] {
    std::vector<Hostile> t = {
        {"empty", ""},
        {"plus", "+"},
        {"minus", "-"},
        {"lone point", "."},
        {"minus point", "-."},
        {"bare exponent", "1e"},
        {"exponent", "1e5"},
        {"huge", "1e308"},
        {"huge negative", "-1e308"},
        {"subnormal", "1e-320"},
        {"overflow", "1e400"},
        {"negative overflow", "-1e400"},
        {"beyond single", "3.5e38"},
        {"inf", "inf"},
        {"-inf", "-inf"},
        {"infinity", "infinity"},
        {"nan", "nan"},
        {"-nan", "-nan"},
        {"nan payload", "nan(123)"},
        {"hex float", "0x1p3"},
        {"bare hex prefix", "0x"},
        {"leading blank", " 5"},
        {"trailing blank", "5 "},
        {"two points", "1.2.3"},
        {"full-width digits", QString::fromUtf8("２.６５")},
        {"Chinese", QString::fromUtf8("土壤")},
        {"beyond the BMP", "1" + QString::fromUtf8("𝟓") + "5"},
        {"decimal comma", "2,65"},
        {"trailing letters", "2.65abc"},
        {"percent sign", "%"},
        {"porosity text", "52.8302%"},
        {"negative", "-1"},
        {"255 nines", QString(255, QChar('9'))},
        {"255-byte one", "1." + QString(253, QChar('0'))},
        {"255 bytes of Chinese", Repeated("土", 127) + "5"},
        {"256 bytes of Chinese", Repeated("壤", 128)},
        {"number then Chinese", "2.65" + Repeated("土", 125)},
        {"14 bytes", "1.234567890123"},
        {"15 bytes", "1.2345678901234"},
        {"15 digits", "123456789012345"},
        {"14 bytes of Chinese", Repeated("土", 7)},
        {"13 digits and Chinese", "1234567890123" + Repeated("土", 1)},
        {"exponent cut at 14", "1.0000000000e99"},
        {"17 characters", "2.650000000000009"},
        {"14 nines", "99999999999999"},
        {"minus and 14 nines", "-99999999999999"},
        {"one above the int range", "2147483648"},
        {"one below the int range", "-2147483649"},
        {"largest double", "1.7976931348623157e308"},
        {"smallest subnormal", "4.9e-324"},
        {"zero", "0"},
        {"negative zero", "-0"},
    };
    // The largest double as printf "%.0f" writes it: 309 digits.
    char digits[400];
    // The 309 digits exceed even the 255-byte read. That read keeps the first 255 digits, a number
    // near 1.8e254, which is finite as a double but far outside the single-precision range.
    std::snprintf(digits, sizeof digits, "%.0f", DBL_MAX);
    t.push_back({"largest double in full", QString::fromLatin1(digits)});
    return t;
  }();
  return kTexts;
}

// ---- The C library's view of a field text --------------------------------

locale_t CLocale() {
  // Created once and kept for the whole process. A fixed C locale is needed because Qt adopts the
  // user's locale at start-up on Unix, and under a decimal comma plain strtod would stop at the
  // point in "2.65".
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// The text as a handler reading maxBytes of the Chinese code page sees it:
// ASCII one byte, every other character two, never half a character.
QString Cut(const QString& text, std::size_t maxBytes) {
  std::size_t used = 0;
  qsizetype kept = 0;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is one character, so both halves are taken together and charged two bytes
    // in total. The bounds test comes before the look at the next unit because a lone high
    // surrogate may end the text.
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const std::size_t bytes = text[i].unicode() < 0x80 ? 1 : 2;
    // The walk stops at the first character that does not fit instead of skipping it, so a shorter
    // character further on is never pulled forward. With 14 bytes allowed and 13 used, a two-byte
    // character ends the text at 13.
    if (used + bytes > maxBytes) break;
    used += bytes;
    i += pair ? 2 : 1;
    kept = i;
  }
  return text.left(kept);
}

// Cutting comes before parsing, since the cut can change the number. strtod takes the longest
// numeric prefix: "52.8302%" gives 52.8302, "2,65" gives 2, "0x1p3" gives 8, and a text with no
// number gives 0. Characters outside ASCII end the number, so their encoding here does not affect
// the value.
double Atof(const QString& text, std::size_t maxBytes) {
  const std::string bytes = Cut(text, maxBytes).toStdString();
  return strtod_l(bytes.c_str(), nullptr, CLocale());
}

// strtod of the whole text in the C locale.
double ParseC(const QString& text) {
  const std::string bytes = text.toStdString();
  return strtod_l(bytes.c_str(), nullptr, CLocale());
}

// The largest double takes 309 digits, and a sign, the point and seven decimals bring that to 318
// characters, which fits the buffer.
QString Printf(double value, int decimals) {
  // Room for the largest double with every decimal the program writes.
  char out[400];
  // snprintf takes its decimal point from the current locale, so the C locale is installed for
  // this thread alone and the previous one put back straight after the call.
  const locale_t previous = uselocale(CLocale());
  std::snprintf(out, sizeof out, "%.*f", decimals, value);
  uselocale(previous);
  return QString::fromLatin1(out);
}

// 100 minus atoi of the first 14 bytes, atoi saturating at the int range.
QString ComplementOf(const QString& text) {
  const std::string bytes = Cut(text, kShortRead).toStdString();
  // strtol stops at the first character that is not a decimal digit, so "2.65" counts as 2 and
  // gives 98, "1e5" counts as 1 and gives 99, and "0x1p3" counts as 0 and gives 100. An empty text
  // also gives 100. Where long is wider than int, the two clamps below supply the saturation that
  // strtol itself applies only at the range of long.
  long value = strtol_l(bytes.c_str(), nullptr, 10, CLocale());
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  // The subtraction is done in long long because 100 minus the smallest int is 2147483748, which a
  // 32-bit int cannot hold. Fourteen nines saturate at 2147483647 and give -2147483547.
  return QString::number(100LL - static_cast<long long>(value));
}

// This models a check on characters, not on numbers: "", "." and "1.2.3" pass, while "-1", "1e5"
// and " 5" fail. The explicit range from 0 to 9 matters, because a Unicode digit test would also
// accept full-width digits.
bool PassesNumericCheck(const QString& text) {
  for (QChar ch : text) {
    if (!((ch >= QChar('0') && ch <= QChar('9')) || ch == QChar('.'))) return false;
  }
  return true;
}

// What printf "%.<decimals>f" can print, followed by suffix.
bool IsPrintfFixed(const QString& text, int decimals, const QString& suffix = {}) {
  const QRegularExpression pattern(
      QString("^(-?(0|[1-9][0-9]*)\\.[0-9]{%1}|-?inf|-?nan)%2$").arg(decimals).arg(QRegularExpression::escape(suffix)));
  return pattern.match(text).hasMatch();
}

// Accepts what an integer prints as, so "-0", "+5", "007" and "98.0" all fail.
bool IsPlainInteger(const QString& text) {
  static const QRegularExpression pattern("^(0|-?[1-9][0-9]*)$");
  return pattern.match(text).hasMatch();
}

// Compares representations because a NaN is unequal even to itself, which would report a correct
// NaN result as wrong. It also tells 0 from -0, which the == operator does not.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Texts over 40 characters are cut to 37 and followed by their full length, so a 309-digit number
// does not swamp the report but can still be told from a shorter one.
QString Shown(const QString& text) {
  return text.size() <= 40 ? "\"" + text + "\"" : "\"" + text.left(37) + "...\" (" + QString::number(text.size()) + " characters)";
}

// ---- Boxes the program may show ------------------------------------------

struct ExpectedBox {
  enum Kind { NotANumber, DensityRefused, RunUnrecorded } kind;
  QString label;  // the run label of RunUnrecorded
};

// The first two kinds must match the whole text. The unrecorded-run warning must have the warning
// icon and the right start, up to the colon; what follows it is left open.
bool Matches(const ExpectedBox& expected, const MessageBoxRequest& shown) {
  const QString text = QString::fromStdString(shown.text);
  switch (expected.kind) {
    case ExpectedBox::NotANumber: return text == QString::fromUtf8("请输入数字");
    case ExpectedBox::DensityRefused: return text == QString::fromUtf8("土壤密度必须大于土壤容重");
    case ExpectedBox::RunUnrecorded:
      return (shown.type & MB_ICONMASK) == MB_ICONWARNING &&
             text.startsWith(QString::fromUtf8("本次计算（") + expected.label + QString::fromUtf8("）未能记录到 ") +
                             QString::fromUtf8(kExperiment) + QString::fromUtf8("："));
  }
  return false;
}

// Collects every departure instead of stopping at the first, so that one
// run of the sweep names all of them.
class Findings {
 public:
  void Add(const QString& what) { m_list << what; }
  // The description is composed by the caller before the test is made, so it is built for passing
  // checks too.
  void Expect(bool ok, const QString& what) {
    if (!ok) Add(what);
  }
  void ExpectText(const QString& where, const QString& actual, const QString& expected) {
    if (actual != expected) Add(where + ": " + Shown(actual) + ", expected " + Shown(expected));
  }
  // The caller notes the log's size before an action and passes it as the start, so only boxes
  // raised since then are judged. The log must not be cleared in between, or the subtraction below
  // would wrap. Number and order must both match, and an empty list demands that no box appeared.
  void ExpectBoxes(const QString& where, const MessageLog& log, std::size_t from,
                   const std::vector<ExpectedBox>& expected) {
    const std::size_t shown = log.messages.size() - from;
    bool ok = shown == expected.size();
    // The loop ends at the first mismatch and does not start when the counts differ, so the
    // expected list is never indexed past its end.
    for (std::size_t i = 0; ok && i < shown; ++i) ok = Matches(expected[i], log.messages[from + i]);
    if (ok) return;
    QStringList texts;
    for (std::size_t i = from; i < log.messages.size(); ++i) texts << QString::fromStdString(log.messages[i].text);
    Add(where + QString(": %1 box(es) expected, shown: [%2]").arg(expected.size()).arg(texts.join(" | ")));
  }
  bool Empty() const { return m_list.isEmpty(); }
  // Prints at most 40 findings but counts all of them. With 100 findings the report ends in "...
  // and 60 more".
  QString Report() const {
    QStringList head = m_list.mid(0, 40);
    if (m_list.size() > 40) head << QString("... and %1 more").arg(m_list.size() - 40);
    return QString("%1 finding(s):\n").arg(m_list.size()) + head.join("\n");
  }

 private:
  QStringList m_list;
};

using Texts = std::map<int, QString>;

// A snapshot of every edit field in the dialog's template, keyed by control id. Taken before and
// after a press, two of these reveal a handler that touches a field it should leave alone.
Texts EditTexts(CDialog& dialog) {
  Texts texts;
  for (const ControlTemplate& control : dialog.Template().controls) {
    if (control.kind == ControlKind::Edit) texts[control.id] = Text(dialog, control.id);
  }
  return texts;
}

// ---- The main window -----------------------------------------------------

struct Input {
  int id;
  const char* normal;
};

struct MainCalculator {
  const char* name;
  int button;
  std::vector<Input> inputs;  // set in this order
};

// The class rows, coarse to fine.
constexpr int kPercentFields[9] = {IDC_PERCENT_OVER_1_0,      IDC_PERCENT_1_0_TO_0_5,     IDC_PERCENT_0_5_TO_0_25,
                                   IDC_PERCENT_0_25_TO_0_10,  IDC_PERCENT_0_10_TO_0_05,   IDC_PERCENT_0_05_TO_0_01,
                                   IDC_PERCENT_0_01_TO_0_003, IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001};
// Runs parallel to the percent fields: the same index means the same class in both arrays, and the
// percent index also selects the entry of the shared record's class texts. Reordering one array
// alone would pair percents with the wrong medians.
constexpr int kMedianFields[9] = {IDC_MEDIAN_OVER_1_0,      IDC_MEDIAN_1_0_TO_0_5,     IDC_MEDIAN_0_5_TO_0_25,
                                  IDC_MEDIAN_0_25_TO_0_10,  IDC_MEDIAN_0_10_TO_0_05,   IDC_MEDIAN_0_05_TO_0_01,
                                  IDC_MEDIAN_0_01_TO_0_003, IDC_MEDIAN_0_003_TO_0_001, IDC_MEDIAN_UNDER_0_001};

// Order matters at two levels. Writing epsilon or beta rewrites its complement, so delta and gamma
// come after them; the other way round, a hostile text in delta would be replaced before the
// press. The calculators themselves stand in chain order, each able to take up results that
// earlier ones wrote into its fields.
const std::vector<MainCalculator>& MainCalculators() {
  // The ordinary values agree with one another: the nine class percents add up to 100, as do 26
  // with 74 and 90 with 10, so a case departs from a plausible input only through its hostile
  // text.
  static const std::vector<MainCalculator> kCalculators = {
      {"porosity", IDC_CALC_POROSITY, {{IDC_PARTICLE_DENSITY, "2.65"}, {IDC_BULK_DENSITY, "1.25"}}},
      {"coefficient A",
       IDC_CALC_COEFFICIENT_A,
       {{IDC_EPSILON, "26"}, {IDC_DELTA, "74"}, {IDC_BETA, "90"}, {IDC_GAMMA, "10"}}},
      {"permeable share", IDC_CALC_PERMEABLE_SHARE, {{IDC_KMAX, "53.5427"}, {IDC_SHARE_POROSITY, "52.8302%"}}},
      {"composition sum",
       IDC_CALC_COMPOSITION_SUM,
       {{IDC_PERCENT_OVER_1_0, "0"},          {IDC_PERCENT_1_0_TO_0_5, "5"},
        {IDC_PERCENT_0_5_TO_0_25, "10"},      {IDC_PERCENT_0_25_TO_0_10, "20"},
        {IDC_PERCENT_0_10_TO_0_05, "20"},     {IDC_PERCENT_0_05_TO_0_01, "20"},
        {IDC_PERCENT_0_01_TO_0_003, "10"},    {IDC_PERCENT_0_003_TO_0_001, "10"},
        {IDC_PERCENT_UNDER_0_001, "5"},       {IDC_PERMEABLE_SHARE, "60"},
        {IDC_MEDIAN_OVER_1_0, "0"},           {IDC_MEDIAN_1_0_TO_0_5, "0.075"},
        {IDC_MEDIAN_0_5_TO_0_25, "0.0375"},   {IDC_MEDIAN_0_25_TO_0_10, "0.0175"},
        {IDC_MEDIAN_0_10_TO_0_05, "0.0075"},  {IDC_MEDIAN_0_05_TO_0_01, "0.003"},
        {IDC_MEDIAN_0_01_TO_0_003, "0.0065"}, {IDC_MEDIAN_0_003_TO_0_001, "0.0002"},
        {IDC_MEDIAN_UNDER_0_001, "0"}}},
      {"permeability",
       IDC_CALC_PERMEABILITY,
       {{IDC_PERMEABILITY_POROSITY, "52.8302%"}, {IDC_PERMEABILITY_A, "0.5123"},
        {IDC_PERMEABILITY_SUM, "0.0012345"}, {IDC_PERMEABLE_SHARE, "98.6693"}}},
  };
  return kCalculators;
}

// Returns a reference into the static table, so it stays valid for the whole run. A button that is
// not listed falls back to the first calculator, so callers must pass one of the table's buttons.
const MainCalculator& CalculatorOf(int button) {
  for (const MainCalculator& c : MainCalculators()) {
    if (c.button == button) return c;
  }
  return MainCalculators().front();
}

struct RecordedRun {
  QString label;
  // Held in the order of the workbook's second to sixth columns: porosity, coefficient A,
  // lambda-ij, composition sum, permeability. CheckExperimentFile relies on this when it maps a
  // cell to a number.
  std::array<double, 5> numbers;
};

// Keeps a running model of one main window: the runs made, the rows each workbook should hold and
// the numbers in them. Every press that can write a workbook must go through the same sweep
// object, or its counts fall behind the window's and the final read-back fails.
class MainWindowSweep {
 public:
  MainWindowSweep(CMainCalcDlg& dialog, MessageLog& log, Findings& findings)
      : m_dialog(dialog), m_log(log), m_findings(findings) {}

  // Sets the calculator's inputs, the given ones hostile, the rest ordinary,
  // with the focus on its button so that no field check runs.
  void SetInputs(const MainCalculator& c, const Texts& hostile, const QString& caseName) {
    // Moving the focus first and letting its events run means that the writes below happen with no
    // input field focused.
    ButtonOf(m_dialog, c.button)->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Taken after the focus change has been processed, so the boxes counted below belong to the
    // writes.
    const std::size_t mark = m_log.messages.size();
    for (const Input& input : c.inputs) {
      const auto found = hostile.find(input.id);
      const QString text = found != hostile.end() ? found->second : QString(input.normal);
      // As the program writes a field: a change is reported even for the
      // text the field already holds.
      m_dialog.SetDlgItemText(input.id, text.toStdString());
      // Checked after each single write, not at the end, because the next input may overwrite what
      // this one caused: delta is set right after epsilon and replaces the complement just
      // computed.
      CheckAfterWrite(input.id, text, caseName);
    }
    QApplication::processEvents();
    m_findings.ExpectBoxes(caseName + " [setting inputs]", m_log, mark, {});
  }

  // After a text reached a field: its complement and its mirror.
  void CheckAfterWrite(int id, const QString& text, const QString& caseName) {
    const QString where = caseName + QString(" [field %1]").arg(id);
    // The complement runs one way, from epsilon to delta and from beta to gamma. A write to delta
    // or gamma has no complement to check.
    if (id == IDC_EPSILON || id == IDC_BETA) {
      const int partner = id == IDC_EPSILON ? IDC_DELTA : IDC_GAMMA;
      const QString complement = Text(m_dialog, partner);
      // The shape is tested apart from the value, so a malformed number is named as such and not
      // only as a difference.
      m_findings.Expect(IsPlainInteger(complement),
                        where + QString(": complement %1 is not a plain integer: ").arg(partner) + Shown(complement));
      m_findings.ExpectText(where + QString(" complement %1").arg(partner), complement, ComplementOf(text));
    }
    for (int index = 0; index < 9; ++index) {
      // The position in the percent array is also the position in the shared record, whose text
      // must be the field's first 14 bytes: 255 nines leave 14 nines there.
      if (kPercentFields[index] != id) continue;
      m_findings.ExpectText(where + " mirror", QString::fromStdString(SharedComposition.classPercentText[index]),
                            Cut(text, kShortRead));
    }
    if (id == IDC_PERMEABLE_SHARE) {
      m_findings.ExpectText(where + " mirror", QString::fromStdString(SharedComposition.lambdaIjText),
                            Cut(text, kShortRead));
    }
  }

  // Presses the calculator's button and checks everything it must do.
  void Press(const MainCalculator& c, const QString& caseName) {
    const QString where = caseName + " [" + c.name + "]";
    // Taken before the click because handlers overwrite or clear fields. It serves both as the
    // source of the operands, including results left by earlier presses, and as the starting point
    // of the expected state.
    const Texts before = EditTexts(m_dialog);
    const std::size_t mark = m_log.messages.size();
    Click(m_dialog, c.button);
    const Texts after = EditTexts(m_dialog);
    // Starting from the old state means that any field the model does not change must come out
    // untouched.
    Texts expected = before;
    std::vector<ExpectedBox> boxes;
    std::map<int, std::pair<int, QString>> formats;  // field -> decimals, suffix
    // Each branch applies to the expected texts what the handler should write, and also updates
    // the run counters and the expected boxes. They run after the click but work from the earlier
    // snapshot.
    switch (c.button) {
      case IDC_CALC_POROSITY: ExpectPorosity(before, expected, boxes, formats); break;
      case IDC_CALC_COEFFICIENT_A: ExpectCoefficientA(before, expected, formats); break;
      case IDC_CALC_PERMEABLE_SHARE: ExpectPermeableShare(before, expected, formats); break;
      case IDC_CALC_COMPOSITION_SUM: ExpectCompositionSum(before, expected, formats, where); break;
      case IDC_CALC_PERMEABILITY: ExpectPermeability(before, expected, boxes, formats); break;
      default: break;
    }
    for (const auto& [id, format] : formats) {
      m_findings.Expect(IsPrintfFixed(after.at(id), format.first, format.second),
                        where + QString(": field %1 is not printf \"%.%2f\" output: ").arg(id).arg(format.first) +
                            Shown(after.at(id)));
    }
    for (int id : {IDC_EPSILON, IDC_DELTA, IDC_BETA, IDC_GAMMA}) {
      // Only changed fields are tested here. After a refused porosity run these fields keep their
      // old texts, which may be left from an earlier hostile case and need not be integers.
      if (c.button == IDC_CALC_POROSITY && after.at(id) != before.at(id)) {
        m_findings.Expect(IsPlainInteger(after.at(id)),
                          where + QString(": field %1 is not a plain integer: ").arg(id) + Shown(after.at(id)));
      }
    }
    // Compares every edit field, not just the results. An id in the expected texts that is no edit
    // field of the window would make the lookup throw.
    for (const auto& [id, text] : expected) {
      m_findings.ExpectText(where + QString(" field %1").arg(id), after.at(id), text);
    }
    m_findings.ExpectBoxes(where, m_log, mark, boxes);
    // The count must rise for each permeability press, recorded or not, and stay put for the other
    // calculators. The model's own count was already raised in the switch above.
    m_findings.Expect(m_dialog.RunCount() == m_runs, where + QString(": run count %1, expected %2").arg(m_dialog.RunCount()).arg(m_runs));
  }

  // Types the text into the field and leaves it with Tab, as a person does.
  void TypeAndLeave(int id, const QString& text, const QString& caseName) {
    const QString where = caseName + QString(" [typed into %1]").arg(id);
    const std::size_t mark = m_log.messages.size();
    TypeInto(m_dialog, id, text);
    LeaveWithTab(m_dialog);
    // The nine percent fields and the two densities are checked on leaving. Epsilon and beta are
    // typed into as well but keep whatever was entered.
    const bool checked = std::find(std::begin(kPercentFields), std::end(kPercentFields), id) != std::end(kPercentFields) ||
                         id == IDC_PARTICLE_DENSITY || id == IDC_BULK_DENSITY;
    const bool refused = checked && !PassesNumericCheck(text);
    if (refused) {
      m_findings.ExpectBoxes(where, m_log, mark, {{ExpectedBox::NotANumber, {}}});
      // A refused text is erased and the focus returns to the field. "-1" typed into a density
      // ends as an empty field, whereas "1.2.3" stays as typed.
      m_findings.ExpectText(where + " after the check", Text(m_dialog, id), "");
      m_findings.Expect(FocusedId(m_dialog) == id, where + QString(": focus went to %1, not back to the field").arg(FocusedId(m_dialog)));
    } else {
      m_findings.ExpectBoxes(where, m_log, mark, {});
      m_findings.ExpectText(where + " after leaving", Text(m_dialog, id), text);
    }
    // Uses what the field holds now, not what was typed: after a refusal the mirror must follow
    // the emptied field and be empty too.
    CheckAfterWrite(id, Text(m_dialog, id), where);
  }

  // Both workbooks read back; every data row of the right width, finite.
  void CheckWorkbooks(const WorkingDirectory& dir) {
    CheckExperimentFile(dir.File(kExperiment));
    CheckGridFile(dir.File(kGrid));
  }

  int GridRuns() const { return m_gridRuns; }
  int RecordedRuns() const { return static_cast<int>(m_recorded.size()); }
  // Runs with a number that was not finite: they raised the warning and left no row in the
  // experiment workbook.
  int UnrecordedRuns() const { return m_runs - RecordedRuns(); }

  // Puts the grid workbook back as start-up left it: every porosity run
  // rewrites the whole file, so a sweep that only needs each run to leave it
  // readable starts each run from the empty table.
  void RestoreGridWorkbook(const WorkingDirectory& dir, const QByteArray& startBytes) {
    // The file and the counter must be reset together, because CheckGridFile derives the expected
    // number of rows from the counter. The bytes must have been read before the first porosity
    // run.
    WriteFileBytes(dir.File(kGrid), startBytes);
    m_gridRuns = 0;
  }
  void CheckGridWorkbook(const WorkingDirectory& dir) { CheckGridFile(dir.File(kGrid)); }

 private:
  void ExpectPorosity(const Texts& in, Texts& out, std::vector<ExpectedBox>& boxes,
                      std::map<int, std::pair<int, QString>>& formats) {
    const double particle = Atof(in.at(IDC_PARTICLE_DENSITY), kShortRead);
    const double bulk = Atof(in.at(IDC_BULK_DENSITY), kShortRead);
    // Written as a negation so that a NaN on either side is refused along with equal and smaller
    // densities. An empty particle density reads as 0, and 0 is not above 1.25, so that case is
    // refused too. Both fields are then emptied and no grid run is counted.
    if (!(particle > bulk)) {
      boxes.push_back({ExpectedBox::DensityRefused, {}});
      out[IDC_PARTICLE_DENSITY] = "";
      out[IDC_BULK_DENSITY] = "";
      return;
    }
    const double k = calc::MeasuredPorosity(particle, bulk);
    const QString text = Printf(k, 4) + "%";
    // One result goes to three fields with its percent sign. Later calculators parse it all the
    // same, since strtod stops at the sign.
    for (int id : {IDC_POROSITY, IDC_SHARE_POROSITY, IDC_PERMEABILITY_POROSITY}) {
      out[id] = text;
      formats[id] = {4, "%"};
    }
    // The search uses the unrounded porosity, not the four-decimal text shown in the fields.
    // Rounding first could select another combination near a tie.
    const calc::StructureCombination best = calc::FindNearestCombination(calc::PorosityGrid(k));
    out[IDC_EPSILON] = QString::number(best.epsilon);
    out[IDC_DELTA] = QString::number(best.delta);
    out[IDC_BETA] = QString::number(best.beta);
    out[IDC_GAMMA] = QString::number(best.gamma);
    ++m_gridRuns;
  }

  void ExpectCoefficientA(const Texts& in, Texts& out, std::map<int, std::pair<int, QString>>& formats) {
    const double a =
        calc::AggregateCoefficient(Atof(in.at(IDC_EPSILON), kShortRead), Atof(in.at(IDC_DELTA), kShortRead),
                                   Atof(in.at(IDC_BETA), kShortRead), Atof(in.at(IDC_GAMMA), kShortRead));
    out[IDC_COEFFICIENT_A] = out[IDC_PERMEABILITY_A] = Printf(a, 4);
    // The row number counts from 1, hence the subtraction when the table is indexed below. The
    // unrounded coefficient is used for the lookup.
    const int row = calc::NearestKmaxRow(a);
    out[IDC_KMAX] = Printf(calc::KmaxTable[static_cast<std::size_t>(row - 1)].kmax, 4);
    for (int id : {IDC_COEFFICIENT_A, IDC_PERMEABILITY_A, IDC_KMAX}) formats[id] = {4, {}};
  }

  void ExpectPermeableShare(const Texts& in, Texts& out, std::map<int, std::pair<int, QString>>& formats) {
    const double share =
        calc::PermeableShare(Atof(in.at(IDC_SHARE_POROSITY), kShortRead), Atof(in.at(IDC_KMAX), kShortRead));
    out[IDC_PERMEABLE_SHARE] = Printf(share, 4);
    formats[IDC_PERMEABLE_SHARE] = {4, {}};
    // The handler's effect on the shared record is not an edit field, so Press cannot see it. The
    // flag leaves that check to CheckLambdaMirror.
    m_checkLambdaMirror = true;
  }

  void ExpectCompositionSum(const Texts& in, Texts& out, std::map<int, std::pair<int, QString>>& formats,
                            const QString& where) {
    std::array<float, 9> medians{};
    std::array<float, 9> percents{};
    for (int index = 0; index < 9; ++index) {
      // The field arrays run from coarse to fine while the calculation takes its classes from fine
      // to coarse. Index 0, the class over 1.0, goes to position 8, and index 8 goes to position
      // 0.
      const auto position = static_cast<std::size_t>(8 - index);
      // Narrowing happens before the calculation and can change the value: 3.5e38 is finite as a
      // double but beyond single precision, and 1e-320 becomes 0.
      medians[position] = static_cast<float>(Atof(in.at(kMedianFields[index]), kShortRead));
      percents[position] = static_cast<float>(Atof(in.at(kPercentFields[index]), kShortRead));
    }
    const auto lambdaIj = static_cast<float>(Atof(in.at(IDC_PERMEABLE_SHARE), kShortRead));
    const calc::CompositionResult result = calc::CompositionSum(medians, percents, lambdaIj);
    out[IDC_COMPOSITION_SUM] = out[IDC_PERMEABILITY_SUM] = Printf(result.sum, 7);
    formats[IDC_COMPOSITION_SUM] = formats[IDC_PERMEABILITY_SUM] = {7, {}};
    // The permeable sum shows in no field of this window, so it is read from the shared record,
    // where the pore-water window later finds it. The comparison is by bits because hostile inputs
    // can make it NaN.
    m_findings.Expect(SameBits(SharedComposition.permeableSum, result.permeable),
                      where + QString(": permeable sum %1, expected %2")
                                  .arg(static_cast<double>(SharedComposition.permeableSum))
                                  .arg(static_cast<double>(result.permeable)));
  }

  void ExpectPermeability(const Texts& in, Texts& out, std::vector<ExpectedBox>& boxes,
                          std::map<int, std::pair<int, QString>>& formats) {
    // These four reads allow 255 bytes where the other calculators stop at 14, so a long text can
    // give this run a different number than it gives them.
    const auto k = static_cast<float>(Atof(in.at(IDC_PERMEABILITY_POROSITY), kLongRead));
    const auto a = static_cast<float>(Atof(in.at(IDC_PERMEABILITY_A), kLongRead));
    const auto sum = static_cast<float>(Atof(in.at(IDC_PERMEABILITY_SUM), kLongRead));
    const auto lambdaIj = static_cast<float>(Atof(in.at(IDC_PERMEABLE_SHARE), kLongRead));
    const double u = calc::ComputePermeability(k, a, sum);
    // The result is written to its field even when it is infinite or NaN; being finite decides
    // only whether the run is recorded.
    out[IDC_PERMEABILITY] = Printf(u, 4);
    formats[IDC_PERMEABILITY] = {4, {}};
    // Raised before the label is made, so the first press is run 1. A run that cannot be recorded
    // still uses up its number, which leaves gaps in the labels of the rows.
    ++m_runs;
    const QString label = QString::fromUtf8("第%1次计算").arg(m_runs);
    const std::array<double, 5> numbers = {static_cast<double>(k), static_cast<double>(a),
                                           static_cast<double>(lambdaIj), static_cast<double>(sum), u};
    bool finite = true;
    // Lambda-ij takes no part in the permeability itself but is one of the recorded numbers, so an
    // infinite lambda-ij alone keeps the run out of the workbook. The result is tested too, since
    // finite inputs can still produce one that is not.
    for (double v : numbers) finite = finite && std::isfinite(v);
    if (finite) {
      m_recorded.push_back({label, numbers});
    } else {
      boxes.push_back({ExpectedBox::RunUnrecorded, label});
    }
  }

  // Turns an exception or an empty sheet into a finding, so that the other workbook is still
  // checked. A returned value holds at least one row, which the callers need when they subtract
  // the header row from an unsigned size.
  std::optional<std::vector<xls::Row>> Read(const QString& path) {
    try {
      std::vector<xls::Row> rows = ReadDataSheet(path);
      if (rows.empty()) {
        m_findings.Add(path + ": no sheet \"data\" could be read");
        return std::nullopt;
      }
      return rows;
    } catch (const std::exception& e) {
      m_findings.Add(path + ": unreadable: " + QString::fromUtf8(e.what()));
      return std::nullopt;
    }
  }

  void CheckExperimentFile(const QString& path) {
    const auto rows = Read(path);
    if (!rows) return;
    m_findings.Expect(rows->size() == m_recorded.size() + 1,
                      QString("experiment workbook: %1 data rows, expected %2")
                          .arg(rows->size() - 1)
                          .arg(m_recorded.size()));
    // Row 0 is the header, so data row r belongs to recorded run r - 1.
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const xls::Row& row = (*rows)[r];
      const QString where = QString("experiment workbook row %1").arg(r);
      // A label and five numbers. A row of another width is reported and skipped, as the cell
      // accesses below need all six.
      if (row.size() != 6) {
        m_findings.Add(where + QString(": %1 cells").arg(row.size()));
        continue;
      }
      for (std::size_t c = 1; c < 6; ++c) {
        m_findings.Expect(row[c].kind == xls::CellKind::Number && std::isfinite(row[c].number),
                          where + QString(": cell %1 is not a finite number").arg(c + 1));
      }
      // A surplus row is still checked for width and finite numbers, but there is no recorded run
      // to compare it with.
      if (r > m_recorded.size()) continue;
      const RecordedRun& run = m_recorded[r - 1];
      m_findings.ExpectText(where + " label", QString::fromStdString(row[0].text), run.label);
      // The composition sum reads back as the single-precision value it was.
      m_findings.Expect(static_cast<float>(row[4].number) == static_cast<float>(run.numbers[3]),
                        where + QString(": cell 5 holds %1, expected the single %2")
                                    .arg(row[4].number, 0, 'g', 17)
                                    .arg(run.numbers[3], 0, 'g', 9));
      // The fifth cell is left out because it was compared above in single precision. Cell c holds
      // number c - 1, the label taking the first column.
      for (std::size_t c : {1, 2, 3, 5}) {
        // Written with six decimals and read back.
        const double stored = ParseC(Printf(run.numbers[c - 1], 6));
        m_findings.Expect(row[c].number == stored, where + QString(": cell %1 holds %2, expected %3")
                                                               .arg(c + 1)
                                                               .arg(Printf(row[c].number, 6))
                                                               .arg(Printf(stored, 6)));
      }
    }
  }

  void CheckGridFile(const QString& path) {
    const auto rows = Read(path);
    if (!rows) return;
    // Accepted porosity runs add up in the file, each contributing one full grid, so the count
    // covers the runs since the last restore.
    const std::size_t expectedRows = static_cast<std::size_t>(m_gridRuns) * calc::kGridRows;
    m_findings.Expect(rows->size() == expectedRows + 1,
                      QString("grid workbook: %1 data rows, expected %2").arg(rows->size() - 1).arg(expectedRows));
    // The cells compared are the same for every run, so one grid built with porosity 0 serves for
    // all of them.
    const calc::PorosityGrid grid(0);
    for (std::size_t r = 1; r < rows->size(); ++r) {
      const xls::Row& row = (*rows)[r];
      const QString where = QString("grid workbook row %1").arg(r);
      if (row.size() != calc::kGridColumns) {
        m_findings.Add(where + QString(": %1 cells").arg(row.size()));
        continue;
      }
      // Maps a row of the sheet to a grid row counted from 1. Sheet row 1 gives grid row 1, the
      // last row of a block gives the last grid row, and the row after it starts again at 1.
      const calc::GridRowPorosities porosities = grid.RowPorosities(static_cast<int>((r - 1) % calc::kGridRows) + 1);
      for (std::size_t c = 0; c < row.size(); ++c) {
        const bool finite = row[c].kind == xls::CellKind::Number && std::isfinite(row[c].number);
        const double stored = ParseC(Printf(porosities[c], 6));
        if (!finite || row[c].number != stored) {
          m_findings.Add(where + QString(": cell %1 is not the grid's finite porosity %2").arg(c + 1).arg(Printf(stored, 6)));
        }
      }
    }
  }

 public:
  // After a permeable-share press the mirror of λij is the new text.
  void CheckLambdaMirror(const QString& caseName) {
    // Does nothing unless the last press computed a permeable share, so callers can call it after
    // any press. It must come before the next change to that field, because it compares the mirror
    // with the field's present text.
    if (!m_checkLambdaMirror) return;
    m_checkLambdaMirror = false;
    m_findings.ExpectText(caseName + " [lambda-ij mirror]", QString::fromStdString(SharedComposition.lambdaIjText),
                          Cut(Text(m_dialog, IDC_PERMEABLE_SHARE), kShortRead));
  }

 private:
  CMainCalcDlg& m_dialog;
  MessageLog& m_log;
  Findings& m_findings;
  // Raised for each permeability press and never reset, unlike the grid counter below, which
  // starts over when the grid workbook is restored.
  int m_runs = 0;
  int m_gridRuns = 0;
  bool m_checkLambdaMirror = false;
  std::vector<RecordedRun> m_recorded;
};

// ---- The pore-water window -----------------------------------------------

struct PoreRow {
  int button;
  double (*operation)(double first, double second);
  int first;
  int second;
  int result;
  int next;  // 0 for a water row
  const char* firstNormal;
  const char* secondNormal;
};

const std::array<PoreRow, 8> kPoreRows = {{
    {IDC_CALC_AIR_PERCENT, &calc::PoreSharePercentage,
     IDC_AIR_PERCENT_SHARE, IDC_AIR_PERCENT_LAMBDA_IJ, IDC_AIR_PERCENT, IDC_GRAVITY_WATER_PERCENT,
     "55.000000", "60"},
    {IDC_CALC_GRAVITY_WATER, &calc::PoreWaterAmount,
     IDC_GRAVITY_WATER_CAPACITY, IDC_GRAVITY_WATER_PERCENT, IDC_GRAVITY_WATER, 0,
     "45", "40"},
    {IDC_CALC_CAPILLARY_SHARE, &calc::PoreShareSum,
     IDC_CAPILLARY_SHARE_COARSER_CLASS, IDC_CAPILLARY_SHARE_FINER_CLASS, IDC_CAPILLARY_SHARE,
     IDC_CAPILLARY_PERCENT_SHARE,
     "12.5", "7.25"},
    {IDC_CALC_CAPILLARY_PERCENT, &calc::PoreSharePercentage,
     IDC_CAPILLARY_PERCENT_SHARE, IDC_CAPILLARY_PERCENT_LAMBDA_IJ, IDC_CAPILLARY_PERCENT, IDC_CAPILLARY_WATER_PERCENT,
     "19.75", "40"},
    {IDC_CALC_CAPILLARY_WATER, &calc::PoreWaterAmount,
     IDC_CAPILLARY_WATER_CAPACITY, IDC_CAPILLARY_WATER_PERCENT, IDC_CAPILLARY_WATER, 0,
     "45", "49.375"},
    {IDC_CALC_INEFFECTIVE_SHARE, &calc::PoreShareSum,
     IDC_INEFFECTIVE_SHARE_COARSER_CLASS, IDC_INEFFECTIVE_SHARE_FINER_CLASS, IDC_INEFFECTIVE_SHARE,
     IDC_INEFFECTIVE_PERCENT_SHARE,
     "10", "5"},
    {IDC_CALC_INEFFECTIVE_PERCENT, &calc::PoreSharePercentage,
     IDC_INEFFECTIVE_PERCENT_SHARE, IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, IDC_INEFFECTIVE_PERCENT,
     IDC_INEFFECTIVE_WATER_PERCENT,
     "15", "60"},
    {IDC_CALC_INEFFECTIVE_WATER, &calc::PoreWaterAmount,
     IDC_INEFFECTIVE_WATER_CAPACITY, IDC_INEFFECTIVE_WATER_PERCENT, IDC_INEFFECTIVE_WATER, 0,
     "45", "25"},
}};

void PressPoreRow(CDialog& pore, const PoreRow& row, const MessageLog& log, Findings& findings,
                  const QString& caseName) {
  const QString where = caseName + QString(" [pore row %1]").arg(row.button);
  // As in the main window, the snapshot supplies the operands and the fields that must not change.
  // Reading the operands from the fields lets a row be checked on results carried over from the
  // row before.
  const Texts before = EditTexts(pore);
  const std::size_t mark = log.messages.size();
  Click(pore, row.button);
  const Texts after = EditTexts(pore);
  Texts expected = before;
  const double value = row.operation(Atof(before.at(row.first), kShortRead), Atof(before.at(row.second), kShortRead));
  const QString text = Printf(value, 6);
  expected[row.result] = text;
  // The following row receives the rounded six-decimal text, not the full double, so its own
  // expected result is computed from that text.
  if (row.next != 0) expected[row.next] = text;
  findings.Expect(IsPrintfFixed(after.at(row.result), 6),
                  where + ": result is not printf \"%.6f\" output: " + Shown(after.at(row.result)));
  for (const auto& [id, t] : expected) findings.ExpectText(where + QString(" field %1").arg(id), after.at(id), t);
  findings.ExpectBoxes(where, log, mark, {});
}

// Set before each single-row press, since an earlier row may have written its result over one of
// these operands.
void SetPoreOperands(CDialog& pore, const PoreRow& row, const QString& first, const QString& second) {
  Field(pore, row.first)->setText(first);
  Field(pore, row.second)->setText(second);
}

}  // namespace

class BadInputSweepTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function. The working directory must exist before a main window opens,
  // because start-up writes workbooks into it. The shared record is global, so without the reset
  // texts from one test would show up in the next.
  void init() {
    m_dir = std::make_unique<WorkingDirectory>();
    m_log = std::make_unique<MessageLog>();
    m_findings = Findings();
    SharedComposition = {};
  }
  void cleanup() {
    // Released in the reverse order of init. The dialogs are local to the test functions and
    // already gone by now.
    m_log.reset();
    m_dir.reset();
  }

  // Each hostile text in each input of each calculator, ordinary values in
  // the others.
  void mainWindowOneHostileInputAtATime() {
    CMainCalcDlg d;
    QVERIFY(ShowActive(d));
    MainWindowSweep sweep(d, *m_log, m_findings);
    // Read after the window has opened, when start-up has written the empty table, and before any
    // porosity run adds to it.
    const QByteArray emptyGrid = FileBytes(m_dir->File(kGrid));
    int gridRuns = 0;
    for (const MainCalculator& c : MainCalculators()) {
      for (const Input& input : c.inputs) {
        for (const Hostile& h : HostileTexts()) {
          const QString caseName = QString("\"%1\" in %2").arg(h.name).arg(input.id);
          sweep.SetInputs(c, {{input.id, h.text}}, caseName);
          sweep.Press(c, caseName);
          sweep.CheckLambdaMirror(caseName);
          // Blocks of ten runs accumulate, then the grid starts over, which
          // keeps the cost of each run bounded.
          if (sweep.GridRuns() == 10) {
            // The total is kept here because restoring the workbook sets the sweep's own counter
            // to zero. The check has to come before the restore, which discards the rows.
            gridRuns += sweep.GridRuns();
            sweep.CheckGridWorkbook(*m_dir);
            sweep.RestoreGridWorkbook(*m_dir, emptyGrid);
          }
        }
      }
    }
    gridRuns += sweep.GridRuns();
    // The table reaches both outcomes of a run: recorded, and refused for a
    // number that is not finite; and porosity runs that write the grid.
    QVERIFY(gridRuns > 20);
    QVERIFY(sweep.RecordedRuns() > 0);
    QVERIFY(sweep.UnrecordedRuns() > 0);
    sweep.CheckWorkbooks(*m_dir);
    // Findings fail the test only here, so an early departure does not hide later ones.
    QVERIFY2(m_findings.Empty(), qPrintable(m_findings.Report()));
  }

  // Each hostile text in every input of a calculator at once, then in every
  // input of the window with the whole chain pressed in order.
  void mainWindowAllInputsHostile() {
    CMainCalcDlg d;
    QVERIFY(ShowActive(d));
    MainWindowSweep sweep(d, *m_log, m_findings);
    for (const Hostile& h : HostileTexts()) {
      for (const MainCalculator& c : MainCalculators()) {
        const QString caseName = QString("\"%1\" in all inputs").arg(h.name);
        Texts hostile;
        for (const Input& input : c.inputs) hostile[input.id] = h.text;
        // With one text in both densities, neither is greater than the other, so each porosity
        // press in this test is refused and the grid workbook must still hold no data rows at the
        // end.
        sweep.SetInputs(c, hostile, caseName);
        sweep.Press(c, caseName);
        sweep.CheckLambdaMirror(caseName);
      }
      const QString chainName = QString("\"%1\" through the chain").arg(h.name);
      // Every field is filled before the first press of the chain. The loop after this one presses
      // without refilling, so a calculator works on results that earlier ones put over the hostile
      // texts, such as the Kmax that coefficient A writes for the permeable share.
      for (const MainCalculator& c : MainCalculators()) {
        Texts hostile;
        for (const Input& input : c.inputs) hostile[input.id] = h.text;
        sweep.SetInputs(c, hostile, chainName);
      }
      for (const MainCalculator& c : MainCalculators()) {
        sweep.Press(c, chainName);
        sweep.CheckLambdaMirror(chainName);
      }
    }
    sweep.CheckWorkbooks(*m_dir);
    QVERIFY2(m_findings.Empty(), qPrintable(m_findings.Report()));
  }

  // Each hostile text typed into the checked fields and the two complement
  // sources, the field left with Tab, then the calculator pressed.
  void mainWindowTypedTexts() {
    CMainCalcDlg d;
    QVERIFY(ShowActive(d));
    MainWindowSweep sweep(d, *m_log, m_findings);
    struct Typed {
      int button;
      std::vector<int> fields;
    };
    const std::vector<Typed> typed = {
        {IDC_CALC_POROSITY, {IDC_PARTICLE_DENSITY, IDC_BULK_DENSITY}},
        {IDC_CALC_COEFFICIENT_A, {IDC_EPSILON, IDC_BETA}},
        {IDC_CALC_COMPOSITION_SUM,
         {IDC_PERCENT_OVER_1_0, IDC_PERCENT_1_0_TO_0_5, IDC_PERCENT_0_5_TO_0_25, IDC_PERCENT_0_25_TO_0_10,
          IDC_PERCENT_0_10_TO_0_05, IDC_PERCENT_0_05_TO_0_01, IDC_PERCENT_0_01_TO_0_003,
          IDC_PERCENT_0_003_TO_0_001, IDC_PERCENT_UNDER_0_001}},
    };
    const QByteArray emptyGrid = FileBytes(m_dir->File(kGrid));
    for (const Typed& t : typed) {
      const MainCalculator& c = CalculatorOf(t.button);
      for (int id : t.fields) {
        for (const Hostile& h : HostileTexts()) {
          const QString caseName = QString("\"%1\" typed into %2").arg(h.name).arg(id);
          // An empty set of hostile texts puts every input back to its ordinary value, so the
          // typed text is the one unusual input of the case.
          sweep.SetInputs(c, {}, caseName);
          sweep.TypeAndLeave(id, h.text, caseName);
          // Restoring before each porosity press keeps the file to at most one run, so the check
          // after the press judges that run alone.
          if (c.button == IDC_CALC_POROSITY) sweep.RestoreGridWorkbook(*m_dir, emptyGrid);
          sweep.Press(c, caseName);
          if (c.button == IDC_CALC_POROSITY) sweep.CheckGridWorkbook(*m_dir);
        }
      }
    }
    sweep.CheckWorkbooks(*m_dir);
    QVERIFY2(m_findings.Empty(), qPrintable(m_findings.Report()));
  }

  // The pore-water window opened through its button over a record made of
  // one hostile text: the prefill, then every row pressed on it.
  void poreWindowOverHostileRecord() {
    CMainCalcDlg d;
    QVERIFY(ShowActive(d));
    MainWindowSweep sweep(d, *m_log, m_findings);
    const MainCalculator& composition = CalculatorOf(IDC_CALC_COMPOSITION_SUM);
    int opened = 0;
    for (const Hostile& h : HostileTexts()) {
      const QString caseName = QString("record of \"%1\"").arg(h.name);
      // Classes 5 to 8 and lambda-ij hostile; the sum leaves its permeable sum.
      sweep.SetInputs(composition,
                      {{IDC_PERCENT_0_05_TO_0_01, h.text},
                       {IDC_PERCENT_0_01_TO_0_003, h.text},
                       {IDC_PERCENT_0_003_TO_0_001, h.text},
                       {IDC_PERCENT_UNDER_0_001, h.text},
                       {IDC_PERMEABLE_SHARE, h.text}},
                      caseName);
      // The press is needed for its side effect: it leaves the permeable sum in the shared record,
      // from which the air share is prefilled.
      sweep.Press(composition, caseName);
      const std::size_t mark = m_log->messages.size();
      const QString sum = Printf(static_cast<double>(SharedComposition.permeableSum), 6);
      // The record keeps 14 bytes of each text, so the prefilled fields show the cut text and not
      // what was entered in the main window.
      const QString asRead = Cut(h.text, kShortRead);
      const Texts prefill = {{IDC_CAPILLARY_SHARE_COARSER_CLASS, asRead},
                             {IDC_CAPILLARY_SHARE_FINER_CLASS, asRead},
                             {IDC_INEFFECTIVE_SHARE_COARSER_CLASS, asRead},
                             {IDC_INEFFECTIVE_SHARE_FINER_CLASS, asRead},
                             {IDC_CAPILLARY_PERCENT_LAMBDA_IJ, asRead},
                             {IDC_INEFFECTIVE_PERCENT_LAMBDA_IJ, asRead},
                             {IDC_AIR_PERCENT_LAMBDA_IJ, asRead},
                             {IDC_AIR_SHARE, sum},
                             {IDC_AIR_PERCENT_SHARE, sum}};
      bool ran = false;
      // Must be registered before the button is clicked: the click opens a modal window and does
      // not return until that window closes, so the checks have to run from inside it.
      WhenModalOpens([&](QWidget* modal) {
        auto& pore = *static_cast<CDialog*>(modal);
        ran = true;
        for (const auto& [id, text] : prefill) {
          m_findings.ExpectText(caseName + QString(" [prefill %1]").arg(id), Text(pore, id), text);
        }
        m_findings.Expect(IsPrintfFixed(Text(pore, IDC_AIR_SHARE), 6),
                          caseName + ": prefilled air share is not printf output: " +
                              Shown(Text(pore, IDC_AIR_SHARE)));
        // The rows run in table order on the prefilled texts, each result passing on to the row it
        // feeds.
        for (const PoreRow& row : kPoreRows) PressPoreRow(pore, row, *m_log, m_findings, caseName);
        // Closes the modal window, without which the click that opened it would never return.
        Click(pore, IDCANCEL);
      });
      Click(d, IDC_PORE_WATER);
      if (ran) ++opened;
      // The mark was taken before the window opened, so opening, prefilling, pressing every row
      // and closing must together raise no box.
      m_findings.ExpectBoxes(caseName + " [pore window]", *m_log, mark, {});
    }
    // The checks live in a callback, so this count proves that it ran for every text. Without it,
    // a window that failed to open would pass unnoticed.
    QCOMPARE(opened, static_cast<int>(HostileTexts().size()));
    sweep.CheckWorkbooks(*m_dir);
    QVERIFY2(m_findings.Empty(), qPrintable(m_findings.Report()));
  }

  // Every row of the pore-water window: each hostile text as each operand,
  // as both operands, and in every operand with the chains pressed in order.
  void poreWindowRows() {
    CPoreWaterDlg pore;
    QVERIFY(ShowActive(pore));
    for (const Hostile& h : HostileTexts()) {
      for (const PoreRow& row : kPoreRows) {
        SetPoreOperands(pore, row, h.text, row.secondNormal);
        PressPoreRow(pore, row, *m_log, m_findings, QString("\"%1\" as first operand").arg(h.name));
        SetPoreOperands(pore, row, row.firstNormal, h.text);
        PressPoreRow(pore, row, *m_log, m_findings, QString("\"%1\" as second operand").arg(h.name));
        SetPoreOperands(pore, row, h.text, h.text);
        PressPoreRow(pore, row, *m_log, m_findings, QString("\"%1\" as both operands").arg(h.name));
      }
      // All operands are filled first and then all rows pressed, so the first row of each chain
      // sees the hostile text while later ones also see what the row before produced from it.
      for (const PoreRow& row : kPoreRows) SetPoreOperands(pore, row, h.text, h.text);
      for (const PoreRow& row : kPoreRows) {
        PressPoreRow(pore, row, *m_log, m_findings, QString("\"%1\" through the chains").arg(h.name));
      }
    }
    QVERIFY2(m_findings.Empty(), qPrintable(m_findings.Report()));
  }

 private:
  std::unique_ptr<WorkingDirectory> m_dir;
  std::unique_ptr<MessageLog> m_log;
  Findings m_findings;
};

QTEST_MAIN(BadInputSweepTest)
#include "bad_input_sweep_test.moc"
