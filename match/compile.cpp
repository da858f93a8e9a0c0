// One pass from left to right. Groups and alternations are not compiled by
// recursion: each open group has a record in a fixed array, and the offsets of
// the alternation ends still waiting for the end of their sequence are chained
// through the offset words themselves.
#include "match/compile.h"

#include "match/char_codes.h"
#include "match/limits.h"

namespace match {
namespace {

constexpr std::uint16_t kNone = 0xFFFF;

// Bytes that stand for themselves wherever they are: neither an operator nor
// a lead byte nor the terminator.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (unsigned b = 1; b < 256; ++b) plain[b] = !platform::is_sjis_lead(static_cast<unsigned char>(b));
    for (const char* op = "()*+?|.$[\\"; *op; ++op) plain[static_cast<unsigned char>(*op)] = false;
  }
};
constexpr PlainBytes kPlain;

// The code of the escape "\" b for every b that needs no digits after it,
// 0 for the others (x, X, j, J, a lead byte, the terminator).
struct SimpleEscapes {
  std::uint16_t code[256] = {};
  constexpr SimpleEscapes() {
    for (unsigned b = 1; b < 256; ++b) {
      if (platform::is_sjis_lead(static_cast<unsigned char>(b))) continue;
      code[b] = static_cast<std::uint16_t>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
    }
    for (const char* c = "tT"; *c; ++c) code[static_cast<unsigned char>(*c)] = 0x09;
    for (const char* c = "nN"; *c; ++c) code[static_cast<unsigned char>(*c)] = 0x0A;
    for (const char* c = "rR"; *c; ++c) code[static_cast<unsigned char>(*c)] = 0x0D;
    for (const char* c = "xXjJ"; *c; ++c) code[static_cast<unsigned char>(*c)] = 0;
  }
};
constexpr SimpleEscapes kSimpleEscape;

// One open sequence: the whole pattern, or a group.
struct Sequence {
  std::uint16_t groupStart;   // first word of the group
  std::uint16_t altStart;     // first word of the current alternative
  std::uint16_t lastItem;     // first word of the last item, kNone when there is none
  std::uint16_t pendingEnds;  // last alternativeEnd offset to fill in, kNone when none
  bool hasItem;               // the current alternative holds an item (an empty group counts)
};

class Compiler {
 public:
  Compiler(const char* pattern, PatternDialect dialect, std::uint16_t* words, std::size_t capacity)
      : pattern_(reinterpret_cast<const unsigned char*>(pattern)),
        dialect_(dialect),
        words_(words),
        capacity_(capacity < kNone ? capacity : kNone - 1) {}

  int run();

 private:
  bool endsHere(bool inBracket) const;
  bool skipBracketEnd();
  std::uint16_t takeChar();
  std::uint16_t hexDigits(int count, bool inBracket);
  bool readEscape(bool inBracket, std::uint16_t& code);
  std::uint16_t dollarWord() const;

  void emit(std::uint16_t w);
  void emitCode(std::uint16_t code);
  void insertTwo(std::uint16_t at, std::uint16_t first, std::uint16_t second);
  void item(std::uint16_t start);
  void repeat(std::uint16_t op);
  void alternate();
  void finishAlternatives(Sequence& seq);
  void closeGroup();
  void compileBracket();

  Sequence& top() { return open_[depth_]; }

  const unsigned char* pattern_;
  std::size_t pos_ = 0;
  PatternDialect dialect_;
  std::uint16_t* words_;
  std::size_t capacity_;
  std::size_t count_ = 0;
  bool full_ = false;
  Sequence open_[kMaxGroupDepth + 1];
  std::size_t depth_ = 0;
};

// The end of the pattern; inside brackets a lead byte right before the
// terminator counts as the end too.
bool Compiler::endsHere(bool inBracket) const {
  unsigned char b = pattern_[pos_];
  if (b == 0) return true;
  return inBracket && platform::is_sjis_lead(b) && pattern_[pos_ + 1] == 0;
}

// At the end inside brackets: steps over a lone lead byte, so that the whole
// pattern ends with the bracket expression.
bool Compiler::skipBracketEnd() {
  if (!endsHere(true)) return false;
  if (pattern_[pos_] != 0) ++pos_;
  return true;
}

// The code of the character at pos_, which is not the end; a lead byte before
// the terminator is a character of its own, code lead * 256.
std::uint16_t Compiler::takeChar() {
  unsigned char b = pattern_[pos_];
  if (!platform::is_sjis_lead(b)) {
    ++pos_;
    return b;
  }
  unsigned char t = pattern_[pos_ + 1];
  if (t == 0) {
    ++pos_;
    return static_cast<std::uint16_t>(b << 8);
  }
  pos_ += 2;
  return doubleByteCode(b, t);
}

