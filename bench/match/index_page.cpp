/*
 * Builds a Shift-JIS bulletin-board page from fixed phrase tables and a fixed random seed, and
 * cuts a page into short zero-terminated strings held in one buffer. makeIndexPage numbers its
 * messages downwards, so the first carries the highest number, the figure timeIndexPage checks
 * for. cutIntoPieces records where each piece starts and how long it is, so callers can search the
 * pieces one by one.
 */
#include "index_page.h"

#include <cstdio>
#include <cstdint>

#include "fixed_random.h"
#include "platform/sjis.h"

namespace {

// The bounds makeIndexPage passes to random.next equal the sizes of these four tables, 8, 8, 12
// and 7, so a changed table needs its bound changed too.
const char* const kNames[] = {"山田太郎", "佐藤花子", "名無しさん", "ねこ好き", "たなか", "管理人", "ｹﾞｽﾄ", "鈴木"};
const char* const kTitles[] = {"はじめまして", "Re: 今日の天気", "質問です（初心者）", "表示がおかしい件",
                               "オフ会のお知らせ", "Re: Re: 質問です", "雑談スレッド", "ソフトの不具合について"};
const char* const kPhrases[] = {
    "こんにちは、いつも楽しく拝見しています。", "昨日の件ですが、無事に解決しました。",
    "ダウンロードしたファイルが開けません。", "詳しくはこちらをご覧ください。",
    "表示が文字化けする場合は、ブラウザの設定を確認してください。", "ありがとうございました！",
    "<a href=\"http://www.example.jp/~user/\">ホームページ</a>も更新しました。",
    "DOS/V機で動かしています。メモリは640KBです。", "ソースは後ほど掲載します。",
    "よろしくお願いします。", "No.が飛んでいるのは削除したためです。", "(^_^;)",
};
const char* const kDays[] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

std::string makeIndexPage(int messages) {
  FixedRandom random(0x2545F4914F6CDD1Dull);
  std::string page;
  page += "<html><head><title>雑談掲示板</title></head>\n<body bgcolor=\"#FFFFFF\">\n";
  page += "<h1>雑談掲示板</h1>\n<p>新しい順に表示しています。</p>\n<dl>\n";
  char line[1024];
  for (int no = messages; no >= 1; --no) {
    unsigned month = 1 + random.next(12), day = 1 + random.next(28);
    std::snprintf(line, sizeof line,
                  "<dt>No.%d <a href=\"/cgi-bin/bbs/read.cgi?no=%d\">%s</a> 投稿者：<b>%s</b> "
                  "投稿日：2026/%02u/%02u(%s) %02u:%02u</dt>\n",
                  no, no, kTitles[random.next(8)], kNames[random.next(8)], month, day,
                  kDays[random.next(7)], random.next(24), random.next(60));
    page += line;
    page += "<dd>";
    unsigned phrases = 1 + random.next(random.next(4) == 0 ? 14 : 4);  // some bodies run past 255 bytes
    for (unsigned k = 0; k < phrases; ++k) page += kPhrases[random.next(12)];
    page += "</dd>\n";
    if (random.next(3) == 0) page += "<dd><font color=\"#808080\">（この記事には返信があります）</font></dd>\n";
    page += "<hr>\n";
  }
  page += "</dl>\n</body></html>\n";
  return page;
}

IndexPieces cutIntoPieces(const std::string& page, bool atBoundaries) {
  IndexPieces pieces;
  pieces.pageBytes = page.size();
  std::size_t at = 0;
  while (at < page.size()) {
    std::size_t length = 0;
    while (length < 255 && at + length < page.size()) {
      const bool lead = platform::is_sjis_lead(static_cast<unsigned char>(page[at + length]));
      // With 254 bytes taken, a double-byte character would bring the piece to 256, so it is left
      // to start the next piece.
      if (atBoundaries && lead && length + 2 > 255) break;
      length += atBoundaries && lead ? 2 : 1;
      if (page[at + length - 1] == '\n') {
        ++pieces.lines;
        break;
      }
    }
    pieces.offsets.push_back(pieces.bytes.size());
    pieces.lengths.push_back(length);
    pieces.bytes.append(page, at, length);
    // The 0 ends the piece for searches that ignore the length; lengths leaves it out, but the
    // next offset counts it.
    pieces.bytes += '\0';
    at += length;
  }
  return pieces;
}
