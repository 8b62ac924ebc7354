#include "framework/control_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kSeparator = " · ";
// A unit stands close after its field; a label such as "A=" farther on
// names the next field.
constexpr int kUnitGap = 4;
// Texts between a row's fields that are operators, not labels or units.
constexpr std::array<std::string_view, 6> kSigns = {"=", "+", "-", "/", "*", "×"};
// How a formula's text is written: "λ空百分数 = λ空 / λij × 100%".
constexpr std::string_view kEquals = " = ";
constexpr std::array<std::string_view, 4> kTermSeparators = {" + ", " - ", " / ", " × "};

using Index = std::size_t;

int Right(const ControlTemplate& c) { return c.x + c.cx; }
int Bottom(const ControlTemplate& c) { return c.y + c.cy; }

// Whether s stands on c's row: s spans the height of c's middle.
bool OnRowOf(const ControlTemplate& s, const ControlTemplate& c) {
  const int middleTwice = 2 * c.y + c.cy;
  return 2 * s.y <= middleTwice && middleTwice <= 2 * Bottom(s);
}

bool SharesColumn(const ControlTemplate& a, const ControlTemplate& b) { return a.x < Right(b) && b.x < Right(a); }

bool SharesHeight(const ControlTemplate& a, const ControlTemplate& b) { return a.y < Bottom(b) && b.y < Bottom(a); }

bool Encloses(const ControlTemplate& outer, const ControlTemplate& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && Right(inner) <= Right(outer) && Bottom(inner) <= Bottom(outer);
}

bool IsButton(const ControlTemplate& c) {
  return c.kind == ControlKind::PushButton || c.kind == ControlKind::DefPushButton;
}

// A static text, or a picture whose template says what it shows.
bool Readable(const ControlTemplate& c) {
  return (c.kind == ControlKind::Text || c.kind == ControlKind::Picture) && !c.text.empty();
}

bool IsSign(const ControlTemplate& c) {
  return c.kind == ControlKind::Text && std::find(kSigns.begin(), kSigns.end(), c.text) != kSigns.end();
}

bool IsFormula(const ControlTemplate& c) { return Readable(c) && c.text.find(kEquals) != std::string::npos; }

// "K%=" labels the field after it as "K%".
std::string WithoutEquals(std::string text) {
  while (!text.empty() && (text.back() == '=' || text.back() == ' ')) text.pop_back();
  return text;
}

bool EndsWithEquals(const std::string& text) { return !text.empty() && text.back() == '='; }

std::vector<std::string> Terms(const std::string& formula) {
  std::string_view rest(formula);
  rest.remove_prefix(rest.find(kEquals) + kEquals.size());
  std::vector<std::string> terms;
  while (!rest.empty()) {
    std::size_t cut = rest.size();
    std::size_t skip = 0;
    for (std::string_view separator : kTermSeparators) {
      const std::size_t at = rest.find(separator);
      if (at < cut) {
        cut = at;
        skip = separator.size();
      }
    }
    terms.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(std::min(rest.size(), cut + skip));
  }
  return terms;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += kSeparator;
    joined += part;
  }
  return joined;
}

class NameReader {
 public:
  explicit NameReader(const std::vector<ControlTemplate>& controls)
      : m_c(controls), m_group(controls.size()), m_isUnit(controls.size(), false) {
    for (Index i = 0; i < m_c.size(); ++i) m_group[i] = InnermostGroup(i);
    for (Index i = 0; i < m_c.size(); ++i) {
      if (const auto unit = UnitOf(i)) m_isUnit[*unit] = true;
    }
  }

  std::string Name(Index i) const {
    switch (m_c[i].kind) {
      case ControlKind::Edit: return FieldName(i);
      case ControlKind::PushButton:
      case ControlKind::DefPushButton: return ButtonName(i);
      case ControlKind::Picture: return m_c[i].text;
      default: return {};
    }
  }

 private:
  std::optional<Index> InnermostGroup(Index i) const {
    std::optional<Index> found;
    for (Index g = 0; g < m_c.size(); ++g) {
      if (g == i || m_c[g].kind != ControlKind::GroupBox || !Encloses(m_c[g], m_c[i])) continue;
      if (!found || Encloses(m_c[*found], m_c[g])) found = g;
    }
    return found;
  }

  bool Together(Index a, Index b) const { return a != b && m_group[a] == m_group[b]; }

  std::string GroupText(Index i) const { return m_group[i] ? m_c[*m_group[i]].text : std::string(); }

  // The unit a field's value is in: a text or picture close after it.
  std::optional<Index> UnitOf(Index i) const {
    if (m_c[i].kind != ControlKind::Edit) return std::nullopt;
    for (Index j = 0; j < m_c.size(); ++j) {
      const ControlTemplate& s = m_c[j];
      const int gap = s.x - Right(m_c[i]);
      if (Together(i, j) && Readable(s) && OnRowOf(s, m_c[i]) && gap >= 0 && gap <= kUnitGap && !IsSign(s) &&
          !EndsWithEquals(s.text)) {
        return j;
      }
    }
    return std::nullopt;
  }

