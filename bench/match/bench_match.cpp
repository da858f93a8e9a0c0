// The matcher side by side with Oniguruma (Shift-JIS) and PCRE2 (with and
// without its JIT) on the shapes of work its callers meet:
//   - the survey's scan of a large generated index page, piece by piece;
//   - a key at the end of a 255- and a 1,023-byte text, ASCII and Shift-JIS,
//     the text full of near misses (other links, words beginning with "No");
//   - alternations of 4, 16 and 64 literal words, the last one at the end of
//     a 255-byte Shift-JIS text;
//   - patterns that make a backtracking search cubic or exponential;
//   - extmend's names: short symbol names, each searched in turn with a
//     prefix and with a real pattern.
// The peers compile each pattern once. This matcher is timed three ways:
// through matchPattern, which compiles on every call; through
// CompiledPattern::find, compiled once, with the whole span (characters
// counted) of a zero-terminated text; and through CompiledPattern::findBytes,
// the survey's search: compiled once, handed the text's length, the match
// in bytes only. Every engine must find the same match. The engines take
// turns in each round; figures are medians over the rounds. One markdown row
// per workload and peer; the ratios are this matcher's time over the peer's
// (matchPattern, then compiled once; the survey's search).
//   bench_match [rounds [workload number, or first-last]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "index_page.h"
#include "japanese.h"
#include "match/compiled_pattern.h"
#include "peers.h"
#include "texts.h"

