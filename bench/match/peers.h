// The engines the matcher is timed against, each with its pattern compiled
// once: Oniguruma with its Shift-JIS encoding, and PCRE2 on the bytes, with
// and without its JIT.
#pragma once
#define PCRE2_CODE_UNIT_WIDTH 8
#include <oniguruma.h>
#include <pcre2.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

// What a search gives: the byte just after the leftmost match, no match, or
// that the engine stopped at its own work bound.
inline constexpr long kNoMatch = -1;
inline constexpr long kGaveUp = -2;

class Oniguruma {
 public:
  explicit Oniguruma(const std::string& pattern, OnigSyntaxType* syntax = ONIG_SYNTAX_RUBY) {
    OnigErrorInfo error;
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.c_str());
    if (onig_new(&regex_, p, p + pattern.size(), ONIG_OPTION_NONE, ONIG_ENCODING_SJIS, syntax, &error) !=
        ONIG_NORMAL) {
      std::fprintf(stderr, "Oniguruma refuses %s\n", pattern.c_str());
      std::exit(1);
    }
  }
  ~Oniguruma() {
    onig_region_free(region_, 1);
    onig_free(regex_);
  }
  Oniguruma(const Oniguruma&) = delete;
  Oniguruma& operator=(const Oniguruma&) = delete;

  long operator()(const char* text, std::size_t length) const {
    const auto* s = reinterpret_cast<const OnigUChar*>(text);
    int at = onig_search(regex_, s, s + length, s, s + length, region_, ONIG_OPTION_NONE);
    if (at == ONIG_MISMATCH) return kNoMatch;
    if (at < 0) return kGaveUp;
    return region_->end[0];
  }

 private:
  regex_t* regex_ = nullptr;
  OnigRegion* region_ = onig_region_new();
};

class Pcre2 {
 public:
  Pcre2(const std::string& pattern, bool jit) {
    int error;
    PCRE2_SIZE offset;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), 0, &error, &offset, nullptr);
    if (!code_) {
      std::fprintf(stderr, "PCRE2 refuses %s\n", pattern.c_str());
      std::exit(1);
    }
    if (jit && pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) {
      std::fprintf(stderr, "PCRE2 JIT unavailable\n");
      std::exit(1);
    }
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~Pcre2() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  Pcre2(const Pcre2&) = delete;
  Pcre2& operator=(const Pcre2&) = delete;

  long operator()(const char* text, std::size_t length) const {
    int result = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text), length, 0, 0, data_, nullptr);
    if (result == PCRE2_ERROR_NOMATCH) return kNoMatch;
    if (result < 0) return kGaveUp;
    return static_cast<long>(pcre2_get_ovector_pointer(data_)[1]);
  }

 private:
  pcre2_code* code_;
  pcre2_match_data* data_;
};
