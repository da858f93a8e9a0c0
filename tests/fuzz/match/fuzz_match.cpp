// Any pattern against any text, in both dialects. Input: one byte whose low
// bit picks the dialect, then the pattern, a 0 byte, and the text.
//
// On a match the span must lie inside the text, begin and end on character
// boundaries, and its byte and character counts must agree with the
// characters it covers. A pattern without "$" and "|" means the same in both
// dialects. Every search must give the result of the plain reading of the
// compiled words wherever that finishes, and the Pike VM that of the
// automatic one everywhere; no pattern of up to 256 compiled words gives up,
// and a pattern compiled once gives what matchPattern gives (its search in
// bytes the same outcome and byte fields), also on the text with the
// pattern's bytes joined to it, where a literal pattern is found.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "match/check/search_engine.h"
#include "match/compile.h"
#include "match/compiled_pattern.h"
#include "match/find_match.h"
#include "match/limits.h"
#include "match/pattern_match.h"
#include "platform/sjis.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Byte offsets of the character boundaries of the text, as the matcher reads
// it: a lead byte takes the next byte, a lone lead byte at the end is dropped.
std::vector<std::size_t> boundaries(const std::string& text) {
  std::vector<std::size_t> at{0};
  std::size_t k = 0;
  while (k < text.size()) {
    bool twoBytes = platform::is_sjis_lead(static_cast<unsigned char>(text[k]));
    if (twoBytes && k + 1 == text.size()) break;
    k += twoBytes ? 2 : 1;
    at.push_back(k);
  }
  return at;
}

bool sameSpan(const MatchSpan& a, const MatchSpan& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  PatternDialect dialect = (data[0] & 1) ? PatternDialect::webpatrol : PatternDialect::extmend;
  const char* rest = reinterpret_cast<const char*>(data + 1);
  std::size_t restSize = size - 1;
  const void* zero = std::memchr(rest, 0, restSize);
  std::size_t patternSize = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - rest) : restSize;
  std::string pattern(rest, patternSize);
  std::string text;
  if (zero) {
    text.assign(rest + patternSize + 1, restSize - patternSize - 1);
    text.resize(std::strlen(text.c_str()));  // the text ends at its first 0 byte
  }

  MatchSpan span;
  std::int16_t result = matchPattern(&span, text.c_str(), pattern.c_str(), dialect);
  check(result == 0 || result == 1);
  if (result == 0) {
    check(span.byteOffset == 0 && span.charOffset == 0 && span.byteLength == 0 && span.charLength == 0);
  } else {
    std::vector<std::size_t> at = boundaries(text);
    std::size_t start = span.charOffset, end = std::size_t{span.charOffset} + span.charLength;
    check(end < at.size());
    check(at[start] == span.byteOffset);
    check(at[end] == std::size_t{span.byteOffset} + span.byteLength);
  }

  using match::MatchOutcome;
  using match::SearchEngine;
  MatchSpan automaticSpan, plainSpan, backtrackerSpan, pikeVmSpan;
  MatchOutcome automatic = match::findMatch(&automaticSpan, text.c_str(), pattern.c_str(), dialect);
  MatchOutcome plain = match::findMatchWith(SearchEngine::plain, &plainSpan, text.c_str(), pattern.c_str(), dialect);
  MatchOutcome backtracker =
      match::findMatchWith(SearchEngine::backtracker, &backtrackerSpan, text.c_str(), pattern.c_str(), dialect);
  MatchOutcome pikeVm = match::findMatchWith(SearchEngine::pikeVm, &pikeVmSpan, text.c_str(), pattern.c_str(), dialect);
  check((automatic == MatchOutcome::found) == (result == 1));
  check(sameSpan(automaticSpan, span));
  if (plain != MatchOutcome::gaveUp) {
    check(automatic == plain && sameSpan(automaticSpan, plainSpan));
    if (backtracker != MatchOutcome::gaveUp) check(backtracker == plain && sameSpan(backtrackerSpan, plainSpan));
  }
  if (pikeVm != MatchOutcome::gaveUp) check(pikeVm == automatic && sameSpan(pikeVmSpan, automaticSpan));

  std::uint16_t words[match::kMaxPatternWords];
  int wordCount = match::compilePattern(pattern.c_str(), dialect, words, match::kMaxPatternWords);
  if (wordCount >= 0 && wordCount <= 256) check(automatic != MatchOutcome::gaveUp && pikeVm != MatchOutcome::gaveUp);

  match::CompiledPattern compiled(pattern.c_str(), dialect);
  MatchSpan again;
  check(compiled.find(&again, text.c_str()) == automatic && sameSpan(again, span));
  // The search in bytes, given the length of a text that runs on past it
  // with a lead byte: nothing beyond the length may count.
  const std::string runOn = text + '\x82' + pattern;
  match::ByteSpan bytes;
  check(compiled.findBytes(&bytes, runOn.c_str(), text.size()) == automatic);
  check(bytes.byteOffset == span.byteOffset && bytes.byteLength == span.byteLength);

  // The pattern's own bytes in the text, after it and before it, so that a
  // literal pattern is met at a character boundary and astride one.
  for (const std::string& joined : {text + pattern, pattern + text}) {
    MatchSpan joinedSpan, joinedPlain;
    const MatchOutcome joinedOutcome = compiled.find(&joinedSpan, joined.c_str());
    const MatchOutcome plainOutcome = match::findWith(SearchEngine::plain, compiled, &joinedPlain, joined.c_str());
    if (plainOutcome != MatchOutcome::gaveUp) check(joinedOutcome == plainOutcome && sameSpan(joinedSpan, joinedPlain));
    const std::string joinedRunOn = joined + '\xA0' + pattern;
    check(compiled.findBytes(&bytes, joinedRunOn.c_str(), joined.size()) == joinedOutcome);
    check(bytes.byteOffset == joinedSpan.byteOffset && bytes.byteLength == joinedSpan.byteLength);
  }

  if (pattern.find_first_of("$|") == std::string::npos) {
    PatternDialect other = dialect == PatternDialect::extmend ? PatternDialect::webpatrol : PatternDialect::extmend;
    check(matchPattern(&again, text.c_str(), pattern.c_str(), other) == result);
    check(sameSpan(again, span));
  }
  return 0;
}
