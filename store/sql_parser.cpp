#include "store/sql_parser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/number_text.h"
#include "base/utf8.h"

namespace sql {
namespace {

// ---- UTF-8 -----------------------------------------------------------------

// Characters from the start of the text up to byte offset, plus one: the
// position a message names.
std::size_t CharacterPosition(std::string_view text, std::size_t offset) {
  std::size_t position = 1;
  for (std::size_t i = 0; i < offset; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++position;
  }
  return position;
}

std::string At(std::string_view text, std::size_t offset) {
  return "第 " + std::to_string(CharacterPosition(text, offset)) + " 个字符处";
}

void RequireWellFormedUtf8(std::string_view text) {
  // Most statements are all ASCII, which one quick pass tells.
  unsigned char high = 0;
  for (const char c : text) high |= static_cast<unsigned char>(c);
  if (high < 0x80) return;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {  // most statements are mostly ASCII
      ++i;
      continue;
    }
    const std::size_t length = base::DecodeUtf8(text, i).length;
    if (length == 0) throw StatementError("语句含有无效的 UTF-8 字节（" + At(text, i) + "）");
    i += length;
  }
}

// ---- Characters of names ---------------------------------------------------

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Letters beyond ASCII that a bare name may hold: accented Latin letters
// and the Chinese characters.
constexpr CodePointRange kNameLetters[] = {
    {0x00C0, 0x00D6},   {0x00D8, 0x00F6},   {0x00F8, 0x024F},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},   {0x20000, 0x2FA1F}, {0x30000, 0x323AF},
};

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool IsNameStart(char32_t c) {
  if (IsAsciiLetter(c) || c == '_') return true;
  for (const CodePointRange& range : kNameLetters) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

bool IsNameCharacter(char32_t c) { return IsNameStart(c) || IsAsciiDigit(c); }

// ---- Numbers ---------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], or [+-] . digits [e ...]
bool IsDecimalNumber(std::string_view t) {
  std::size_t i = 0;
  auto skipDigits = [&] {
    const std::size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    return i - start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = skipDigits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    digits += skipDigits();
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (skipDigits() == 0) return false;
  }
  return i == t.size();
}

// The powers of ten a double holds exactly.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Reads [-]digits[.digits] without an exponent, whose digits read as one
// whole number fit a double's 53 bits and whose decimals are at most 22 -
// what "%f" writes: the number is then the quotient of two doubles that
// hold their values exactly, and IEEE division rounds it just as from_chars
// does, at a fraction of its cost. Returns where the number ends, or
// nullptr for any other text, which from_chars then reads.
const char* ReadShortDecimal(const char* at, const char* last, double& value) {
  constexpr int kMostDigits = 19;  // below 10^19 a whole number fits 64 bits
  constexpr std::uint64_t kMostExact = std::uint64_t{1} << 53;
  const bool negative = at < last && *at == '-';
  if (negative) ++at;
  // Past 19 digits the sum wraps, harmlessly: such a number is refused below.
  std::uint64_t whole = 0;
  const auto takeDigits = [&] {
    const char* const from = at;
    for (; at < last; ++at) {
      const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*at)) - '0';
      if (digit > 9) break;
      whole = whole * 10 + digit;
    }
    return static_cast<int>(at - from);
  };
  int digits = takeDigits();
  int decimals = 0;
  if (at < last && *at == '.') {
    ++at;
    decimals = takeDigits();
    digits += decimals;
  }
  if (digits == 0 || digits > kMostDigits || whole > kMostExact ||
      decimals >= static_cast<int>(std::size(kPowersOfTen))) {
    return nullptr;
  }
  if (at < last && (*at == 'e' || *at == 'E')) return nullptr;
  const double magnitude = static_cast<double>(whole) / kPowersOfTen[decimals];
  value = negative ? -magnitude : magnitude;
  return at;
}

