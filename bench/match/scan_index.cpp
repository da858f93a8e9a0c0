// The survey's scanning loop over a large generated Shift-JIS index page:
// every piece searched for the board's key, the number after the first match
// read, the highest kept. Timed with matchPattern, Oniguruma (Shift-JIS
// encoding) and PCRE2 on the same pieces with the same pattern, each compiled
// once; prints one markdown row per key and peer, figures in MB/s, each the
// median of several runs, and the ratio of this matcher's time to the peer's.
//   bench_match [runs [key number]]   (the key number picks one key, for profiling)
#define PCRE2_CODE_UNIT_WIDTH 8
#include <oniguruma.h>
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "index_page.h"
#include "match/pattern_match.h"

namespace {

constexpr int kMessages = 16000;  // about 53,000 lines

// Reads the number after a match as the survey does: skip every byte that is
// not a digit, then take the digits.
int numberAfter(const char* piece, std::size_t length, std::size_t from) {
  while (from < length && (piece[from] < '0' || piece[from] > '9')) ++from;
  if (from == length) return 0;
  unsigned value = 0;
  while (from < length && piece[from] >= '0' && piece[from] <= '9') value = value * 10 + (piece[from++] - '0');
  return static_cast<int>(value);
}

// One engine: the byte just after the leftmost match in the piece, or -1.
using MatchEnd = std::function<long(const char* piece, std::size_t length)>;

int scan(const IndexPieces& pieces, const MatchEnd& matchEnd) {
  int highest = 0;
  for (std::size_t k = 0; k < pieces.offsets.size(); ++k) {
    const char* piece = pieces.bytes.data() + pieces.offsets[k];
    long end = matchEnd(piece, pieces.lengths[k]);
    if (end < 0) continue;
    int number = numberAfter(piece, pieces.lengths[k], static_cast<std::size_t>(end));
    if (number > highest) highest = number;
  }
  return highest;
}

double seconds(const IndexPieces& pieces, const MatchEnd& matchEnd, int& highest) {
  auto start = std::chrono::steady_clock::now();
  highest = scan(pieces, matchEnd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

struct Oniguruma {
  regex_t* regex = nullptr;
  OnigRegion* region = onig_region_new();
  explicit Oniguruma(const std::string& pattern) {
    OnigErrorInfo error;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.c_str());
    if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_SJIS, ONIG_SYNTAX_RUBY, &error) !=
        ONIG_NORMAL) {
      std::fprintf(stderr, "Oniguruma refuses %s\n", pattern.c_str());
      std::exit(1);
    }
  }
  ~Oniguruma() {
    onig_region_free(region, 1);
    onig_free(regex);
  }
  long operator()(const char* piece, std::size_t length) const {
    const auto* s = reinterpret_cast<const OnigUChar*>(piece);
    if (onig_search(regex, s, s + length, s, s + length, region, ONIG_OPTION_NONE) < 0) return -1;
    return region->end[0];
  }
};

struct Pcre2 {
  pcre2_code* code;
  pcre2_match_data* data;
  Pcre2(const std::string& pattern, bool jit) {
    int error;
    PCRE2_SIZE offset;
    code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), 0, &error, &offset, nullptr);
    if (!code) {
      std::fprintf(stderr, "PCRE2 refuses %s\n", pattern.c_str());
      std::exit(1);
    }
    if (jit && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "PCRE2 JIT unavailable\n");
      std::exit(1);
    }
    data = pcre2_match_data_create_from_pattern(code, nullptr);
  }
  ~Pcre2() {
    pcre2_match_data_free(data);
    pcre2_code_free(code);
  }
  long operator()(const char* piece, std::size_t length) const {
    if (pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(piece), length, 0, 0, data, nullptr) < 0) return -1;
    return static_cast<long>(pcre2_get_ovector_pointer(data)[1]);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  OnigEncoding encodings[] = {ONIG_ENCODING_SJIS};
  onig_initialize(encodings, 1);

  IndexPieces pieces = cutIntoPieces(makeIndexPage(kMessages));
  double megabytes = static_cast<double>(pieces.pageBytes) / 1e6;

  const char* keys[] = {"No\\.", "<a href=\"[^\"]*read\\.cgi\\?no="};
  int only = argc > 2 ? std::atoi(argv[2]) : -1;
  for (int k = 0; k < 2; ++k) {
    if (only >= 0 && k != only) continue;
    const char* key = keys[k];
    MatchEnd ours = [key](const char* piece, std::size_t) -> long {
      MatchSpan span;
      if (matchPattern(&span, piece, key, PatternDialect::webpatrol) <= 0) return -1;
      return span.byteOffset + span.byteLength;
    };
    Oniguruma onig(key);
    Pcre2 pcre(key, false), pcreJit(key, true);
    struct Peer {
      const char* name;
      MatchEnd matchEnd;
    } peers[] = {
        {"Oniguruma", std::cref(onig)},
        {"PCRE2", std::cref(pcre)},
        {"PCRE2 with JIT", std::cref(pcreJit)},
    };

    // The engines take turns within each round, so that a change in the
    // machine's load falls on all of them alike.
    std::vector<double> ourTimes, peerTimes[3];
    for (int run = 0; run < runs; ++run) {
      int highest = 0;
      ourTimes.push_back(seconds(pieces, ours, highest));
      if (highest != kMessages) {
        std::fprintf(stderr, "matchPattern found %d, not %d, with %s\n", highest, kMessages, key);
        return 1;
      }
      for (int p = 0; p < 3; ++p) {
        int peerHighest = 0;
        peerTimes[p].push_back(seconds(pieces, peers[p].matchEnd, peerHighest));
        if (peerHighest != highest) {
          std::fprintf(stderr, "%s found %d, not %d, with %s\n", peers[p].name, peerHighest, highest, key);
          return 1;
        }
      }
    }
    double ourTime = median(ourTimes);
    for (int p = 0; p < 3; ++p) {
      double peerTime = median(peerTimes[p]);
      std::printf("| scan a %zu-line Shift-JIS index page (%.1f MB, %zu pieces) for `%s` | %.0f MB/s | %s %.0f MB/s | %.2f |\n",
                  pieces.lines, megabytes, pieces.offsets.size(), key, megabytes / ourTime, peers[p].name,
                  megabytes / peerTime, ourTime / peerTime);
    }
  }
  onig_end();
  return 0;
}