std::uint16_t Compiler::hexDigits(int count, bool inBracket) {
  unsigned value = 0;
  for (int place = 0; place < count; ++place) {
    value <<= 4;
    if (endsHere(inBracket)) continue;
    unsigned char b = pattern_[pos_];
    if (platform::is_sjis_lead(b)) {
      takeChar();
      continue;
    }
    ++pos_;
    if (b >= '0' && b <= '9') value |= b - '0';
    else if (b >= 'A' && b <= 'F') value |= b - 'A' + 10;
    else if (b >= 'a' && b <= 'f') value |= b - 'a' + 10;
  }
  return static_cast<std::uint16_t>(value);
}

// The escape after a "\"; false when the pattern ends there.
bool Compiler::readEscape(bool inBracket, std::uint16_t& code) {
  if (endsHere(inBracket)) return false;
  unsigned char b = pattern_[pos_];
  if (platform::is_sjis_lead(b)) {
    code = takeChar();
    return true;
  }
  ++pos_;
  switch (b) {
    case 't': case 'T': code = 0x09; break;
    case 'n': case 'N': code = 0x0A; break;
    case 'r': case 'R': code = 0x0D; break;
    case 'x': case 'X': code = hexDigits(2, inBracket) & 0xFF; break;
    case 'j': code = hexDigits(4, inBracket); break;
    case 'J': {
      std::uint16_t sjis = hexDigits(4, inBracket);
      code = doubleByteCode(static_cast<unsigned char>(sjis >> 8), static_cast<unsigned char>(sjis));
      break;
    }
    default: code = (b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b; break;
  }
  return true;
}

// webpatrol takes "$" for the end of the text only outside every group with
// nothing after it but the end of the pattern (a ")" ending the pattern and a
// final "\" count as nothing); extmend decides by what the compiled words put
// after it.
std::uint16_t Compiler::dollarWord() const {
  if (dialect_ == PatternDialect::extmend) return word::dollar;
  unsigned char next = pattern_[pos_];
  bool last = next == 0 || next == ')' || (next == '\\' && pattern_[pos_ + 1] == 0);
  return depth_ == 0 && last ? word::dollar : 0x0024;
}

void Compiler::emit(std::uint16_t w) {
  if (count_ >= capacity_) {
    full_ = true;
    return;
  }
  words_[count_++] = w;
}

void Compiler::emitCode(std::uint16_t code) {
  if (!isLiteralWord(code)) emit(word::escaped);
  emit(code);
}

void Compiler::insertTwo(std::uint16_t at, std::uint16_t first, std::uint16_t second) {
  if (count_ + 2 > capacity_) {
    full_ = true;
    return;
  }
  for (std::size_t k = count_; k-- > at;) words_[k + 2] = words_[k];
  words_[at] = first;
  words_[at + 1] = second;
  count_ += 2;
}

void Compiler::item(std::uint16_t start) {
  top().lastItem = start;
  top().hasItem = true;
}

void Compiler::repeat(std::uint16_t op) {
  std::uint16_t start = top().lastItem;
  auto length = static_cast<std::uint16_t>(count_ - start);
  insertTwo(start, op, static_cast<std::uint16_t>(length + 3));
  emit(op);
  emit(static_cast<std::uint16_t>(-(length + 1)));
}

// "|": the current alternative becomes the left side; the rest of the
// sequence is the right side. Its end offset is filled in when the sequence
// ends; until then it holds the position of the previous pending one.
void Compiler::alternate() {
  Sequence& seq = top();
  auto length = static_cast<std::uint16_t>(count_ - seq.altStart);
  insertTwo(seq.altStart, word::alternative, static_cast<std::uint16_t>(length + 3));
  emit(word::alternativeEnd);
  emit(seq.pendingEnds);
  if (full_) return;
  seq.pendingEnds = static_cast<std::uint16_t>(count_ - 1);
  seq.altStart = static_cast<std::uint16_t>(count_);
  seq.lastItem = kNone;
  seq.hasItem = false;
}

void Compiler::finishAlternatives(Sequence& seq) {
  for (std::uint16_t at = seq.pendingEnds; at != kNone;) {
    std::uint16_t previous = words_[at];
    words_[at] = static_cast<std::uint16_t>(count_ - at);
    at = previous;
  }
  seq.pendingEnds = kNone;
}

void Compiler::closeGroup() {
  finishAlternatives(top());
  std::uint16_t start = top().groupStart;
  --depth_;
  top().lastItem = count_ > start ? start : kNone;  // an empty group leaves nothing to repeat
  top().hasItem = true;
}

void Compiler::compileBracket() {
  emit(word::bracket);
  auto offsetWord = static_cast<std::uint16_t>(count_);
  emit(0);
  std::uint16_t previousAt = kNone;  // words of the previous member
  std::uint16_t previousCode = 0;
  while (!full_) {
    if (skipBracketEnd()) break;
    unsigned char b = pattern_[pos_];
    if (b == ']') {
      ++pos_;
      break;
    }
    std::uint16_t code;
    if (b == '-') {
      ++pos_;
      if (previousAt == kNone) {
        emit('-');
        continue;
      }
      if (skipBracketEnd()) break;  // a "-" before the end is dropped
      unsigned char next = pattern_[pos_];
      if (next == ']') {
        ++pos_;
        break;
      }
      std::uint16_t bound;
      if (next == '\\') {
        ++pos_;
        if (!readEscape(true, bound)) {
          skipBracketEnd();
          break;
        }
      } else {
        bound = takeChar();
      }
      count_ = previousAt;
      emit(word::range);
      emit(previousCode);
      emit(bound);
      previousAt = kNone;
      continue;
    }
    if (b == '\\') {
      ++pos_;
      if (!readEscape(true, code)) {
        skipBracketEnd();
        break;
      }
    } else {
      code = takeChar();
    }
    previousAt = static_cast<std::uint16_t>(count_);
    previousCode = code;
    emitCode(code);
  }
  emit(word::end);
  if (!full_) words_[offsetWord] = static_cast<std::uint16_t>(count_ - offsetWord);
}

int Compiler::run() {
  if (pattern_[0] == '^') {
    emit(word::startAnchor);
    pos_ = 1;
  }
  open_[0] = {0, static_cast<std::uint16_t>(count_), kNone, kNone, false};
  for (;;) {
    if (full_) return -1;
    {
      // A run of plain characters and simple escapes, the bulk of most
      // patterns: one literal word each, the last of them the last item.
      std::size_t count = count_, pos = pos_;
      for (std::uint16_t* const limit = words_ + capacity_;;) {
        unsigned char c = pattern_[pos];
        std::uint16_t code;
        if (kPlain.plain[c]) {
          code = c;
          ++pos;
        } else if (c == '\\' && (code = kSimpleEscape.code[pattern_[pos + 1]]) != 0) {
          pos += 2;
        } else {
          break;
        }
        std::uint16_t* at = words_ + count;
        if (at == limit) return -1;
        *at = code;
        ++count;
      }
      if (count != count_) {
        count_ = count;
        pos_ = pos;
        item(static_cast<std::uint16_t>(count - 1));
        continue;
      }
    }
    unsigned char b = pattern_[pos_];
    if (b == 0) break;
    auto start = static_cast<std::uint16_t>(count_);
    if (platform::is_sjis_lead(b)) {
      emitCode(takeChar());
      item(start);
      continue;
    }
    ++pos_;
    switch (b) {
      case ')':
        if (depth_ == 0) goto done;  // closes no group: the pattern ends here
        closeGroup();
        break;
      case '(':
        if (depth_ == kMaxGroupDepth) return -1;
        open_[++depth_] = {start, start, kNone, kNone, false};
        break;
      case '*':
      case '+':
      case '?':
        if (top().lastItem != kNone) repeat(static_cast<std::uint16_t>(b << 8));
        break;
      case '|':
        if (dialect_ == PatternDialect::extmend || top().hasItem) alternate();
        break;
      case '.':
        emit(word::any);
        item(start);
        break;
      case '$':
        emit(dollarWord());
        item(start);
        break;
      case '[':
        compileBracket();
        item(start);
        break;
      case '\\': {
        std::uint16_t code;
        if (readEscape(false, code)) {
          emitCode(code);
          item(start);
        }
        break;
      }
      default:
        emitCode(b);
        item(start);
        break;
    }
  }
done:
  while (depth_ > 0) closeGroup();
  finishAlternatives(open_[0]);
  emit(word::end);
  return full_ ? -1 : static_cast<int>(count_);
}

}  // namespace

int compilePattern(const char* pattern, PatternDialect dialect, std::uint16_t* words,
                   std::size_t capacity) {
  return Compiler(pattern, dialect, words, capacity).run();
}

}  // namespace match
