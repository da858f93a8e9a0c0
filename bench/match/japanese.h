// The Japanese shapes of work, in Shift-JIS: an index page laid out as a
// table, kanji words for alternations, lines of table cells, and the
// patterns, each with what PCRE2 is given for it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// A pattern for this matcher and Oniguruma (Shift-JIS), and the same search
// for PCRE2, which reads bytes: Japanese characters as byte escapes, a
// class of characters as the byte sequences it takes.
struct ShiftJisPattern {
  std::string pattern;
  std::string bytes;
};

// A board's index page as a table of at least bytes bytes: a row per
// message with its number, title, author and date, and a line of Japanese
// text below some of them. No cell holds the key of absentKey, nor "番号".
std::string makeTablePage(std::size_t bytes);

// count distinct words of two or three kanji, none of which stands in the
// Japanese filler of textEndingWith (as bytes, astride characters or not).
std::vector<std::string> kanjiWords(std::size_t count);

// The words as one alternation.
ShiftJisPattern alternationOf(const std::vector<std::string>& words);

// A literal for PCRE2: every byte that is no letter, digit or blank escaped.
std::string byteLiteral(const std::string& text);

ShiftJisPattern absentKey();        // 最終記事番号
ShiftJisPattern hiraganaWord();     // [ぁ-ん]+記事
ShiftJisPattern notHiraganaRun();   // [^ぁ-ん<>]*番号
ShiftJisPattern posterAndDelete();  // 投稿者：<b>[^<]*</b> 削除

// A line of table cells of exactly length bytes ending with
// "<td>記事<b>No.1234": every earlier "<td>" is followed by a tag other than
// "<b>No." or by text and "</td>".
std::string cellsEndingWithNumber(std::size_t length);

// "(>あいう)*<@": ">あいう" over and over, then "<@", about length bytes.
std::string hiraganaTagsThenAt(std::size_t length);