namespace {

using Search = std::function<long(const char* text, std::size_t length)>;

// Engines 0 to 2 are this matcher; the peers begin here.
constexpr std::size_t kFirstPeer = 3;

struct Engine {
  const char* name;
  Search search;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double secondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string duration(double seconds) {
  char text[32];
  if (seconds < 1e-6) std::snprintf(text, sizeof text, "%.0f ns", seconds * 1e9);
  else if (seconds < 1e-3) std::snprintf(text, sizeof text, "%.1f µs", seconds * 1e6);
  else std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

// The six engines on one pattern: this matcher three times, then the peers.
// PCRE2 takes the pattern's bytes as they are, or bytes, the same search
// spelt out for a reader of bytes; Oniguruma the pattern in its Ruby syntax
// or, for the Japanese shapes, in its POSIX extended one.
struct Engines {
  explicit Engines(const std::string& source, PatternDialect dialect = PatternDialect::webpatrol)
      : Engines(source, source, ONIG_SYNTAX_RUBY, dialect) {}
  explicit Engines(const ShiftJisPattern& japanese)
      : Engines(japanese.pattern, japanese.bytes, ONIG_SYNTAX_POSIX_EXTENDED, PatternDialect::webpatrol) {}
  Engines(const std::string& source, const std::string& bytes, OnigSyntaxType* syntax, PatternDialect dialect)
      : pattern(source), compiled(source.c_str(), dialect), onig(source, syntax), pcre(bytes, false),
        jit(bytes, true) {
    const std::string key = source;
    all = {
        {"matchPattern",
         [key, dialect](const char* text, std::size_t) -> long {
           MatchSpan span;
           if (matchPattern(&span, text, key.c_str(), dialect) <= 0) return kNoMatch;
           return span.byteOffset + span.byteLength;
         }},
        {"compiled once",
         [this](const char* text, std::size_t) -> long {
           MatchSpan span;
           match::MatchOutcome outcome = compiled.find(&span, text);
           if (outcome == match::MatchOutcome::gaveUp) return kGaveUp;
           if (outcome != match::MatchOutcome::found) return kNoMatch;
           return span.byteOffset + span.byteLength;
         }},
        {"survey's search",
         [this](const char* text, std::size_t length) -> long {
           match::ByteSpan span;
           match::MatchOutcome outcome = compiled.findBytes(&span, text, length);
           if (outcome == match::MatchOutcome::gaveUp) return kGaveUp;
           if (outcome != match::MatchOutcome::found) return kNoMatch;
           return span.byteOffset + span.byteLength;
         }},
        {"Oniguruma", std::cref(onig)},
        {"PCRE2", std::cref(pcre)},
        {"PCRE2 with JIT", std::cref(jit)},
    };
  }
  Engines(const Engines&) = delete;
  Engines& operator=(const Engines&) = delete;

  std::string pattern;
  match::CompiledPattern compiled;
  Oniguruma onig;
  Pcre2 pcre, jit;
  std::vector<Engine> all;
};

// Prints the rows of one workload from each engine's median figure; with
// rates, figures are MB/s, else seconds per call.
void printRows(const std::string& workload, const std::vector<double>& figures, const std::vector<bool>& gaveUp,
               bool rates, const Engines& engines) {
  auto show = [&](std::size_t e) {
    char text[48];
    if (rates) std::snprintf(text, sizeof text, "%.0f MB/s", figures[e]);
    std::string shown = rates ? std::string(text) : duration(figures[e]);
    return gaveUp[e] ? "gives up after " + shown : shown;
  };
  // Time over time: for rates the inverse.
  auto ratio = [&](std::size_t ours, std::size_t peer) {
    return rates ? figures[peer] / figures[ours] : figures[ours] / figures[peer];
  };
  for (std::size_t peer = kFirstPeer; peer < engines.all.size(); ++peer) {
    std::printf("| %s | %s (compiled once %s; survey's search, bytes only %s) | %s %s | %.2f (%.2f; %.2f) |\n",
                workload.c_str(), show(0).c_str(), show(1).c_str(), show(2).c_str(), engines.all[peer].name,
                show(peer).c_str(), ratio(0, peer), ratio(1, peer), ratio(2, peer));
  }
  std::fflush(stdout);
}

// Each engine's median time per search over the rounds, the engines taking
// turns in each round; batch(e, search) runs a batch of engine e's searches
// and gives how many.
std::vector<double> medianTimes(const Engines& engines, int rounds,
                                const std::function<double(std::size_t, const Search&)>& batch) {
  std::vector<std::vector<double>> times(engines.all.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t e = 0; e < engines.all.size(); ++e) {
      double searches = 0;
      const double seconds = secondsOf([&] { searches = batch(e, engines.all[e].search); });
      times[e].push_back(seconds / searches);
    }
  }
  std::vector<double> figures;
  for (auto& t : times) figures.push_back(median(t));
  return figures;
}

// One text, one call at a time.
void timeShape(const std::string& workload, const Engines& engines, const std::string& text, int rounds) {
  const std::string& pattern = engines.pattern;
  const std::size_t count = engines.all.size();
  std::vector<long> results(count);
  std::vector<bool> gaveUp(count);
  std::vector<int> reps(count);
  for (std::size_t e = 0; e < count; ++e) {
    double once = secondsOf([&] { results[e] = engines.all[e].search(text.c_str(), text.size()); });
    gaveUp[e] = results[e] == kGaveUp;
    reps[e] = static_cast<int>(std::clamp(2e-3 / std::max(once, 1e-9), 1.0, 200000.0));
  }
  if (gaveUp[1]) {
    std::fprintf(stderr, "this matcher gave up on %s: %s\n", workload.c_str(), pattern.c_str());
    std::exit(1);
  }
  for (std::size_t e = 0; e < count; ++e) {
    if (!gaveUp[e] && results[e] != results[1]) {
      std::fprintf(stderr, "%s found %ld, not %ld, on %s\n", engines.all[e].name, results[e], results[1],
                   workload.c_str());
      std::exit(1);
    }
  }
  const std::vector<double> figures = medianTimes(engines, rounds, [&](std::size_t e, const Search& search) {
    for (int k = 0; k < reps[e]; ++k) search(text.c_str(), text.size());
    return static_cast<double>(reps[e]);
  });
  printRows(workload, figures, gaveUp, false, engines);
}

void timeShape(const std::string& workload, const std::string& pattern, const std::string& text, int rounds) {
  timeShape(workload, Engines(pattern), text, rounds);
}

// Every piece of a page searched on its own, as the survey searches them
// with a key that is no number's; time per piece. Every engine must find the
// same match in every piece.
void timePieces(const std::string& workload, const ShiftJisPattern& japanese, const IndexPieces& pieces, int rounds) {
  Engines engines(japanese);
  const std::size_t count = engines.all.size();
  auto scan = [&](const Search& search) {
    long found = 0;
    for (std::size_t k = 0; k < pieces.offsets.size(); ++k) {
      const long end = search(pieces.bytes.data() + pieces.offsets[k], pieces.lengths[k]);
      if (end >= 0) found += 1 + end;
    }
    return found;
  };
  const long expected = scan(engines.all[1].search);
  for (std::size_t e = 0; e < count; ++e) {
    if (scan(engines.all[e].search) != expected) {
      std::fprintf(stderr, "%s finds other matches than this matcher on %s\n", engines.all[e].name, workload.c_str());
      std::exit(1);
    }
  }
  const std::vector<double> figures = medianTimes(engines, rounds, [&](std::size_t, const Search& search) {
    scan(search);
    return static_cast<double>(pieces.offsets.size());
  });
  printRows(workload, figures, std::vector<bool>(count, false), false, engines);
}

// extmend's loop: every name of a module searched in turn, in its dialect;
// time per name. Every engine must find the same match in every name.
void timeNames(const std::string& pattern, const std::vector<std::string>& names, int rounds) {
  constexpr int kPasses = 20;  // over all names, per round
  Engines engines(pattern, PatternDialect::extmend);
  const std::size_t count = engines.all.size();
  for (std::size_t e = 0; e < count; ++e) {
    for (const std::string& name : names) {
      const long found = engines.all[e].search(name.c_str(), name.size());
      if (found != engines.all[1].search(name.c_str(), name.size())) {
        std::fprintf(stderr, "%s found %ld in %s with %s\n", engines.all[e].name, found, name.c_str(), pattern.c_str());
        std::exit(1);
      }
    }
  }
  const std::vector<double> figures = medianTimes(engines, rounds, [&](std::size_t, const Search& search) {
    for (int pass = 0; pass < kPasses; ++pass)
      for (const std::string& name : names) search(name.c_str(), name.size());
    return kPasses * static_cast<double>(names.size());
  });
  printRows("`" + pattern + "` on each of " + std::to_string(names.size()) + " symbol names (6 to 20 bytes), per name",
            figures, std::vector<bool>(count, false), false, engines);
}

// The survey's loop: every piece searched, the number after the first match
// read, the highest kept.
int scanPieces(const IndexPieces& pieces, const Search& search) {
  int highest = 0;
  for (std::size_t k = 0; k < pieces.offsets.size(); ++k) {
    const char* piece = pieces.bytes.data() + pieces.offsets[k];
    const std::size_t length = pieces.lengths[k];
    long end = search(piece, length);
    if (end < 0) continue;
    std::size_t at = static_cast<std::size_t>(end);
    while (at < length && (piece[at] < '0' || piece[at] > '9')) ++at;
    int number = 0;
    while (at < length && piece[at] >= '0' && piece[at] <= '9') number = number * 10 + (piece[at++] - '0');
    highest = std::max(highest, number);
  }
  return highest;
}

void timeIndexPage(const IndexPieces& pieces, int messages, const std::string& key, int rounds) {
  Engines engines(key);
  const std::size_t count = engines.all.size();
  const double megabytes = static_cast<double>(pieces.pageBytes) / 1e6;
  std::vector<std::vector<double>> rates(count);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t e = 0; e < count; ++e) {
      int highest = 0;
      double seconds = secondsOf([&] { highest = scanPieces(pieces, engines.all[e].search); });
      if (highest != messages) {
        std::fprintf(stderr, "%s found %d, not %d, with %s\n", engines.all[e].name, highest, messages, key.c_str());
        std::exit(1);
      }
      rates[e].push_back(megabytes / seconds);
    }
  }
  std::vector<double> figures;
  for (auto& r : rates) figures.push_back(median(r));
  char workload[160];
  std::snprintf(workload, sizeof workload, "scan a %zu-line Shift-JIS index page (%.1f MB, %zu pieces) for `%s`",
                pieces.lines, megabytes, pieces.offsets.size(), key.c_str());
  printRows(workload, figures, std::vector<bool>(count, false), true, engines);
}