// The characters a number's token runs on through, besides the sign of an
// exponent: a run that is no number is refused whole.
bool IsNumberRunCharacter(char c) {
  return IsDigit(c) || IsAsciiLetter(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// What printf "%f" prints for a value that is not finite.
bool IsNonFiniteWord(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  if (word.empty() || !IsAsciiLetter(static_cast<unsigned char>(word[0]))) return false;
  for (const char* nonFinite : {"INF", "INFINITY", "NAN"}) {
    if (base::EqualsIgnoringAsciiCase(word, nonFinite)) return true;
  }
  return false;
}

// ---- Tokens ----------------------------------------------------------------

enum class TokenKind { Name, QuotedName, Text, Number, LeftParen, RightParen, Comma, Other, End };

// Views into the statement, so that a token costs no copy of its text.
struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t offset = 0;   // byte offset of the token in the statement
  std::string_view source;  // the token as written
  std::string_view text;    // a name, or a string literal's content as written ('' still doubled)
  double number = 0;
};

// A string literal's content with each '' undone to one apostrophe.
std::string Unquoted(std::string_view content) {
  std::string text;
  text.reserve(content.size());
  for (std::size_t i = 0; i < content.size(); ++i) {
    text += content[i];
    if (content[i] == '\'') ++i;  // the first of a pair: the lexer lets no single one through
  }
  return text;
}

// Long tokens are shown cut, so that a message stays readable.
std::string Shown(std::string_view source) {
  constexpr std::size_t kShownCharacters = 24;
  std::size_t i = 0;
  for (std::size_t count = 0; i < source.size() && count < kShownCharacters; ++count) {
    const std::size_t length = base::DecodeUtf8(source, i).length;
    if (length == 0) break;
    i += length;
  }
  return "“" + std::string(source.substr(0, i)) + (i < source.size() ? "…”" : "”");
}

class Lexer {
 public:
  Lexer(std::string_view text, std::size_t from) : text_(text), pos_(from) {}

  // The token after the blanks that follow the last one; End from the end
  // of the text on.
  Token Next() {
    SkipBlanks();
    return Scan();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  Token Make(TokenKind kind, std::size_t start) {
    Token token;
    token.kind = kind;
    token.offset = start;
    token.source = std::string_view(text_.data() + start, pos_ - start);  // both within the text
    return token;
  }

  Token Scan() {
    const std::size_t start = pos_;
    if (pos_ == text_.size()) return Make(TokenKind::End, start);
    const char c = text_[pos_];
    switch (c) {
      case '(': ++pos_; return Make(TokenKind::LeftParen, start);
      case ')': ++pos_; return Make(TokenKind::RightParen, start);
      case ',': ++pos_; return Make(TokenKind::Comma, start);
      case '\'': return StringLiteral();
      case '"': return QuotedName();
      default: break;
    }
    if (IsDigit(c) || c == '.' || c == '+' || c == '-') return NumberLiteral();
    const base::Utf8Character character = base::DecodeUtf8(text_, pos_);  // the text is well-formed
    if (IsNameStart(character.codePoint)) return BareName();
    pos_ += character.length;
    return Make(TokenKind::Other, start);
  }

  Token BareName() {
    const std::size_t start = pos_;
    while (pos_ < text_.size()) {
      const base::Utf8Character character = base::DecodeUtf8(text_, pos_);
      if (!IsNameCharacter(character.codePoint)) break;
      pos_ += character.length;
    }
    Token token = Make(TokenKind::Name, start);
    token.text = token.source;
    return token;
  }

  Token QuotedName() {
    const std::size_t start = pos_;
    const std::size_t close = text_.find('"', start + 1);
    if (close == std::string_view::npos) {
      throw StatementError("双引号括起的名称没有结束（" + At(text_, start) + "）");
    }
    if (close == start + 1) throw StatementError("名称不能为空（" + At(text_, start) + "）");
    pos_ = close + 1;
    Token token = Make(TokenKind::QuotedName, start);
    token.text = text_.substr(start + 1, close - start - 1);
    return token;
  }

  // '' inside the apostrophes stands for one apostrophe.
  Token StringLiteral() {
    const std::size_t start = pos_;
    for (std::size_t i = text_.find('\'', start + 1); i != std::string_view::npos;
         i = text_.find('\'', i + 2)) {
      if (i + 1 < text_.size() && text_[i + 1] == '\'') continue;
      pos_ = i + 1;
      Token token = Make(TokenKind::Text, start);
      token.text = text_.substr(start + 1, i - start - 1);
      return token;
    }
    throw StatementError("字符串没有结束：缺少右边的“'”（" + At(text_, start) + "）");
  }

  // Takes the whole run of characters that could belong to a number, so
  // that "12abc" or "1.2.3" is refused as one token rather than split.
  Token NumberLiteral() {
    if (std::optional<Token> plain = PlainNumber()) return *plain;
    const std::size_t start = pos_;
    if (text_[pos_] == '+' || text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      const bool exponentSign = (c == '+' || c == '-') && (text_[pos_ - 1] == 'e' || text_[pos_ - 1] == 'E');
      if (!(IsNumberRunCharacter(c) || exponentSign)) break;
      ++pos_;
    }
    Token token = Make(TokenKind::Number, start);
    if (IsNonFiniteWord(token.source)) {
      throw NonFiniteNumber("数值无效（非有限数）：" + Shown(token.source) + "（" +
                           At(text_, start) + "）");
    }
    std::string_view digits = token.source;
    if (digits[0] == '+') digits.remove_prefix(1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                              token.number, std::chars_format::general);
    // Past the words above, from_chars takes exactly the decimal numbers
    // whole; the grammar is checked apart only to tell what went wrong.
    if (error == std::errc() && end == digits.data() + digits.size()) return token;
    if (!IsDecimalNumber(token.source)) {
      throw StatementError("数值无效：" + Shown(token.source) + "（" + At(text_, start) + "）");
    }
    throw StatementError("数值超出可表示的范围：" + Shown(token.source) + "（" + At(text_, start) +
                         "）");
  }

  // The usual number, read in one pass: one from_chars takes whole, that
  // is finite and that the text ends right after. Anything else - a second
  // sign, a word, a number running on into letters, one out of range - is
  // left to the full reading, which tells what is wrong.
  std::optional<Token> PlainNumber() {
    const std::size_t start = pos_;
    std::size_t digitsAt = start;
    if (text_[digitsAt] == '+') {
      ++digitsAt;
      if (digitsAt < text_.size() && text_[digitsAt] == '-') return std::nullopt;
    }
    const char* const last = text_.data() + text_.size();
    double value = 0;
    const char* end = ReadShortDecimal(text_.data() + digitsAt, last, value);
    if (end == nullptr) {
      const auto [stop, error] =
          std::from_chars(text_.data() + digitsAt, last, value, std::chars_format::general);
      if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
      end = stop;
    }
    if (end != last && IsNumberRunCharacter(*end)) return std::nullopt;
    pos_ = static_cast<std::size_t>(end - text_.data());
    Token token = Make(TokenKind::Number, start);
    token.number = value;
    return token;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// ---- Statements ------------------------------------------------------------

class Parser {
 public:
  // Tokens are read one ahead of the parsing, not listed first: a row
  // statement holds a few hundred. Reading may start past a head already
  // read.
  explicit Parser(std::string_view text, std::size_t from = 0)
      : text_(text), lexer_(text, from), next_(lexer_.Next()) {}

  // Where the values of the row statement just read begin; 0 for any other
  // statement.
  std::size_t HeadEnd() const { return headEnd_; }

  Statement Parse() {
    const Token& first = Peek();
    if (first.kind == TokenKind::End) throw StatementError("语句为空");
    if (IsKeyword(first, "CREATE")) return ParseCreateTable();
    if (IsKeyword(first, "INSERT")) {
      InsertRow statement;
      headEnd_ = ParseInsertHead(statement);
      ParseInsertValues(statement);
      return statement;
    }
    throw StatementError("不支持的语句 " + Shown(first.source) +
                         "：只能是 CREATE TABLE 或 INSERT INTO");
  }

  // Reads the values after the head, up to the end of the statement.
  void ParseInsertValues(InsertRow& statement) {
    const std::size_t columns = statement.columns->size();
    statement.values.reserve(columns);  // one value per column, when well formed
    do {
      statement.values.push_back(TakeValue());
    } while (TakeIf(TokenKind::Comma));
    const std::size_t closeAt = Peek().offset;
    Expect(TokenKind::RightParen, "“,”或“)”");
    if (statement.values.size() != columns) {
      throw StatementError("列名有 " + std::to_string(columns) + " 个，值却有 " +
                           std::to_string(statement.values.size()) + " 个（" +
                           At(text_, closeAt) + "）");
    }
    ExpectEnd();
  }

 private:
  CreateTable ParseCreateTable() {
    CreateTable statement;
    Advance();
    ExpectKeyword("TABLE");
    statement.table = TakeName("表名");
    Expect(TokenKind::LeftParen, "“(”");
    std::vector<NameAt> names;
    do {
      const std::size_t at = Peek().offset;
      const std::string_view name = TakeName("列名");
      names.push_back({name, at});
      ColumnDefinition column;
      column.name = std::string(name);
      column.type = TakeColumnType();
      statement.columns.push_back(std::move(column));
    } while (TakeIf(TokenKind::Comma));
    Expect(TokenKind::RightParen, "“,”或“)”");
    RequireDistinctColumns(names);
    ExpectEnd();
    return statement;
  }

  // Reads "INSERT INTO t(a, b) VALUES (" and tells where the values begin.
  std::size_t ParseInsertHead(InsertRow& statement) {
    Advance();
    ExpectKeyword("INTO");
    statement.table = TakeName("表名");
    Expect(TokenKind::LeftParen, "“(”");
    std::vector<NameAt> names;
    names.reserve(MostItems());
    auto columns = std::make_shared<std::vector<std::string>>();
    columns->reserve(names.capacity());
    do {
      const std::size_t at = Peek().offset;
      const std::string_view name = TakeName("列名");
      names.push_back({name, at});
      columns->emplace_back(name);
    } while (TakeIf(TokenKind::Comma));
    Expect(TokenKind::RightParen, "“,”或“)”");
    RequireDistinctColumns(names);
    statement.columns = std::move(columns);
    ExpectKeyword("VALUES");
    const std::size_t valuesAt = Peek().offset + 1;
    Expect(TokenKind::LeftParen, "“(”");
    return valuesAt;
  }

  xls::CellValue TakeValue() {
    const Token& token = Peek();
    if (token.kind == TokenKind::Text) return xls::CellValue::Text(Unquoted(Take().text));
    if (token.kind == TokenKind::Number) return xls::CellValue::Number(Take().number);
    if (token.kind == TokenKind::Name && IsNonFiniteWord(token.source)) {
      throw NonFiniteNumber("数值无效（非有限数）：" + Shown(token.source) + "（" +
                           At(text_, token.offset) + "）");
    }
    Fail(token, "字符串（'…'）或数值");
  }

  ColumnType TakeColumnType() {
    const Token& token = Peek();
    if (!IsKeyword(token, "TEXT") && !IsKeyword(token, "NUMBER")) {
      Fail(token, "列类型 TEXT 或 NUMBER");
    }
    const ColumnType type = IsKeyword(token, "TEXT") ? ColumnType::Text : ColumnType::Number;
    Advance();
    return type;
  }

  // No list of the statement holds more items than it has commas, plus one:
  // room for the column names at once.
  std::size_t MostItems() const {
    return static_cast<std::size_t>(std::count(text_.begin(), text_.end(), ',')) + 1;
  }

  // A column name as written, and where.
  struct NameAt {
    std::string_view name;
    std::size_t offset;
  };

  // No column may be named twice, whatever the case of its letters. The
  // names are ordered by the hash that all matching names share, so that a
  // name is compared in full only with those of its hash; the first name
  // that repeats an earlier one is told.
  void RequireDistinctColumns(const std::vector<NameAt>& names) const {
    std::vector<std::pair<std::size_t, std::size_t>> byHash;  // hash, index
    byHash.reserve(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
      byHash.emplace_back(base::HashIgnoringAsciiCase(names[k].name), k);
    }
    std::sort(byHash.begin(), byHash.end());
    std::size_t repeat = names.size();
    for (std::size_t run = 0; run < byHash.size();) {
      std::size_t end = run + 1;
      while (end < byHash.size() && byHash[end].first == byHash[run].first) ++end;
      // Within a run the names stand in the statement's order.
      for (std::size_t later = run + 1; later < end; ++later) {
        for (std::size_t earlier = run; earlier < later; ++earlier) {
          if (base::EqualsIgnoringAsciiCase(names[byHash[earlier].second].name,
                                            names[byHash[later].second].name)) {
            repeat = std::min(repeat, byHash[later].second);
            break;
          }
        }
      }
      run = end;
    }
    if (repeat == names.size()) return;
    throw StatementError("列名“" + std::string(names[repeat].name) + "”重复出现（" +
                         At(text_, names[repeat].offset) + "）");
  }

  // The name as written in the statement, which outlives the parser.
  std::string_view TakeName(const char* what) {
    const Token& token = Peek();
    if (token.kind != TokenKind::Name && token.kind != TokenKind::QuotedName) Fail(token, what);
    return Take().text;
  }

  void ExpectKeyword(const char* keyword) {
    if (!IsKeyword(Peek(), keyword)) Fail(Peek(), keyword);
    Advance();
  }

  void Expect(TokenKind kind, const char* shown) {
    if (!TakeIf(kind)) Fail(Peek(), shown);
  }

  void ExpectEnd() const {
    const Token& token = Peek();
    if (token.kind == TokenKind::End) return;
    if (token.source == ";") {
      throw StatementError("语句末尾不能有“;”（" + At(text_, token.offset) + "）");
    }
    throw StatementError("语句在" + At(text_, token.offset) + "已经结束，后面却还有 " +
                         Shown(text_.substr(token.offset)));
  }

  [[noreturn]] void Fail(const Token& at, const std::string& expected) const {
    if (at.kind == TokenKind::End) throw StatementError("语句不完整：结尾处缺少" + expected);
    throw StatementError(At(text_, at.offset) + "应为" + expected + "，却是 " + Shown(at.source));
  }

  static bool IsKeyword(const Token& token, const char* keyword) {
    return token.kind == TokenKind::Name && base::EqualsIgnoringAsciiCase(token.source, keyword);
  }

  bool TakeIf(TokenKind kind) {
    if (Peek().kind != kind) return false;
    Advance();
    return true;
  }

  // A token is views into the text and a number: cheap to copy.
  const Token& Peek() const { return next_; }
  Token Take() { return std::exchange(next_, lexer_.Next()); }
  void Advance() { next_ = lexer_.Next(); }

  std::string_view text_;
  Lexer lexer_;
  Token next_;
  std::size_t headEnd_ = 0;
};

}  // namespace

Statement ParseStatement(std::string_view text) { return StatementReader().Read(text); }

// The same bytes give the same tokens, and the head ends on a "(", which no
// token runs on from: reading after it is reading the whole.
Statement StatementReader::Read(std::string_view text) {
  RequireWellFormedUtf8(text);
  if (!headText_.empty() && text.starts_with(headText_)) {
    InsertRow statement;
    statement.table = table_;
    statement.columns = columns_;
    Parser(text, headText_.size()).ParseInsertValues(statement);
    return statement;
  }
  Parser parser(text);
  Statement statement = parser.Parse();
  if (const auto* insert = std::get_if<InsertRow>(&statement)) {
    headText_.assign(text.substr(0, parser.HeadEnd()));
    table_ = insert->table;
    columns_ = insert->columns;
  }
  return statement;
}

std::string NumberRow::Text() const {
  std::string text;
  text.reserve(head.size() + numbers.size() * 16);
  text += head;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    if (k > 0) text += ',';
    base::AppendFixed(text, numbers[k], decimals);
  }
  text += ')';
  return text;
}

// A finite number's text is one number token, whose value is that text
// read back, and that text is what RoundedToDecimals gives; anything else
// (an unknown head, a count of values the columns do not match, a number
// whose text is "inf" or "nan") is read from the text, which tells the
// fault.
Statement StatementReader::Read(const NumberRow& row) {
  const bool plain = !headText_.empty() && row.head == headText_ &&
                     row.numbers.size() == columns_->size() &&
                     std::all_of(row.numbers.begin(), row.numbers.end(),
                                 [](double number) { return std::isfinite(number); });
  if (!plain) return Read(row.Text());
  InsertRow statement;
  statement.table = table_;
  statement.columns = columns_;
  // Made in place, a row of numbers costs no copy of a cell.
  statement.values.resize(row.numbers.size());
  for (std::size_t k = 0; k < row.numbers.size(); ++k) {
    statement.values[k].kind = xls::CellKind::Number;
    statement.values[k].number = base::RoundedToDecimals(row.numbers[k], row.decimals);
  }
  return statement;
}

}  // namespace sql
