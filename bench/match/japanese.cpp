/*
 * Makes Shift-JIS texts and the patterns searched in them, each pattern spelt twice: once for
 * engines that read Shift-JIS characters, once in bytes for PCRE2. byteLiteral gives the literal
 * parts of the second spelling, and the pattern functions add the operators around them. Texts and
 * patterns depend on each other, since several searches must fail or match only at the end.
 */
#include "japanese.h"

#include <cstdint>
#include <cstdio>

#include "fixed_random.h"
#include "texts.h"

namespace {

const char* const kTitles[] = {"はじめまして", "Re: 今日の天気", "質問です（初心者）", "表示がおかしい件",
                               "オフ会のお知らせ", "Re: Re: 質問です", "雑談スレッド", "ソフトの不具合について"};
const char* const kNames[] = {"山田太郎", "佐藤花子", "名無しさん", "ねこ好き", "たなか", "管理人", "ｹﾞｽﾄ", "鈴木"};
const char* const kNotes[] = {
    "この記事には返信があります。", "こちらの記事もご覧ください。", "昨日の件ですが、無事に解決しました。",
    "ダウンロードしたファイルが開けません。", "表示が文字化けする場合は、ブラウザの設定を確認してください。",
    "DOS/V機で動かしています。メモリは640KBです。",
};
const char* const kDays[] = {"日", "月", "火", "水", "木", "金", "土"};

bool plainByte(unsigned char b) {
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') || b == ' ';
}

}  // namespace

std::string makeTablePage(std::size_t bytes) {
  FixedRandom random(0x9E3779B97F4A7C15ull);
  std::string page = "<html><head><title>雑談掲示板</title></head>\n<body>\n<table border=\"1\">\n";
  page += "<tr><th>No.</th><th>題名</th><th>投稿者</th><th>投稿日</th></tr>\n";
  char line[1024];
  for (int no = 1; page.size() < bytes; ++no) {
    std::snprintf(line, sizeof line,
                  "<tr><td>No.%d</td><td><a href=\"read.cgi?no=%d\">%s</a></td><td>投稿者：<b>%s</b></td>"
                  "<td>2026/%02u/%02u(%s) %02u:%02u</td></tr>\n",
                  no, no, kTitles[random.next(8)], kNames[random.next(8)], 1 + random.next(12),
                  1 + random.next(28), kDays[random.next(7)], random.next(24), random.next(60));
    page += line;
    if (random.next(3) == 0) {
      page += "<tr><td colspan=\"4\">";
      for (unsigned k = 1 + random.next(random.next(4) == 0 ? 8 : 2); k != 0; --k) page += kNotes[random.next(6)];
      page += "</td></tr>\n";
    }
  }
  page += "</table>\n</body></html>\n";
  return page;
}

std::vector<std::string> kanjiWords(std::size_t count) {
  // The filler the last word is put after, long enough for every text.
  const std::string filler = textEndingWith("", 4096, true);
  FixedRandom random(0x9E3779B97F4A7C15ull);
  std::vector<std::string> words;
  while (words.size() < count) {
    std::string word;
    for (unsigned k = 2 + random.next(2); k != 0; --k) {
      // Level-1 kanji: lead bytes 0x89 to 0x97, second bytes 0x40 to 0xFC
      // without 0x7F.
      word += static_cast<char>(0x89 + random.next(15));
      unsigned second = 0x40 + random.next(0xBC);
      word += static_cast<char>(second == 0x7F ? 0x80 : second);
    }
    // A word inside the filler would match before the end of the text. The search is by bytes, so
    // it also drops words that merely straddle characters there.
    bool fresh = filler.find(word) == std::string::npos;
    for (const std::string& other : words) fresh = fresh && other != word;
    if (fresh) words.push_back(word);
  }
  return words;
}

std::string byteLiteral(const std::string& text) {
  std::string out;
  char escape[8];
  for (unsigned char b : text) {
    if (plainByte(b)) {
      out += static_cast<char>(b);
    } else {
      // 記 is 8B 4C and becomes \x8BL, since its second byte is a plain letter.
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
    }
  }
  return out;
}

ShiftJisPattern alternationOf(const std::vector<std::string>& words) {
  ShiftJisPattern alternation;
  for (const std::string& word : words) {
    const char* bar = alternation.pattern.empty() ? "" : "|";
    alternation.pattern += bar + word;
    alternation.bytes += bar + byteLiteral(word);
  }
  return alternation;
}

// Nothing makeTablePage writes holds 番号, so this key is found only where a caller puts it.
ShiftJisPattern absentKey() { return {"最終記事番号", byteLiteral("最終記事番号")}; }

// ぁ to ん are 82 9F to 82 F1.
ShiftJisPattern hiraganaWord() { return {"[ぁ-ん]+記事", "(?:\\x82[\\x9F-\\xF1])+" + byteLiteral("記事")}; }

// あ, 82 A0, stops the run: the first and third branches leave out 82, and the second takes it only
// before a byte up to 9E or from F2.
ShiftJisPattern notHiraganaRun() {
  // A single-byte character other than < and >, a double-byte character of
  // lead byte 82 that is no hiragana, or any other double-byte character.
  return {"[^ぁ-ん<>]*番号",
          "(?:[\\x01-\\x3B\\x3D\\x3F-\\x80\\xA0-\\xDF\\xFD-\\xFF]|\\x82[\\x00-\\x9E\\xF2-\\xFF]|"
          "[\\x81\\x83-\\x9F\\xE0-\\xFC][\\x00-\\xFF])*" +
              byteLiteral("番号")};
}

// makeTablePage closes the cell straight after the bold name, so a search gets through the name
// and then fails at the space.
ShiftJisPattern posterAndDelete() {
  return {"投稿者：<b>[^<]*</b> 削除", byteLiteral("投稿者：") + "<b>[^<]*</b> " + byteLiteral("削除")};
}

std::string cellsEndingWithNumber(std::size_t length) {
  const std::string tail = "<td>記事<b>No.1234";
  // The first cell has bold text without No. and the last has No. without bold, so only the tail
  // fits the whole cell pattern.
  const char* const cells[] = {"<td><b>山田太郎</b></td>", "<td>はじめまして</td>", "<td><a href=\"read.cgi?no=12\">質問です</a></td>",
                               "<td>2026/05/01(金)</td>", "<td>No.が飛んでいるのは削除したためです。</td>"};
  std::string line;
  for (std::size_t k = 0; line.size() < length; ++k) line += cells[k % std::size(cells)];
  return fillerThen(line, tail, length);
}

std::string hiraganaTagsThenAt(std::size_t length) {
  // For length 255, 36 groups of 7 bytes make 252 and the ending brings 254; another group would
  // pass the limit.
  std::string text;
  while (text.size() + 7 + 2 <= length) text += ">あいう";
  return text + "<@";
}