std::string alternation(std::size_t words) {
  std::string pattern;
  for (const std::string& word : alternationWords(words)) pattern += (pattern.empty() ? "" : "|") + word;
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  // Workloads from first to last, all of them by default.
  std::size_t first = 0, last = ~std::size_t{0};
  if (argc > 2) {
    const char* dash = std::strchr(argv[2], '-');
    first = static_cast<std::size_t>(std::atoi(argv[2]));
    last = dash ? static_cast<std::size_t>(std::atoi(dash + 1)) : first;
  }
  OnigEncoding encodings[] = {ONIG_ENCODING_SJIS};
  onig_initialize(encodings, 1);

  constexpr int kMessages = 16000;  // about 53,000 lines
  const IndexPieces pieces = cutIntoPieces(makeIndexPage(kMessages));
  const std::string number = "No.";
  const std::string href = "<a href=\"[^\"]*read\\.cgi\\?no=";
  const std::string link = "<a href=\"/cgi-bin/bbs/read.cgi?no=1234\">";

  std::vector<std::function<void()>> workloads = {
      [&] { timeIndexPage(pieces, kMessages, "No\\.", rounds); },
      [&] { timeIndexPage(pieces, kMessages, href, rounds); },
  };
  for (bool shiftJis : {false, true}) {
    for (std::size_t length : {255u, 1023u}) {
      const char* kind = shiftJis ? "Shift-JIS" : "ASCII";
      workloads.push_back([=, &number] {
        timeShape("`No\\.` at the end of a " + std::to_string(length) + "-byte " + kind + " text", "No\\.",
                  textEndingWith(number + "1234", length, shiftJis), rounds);
      });
      workloads.push_back([=, &href, &link] {
        timeShape("`" + href + "` at the end of a " + std::to_string(length) + "-byte " + kind + " text", href,
                  textEndingWith(link, length, shiftJis), rounds);
      });
    }
  }
  for (std::size_t words : {4u, 16u, 64u}) {
    workloads.push_back([=] {
      timeShape("alternation of " + std::to_string(words) + " words, the last at the end of a 255-byte Shift-JIS text",
                alternation(words), textEndingWith(alternationWords(words).back(), 255, true), rounds);
    });
  }
  for (std::size_t length : {255u, 1023u}) {
    const std::string n = std::to_string(length);
    workloads.push_back([=] {
      timeShape("`.*a.*a.*b` on " + n + " × `a`", ".*a.*a.*b", std::string(length, 'a'), rounds);
    });
    workloads.push_back([=] {
      timeShape("`.*a.*a.*b$` on " + n + " characters, `ba` at the end", ".*a.*a.*b$",
                std::string(length - 2, 'a') + "ba", rounds);
    });
    workloads.push_back([=] {
      timeShape("`.*a.*a.*b.$` on " + n + " characters, `b` at the end", ".*a.*a.*b.$",
                std::string(length - 1, 'a') + "b", rounds);
    });
    workloads.push_back([=] {
      timeShape("`(a*)*b` on " + n + " characters, `xb` at the end", "(a*)*b", std::string(length - 2, 'a') + "xb",
                rounds);
    });
  }
  const std::vector<std::string> names = symbolNames(4000);
  for (const char* pattern : {"^_ext", "^_(ext|pub)[a-z]*_0*[1-9][0-9]*$"})
    workloads.push_back([=, &names] { timeNames(pattern, names, rounds); });

  // The Japanese shapes: a 1 MB index page laid out as a table, its pieces
  // searched one by one, and Japanese lines and words.
  const IndexPieces table = cutIntoPieces(makeTablePage(1000000), true);
  std::string keyLast = makeTablePage(1000000);
  keyLast.insert(keyLast.size() - 1, absentKey().pattern);
  const IndexPieces tableKeyLast = cutIntoPieces(keyLast, true);
  const std::string pieceCount = std::to_string(table.offsets.size());
  const std::string onTable = " on each of " + pieceCount + " pieces of a 1 MB Shift-JIS index page, per piece";
  workloads.push_back([=, &table] { timePieces("a Shift-JIS literal that never matches (`最終記事番号`)" + onTable, absentKey(), table, rounds); });
  workloads.push_back([=, &tableKeyLast] {
    timePieces("that literal only at the very end of the page" + onTable, absentKey(), tableKeyLast, rounds);
  });
  for (std::size_t length : {255u, 1023u}) {
    workloads.push_back([=] {
      timeShape("`最終記事番号` at the end of a " + std::to_string(length) + "-byte Shift-JIS text",
                Engines(absentKey()), textEndingWith(absentKey().pattern, length, true), rounds);
    });
  }
  for (std::size_t count : {4u, 16u, 64u}) {
    workloads.push_back([=] {
      const std::vector<std::string> words = kanjiWords(count);
      timeShape("alternation of " + std::to_string(count) +
                    " kanji words, the last at the end of a 255-byte Shift-JIS text",
                Engines(alternationOf(words)), textEndingWith(words.back(), 255, true), rounds);
    });
  }
  workloads.push_back([=, &table] { timePieces("`[ぁ-ん]+記事`" + onTable, hiraganaWord(), table, rounds); });
  workloads.push_back([=, &table] {
    timePieces("`[^ぁ-ん<>]*番号`, never matches," + onTable, notHiraganaRun(), table, rounds);
  });
  const ShiftJisPattern cellNumber{"<td>[^<]*<b>No\\.", "<td>[^<]*<b>No\\."};
  for (std::size_t length : {255u, 1023u}) {
    workloads.push_back([=] {
      timeShape("`<td>[^<]*<b>No\\.` on a " + std::to_string(length) + "-byte line of table cells",
                Engines(cellNumber), cellsEndingWithNumber(length), rounds);
    });
  }
  workloads.push_back([=] {
    const ShiftJisPattern tagAt{">[^<]*@", ">[^<]*@"};
    timeShape("`>[^<]*@` on `(>あいう)*<@`, 254 bytes", Engines(tagAt), hiraganaTagsThenAt(255), rounds);
  });
  workloads.push_back([=, &table] {
    timePieces("`投稿者：<b>[^<]*</b> 削除`, never matches," + onTable, posterAndDelete(), table, rounds);
  });

  for (std::size_t k = 0; k < workloads.size(); ++k)
    if (k >= first && k <= last) workloads[k]();
  onig_end();
  return 0;
}