  // The nearest text at the left of the control on its row, passing over
  // signs, units of other fields and formulas.
  std::string RowLabel(Index i) const {
    std::optional<Index> nearest;
    for (Index j = 0; j < m_c.size(); ++j) {
      const ControlTemplate& s = m_c[j];
      if (!Together(i, j) || !Readable(s) || !OnRowOf(s, m_c[i]) || Right(s) > m_c[i].x) continue;
      if (IsSign(s) || m_isUnit[j] || IsFormula(s)) continue;
      if (!nearest || Right(s) > Right(m_c[*nearest])) nearest = j;
    }
    return nearest ? WithoutEquals(m_c[*nearest].text) : std::string();
  }

  // The heading of a table column: the texts straight above the field, with
  // only the fields of the same column between them.
  std::string ColumnHeading(Index i) const {
    const ControlTemplate& c = m_c[i];
    std::vector<Index> above;
    for (Index j = 0; j < m_c.size(); ++j) {
      if (Together(i, j) && m_c[j].kind != ControlKind::GroupBox && SharesColumn(m_c[j], c) && Bottom(m_c[j]) <= c.y) {
        above.push_back(j);
      }
    }
    std::sort(above.begin(), above.end(), [this](Index a, Index b) { return Bottom(m_c[a]) > Bottom(m_c[b]); });
    for (Index j : above) {
      const ControlTemplate& s = m_c[j];
      if (s.kind == c.kind && s.x == c.x && s.cx == c.cx) continue;  // a cell of the same column
      if (!Readable(s) || IsSign(s) || RowHasField(i, j)) return {};
      return HeadingRowText(i, j);
    }
    return {};
  }

  // A heading stands on a row of texts alone; a text beside a field labels
  // that field.
  bool RowHasField(Index i, Index text) const {
    for (Index k = 0; k < m_c.size(); ++k) {
      if (Together(i, k) && m_c[k].kind == ControlKind::Edit && SharesHeight(m_c[k], m_c[text])) return true;
    }
    return false;
  }

  // Every text of the heading's row over the field's column, left to right.
  std::string HeadingRowText(Index i, Index heading) const {
    std::vector<Index> parts;
    for (Index k = 0; k < m_c.size(); ++k) {
      const ControlTemplate& s = m_c[k];
      if (Together(i, k) && Readable(s) && !IsSign(s) && SharesColumn(s, m_c[i]) && SharesHeight(s, m_c[heading])) {
        parts.push_back(k);
      }
    }
    std::sort(parts.begin(), parts.end(), [this](Index a, Index b) { return m_c[a].x < m_c[b].x; });
    std::string text;
    for (Index k : parts) text += WithoutEquals(m_c[k].text);
    return text;
  }

  // In a row "formula, symbol = field op field = result", an operand field
  // is named by the formula's term it stands for.
  std::string FormulaTerm(Index i) const {
    std::optional<Index> formula;
    std::optional<int> lastEquals;
    for (Index j = 0; j < m_c.size(); ++j) {
      const ControlTemplate& s = m_c[j];
      if (!Together(i, j) || !OnRowOf(s, m_c[i])) continue;
      if (IsFormula(s)) formula = j;
      if (IsSign(s) && s.text == "=") lastEquals = std::max(lastEquals.value_or(s.x), s.x);
    }
    if (!formula || !lastEquals || Right(m_c[i]) > *lastEquals) return {};
    std::size_t place = 0;
    for (Index k = 0; k < m_c.size(); ++k) {
      const ControlTemplate& f = m_c[k];
      if (Together(i, k) && f.kind == ControlKind::Edit && OnRowOf(f, m_c[i]) && f.x < m_c[i].x) ++place;
    }
    const std::vector<std::string> terms = Terms(m_c[*formula].text);
    return place < terms.size() ? terms[place] : std::string();
  }

  std::string FieldName(Index i) const {
    std::string name = Join({GroupText(i), RowLabel(i), ColumnHeading(i), FormulaTerm(i)});
    if (const auto unit = UnitOf(i)) name += " (" + m_c[*unit].text + ")";
    return name;
  }

  std::string ButtonName(Index i) const {
    std::size_t sameCaption = 0;
    for (Index j = 0; j < m_c.size(); ++j) {
      if (Together(i, j) && IsButton(m_c[j]) && m_c[j].text == m_c[i].text) ++sameCaption;
    }
    return Join({GroupText(i), sameCaption > 0 ? RowLabel(i) : std::string(), m_c[i].text});
  }

  const std::vector<ControlTemplate>& m_c;
  std::vector<std::optional<Index>> m_group;
  std::vector<bool> m_isUnit;
};

}  // namespace

std::vector<std::string> ControlNames(const DialogTemplate& dialog) {
  const NameReader reader(dialog.controls);
  std::vector<std::string> names;
  names.reserve(dialog.controls.size());
  for (Index i = 0; i < dialog.controls.size(); ++i) names.push_back(reader.Name(i));
  return names;
}
