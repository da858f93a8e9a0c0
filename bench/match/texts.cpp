/*
 * Builds reproducible Shift-JIS and ASCII inputs for the benchmark from fixed tables and a
 * fixed-seed generator, so every run works on the same bytes. textEndingWith repeats a filler
 * table until it is long enough and leaves the cutting to fillerThen, which fits filler, blanks
 * and tail to the exact length. The word table serves both the alternations and the made-up symbol
 * names.
 */
#include "texts.h"

#include <cstdio>

#include "platform/sjis.h"

namespace {

// Board-page text without "No." or "read.cgi": Japanese sentences with the
// markup and links of an index page, or the same in English.
const char* const kShiftJisFiller[] = {
    "こんにちは、いつも楽しく拝見しています。", "<a href=\"http://www.example.jp/~user/\">ホームページ</a>も更新しました。",
    "昨日の件ですが、無事に解決しました。", "ダウンロードしたファイルが開けません。",
    "<font color=\"#808080\">（この記事には返信があります）</font>", "詳しくはこちらをご覧ください。",
    "表示が文字化けする場合は、ブラウザの設定を確認してください。", "DOS/V機で動かしています。メモリは640KBです。",
    "<dd>ソースは後ほど掲載します。</dd>", "よろしくお願いします。", "投稿者：<b>名無しさん</b> 投稿日：2026/05/01(金) 12:34",
};
// The pieces are joined with nothing between them, so each one ends with its own blank.
const char* const kAsciiFiller[] = {
    "<li><a href=\"/news/2026/0501.html\">Notes on the new board</a> ", "Posted by admin at 12:34. ",
    "Nothing new today; see the archive for older threads. ", "<a href=\"/cgi-bin/bbs/list.cgi?page=2\">Next page</a> ",
    "Please keep replies on topic. ", "<font color=\"#808080\">(this thread has replies)</font> ",
    "Thanks to everyone who came to the meeting on Sunday. ",
};

// alternationWords takes a prefix of this table, so reordering it changes which words a small
// count gives.
const char* const kWords[] = {
    "abort",    "buffer",  "cancel",  "debug",    "eject",    "fault",    "gateway", "handle",
    "ioctl",    "journal", "kill",    "latency",  "mount",    "nonce",    "overrun", "paging",
    "quota",    "retry",   "spool",   "trap",     "unmount",  "vector",   "watchdog", "xmodem",
    "yield",    "zombie",  "aborted", "bounce",   "checksum", "deadlock", "errno",   "flush",
    "grant",    "halted",  "inode",   "jitter",   "keymap",   "lockup",   "modem",   "nack",
    "offline",  "parity",  "queue",   "reset",    "segment",  "timeout",  "underrun", "verify",
    "wakeup",   "xoff",    "ymodem",  "zmodem",   "alarm",    "bitmap",   "cipher",  "daemon",
    "epoch",    "fork",    "glitch",  "hangup",   "irq",      "jumbo",    "kludge",  "limbo",
};

}  // namespace

// Goes round the table from its first piece until length bytes are there, which is enough for any
// cut fillerThen makes.
std::string textEndingWith(const std::string& tail, std::size_t length, bool shiftJis) {
  std::string filler;
  std::size_t k = 0;
  while (filler.size() < length) {
    filler += shiftJis ? kShiftJisFiller[k % std::size(kShiftJisFiller)] : kAsciiFiller[k % std::size(kAsciiFiller)];
    ++k;
  }
  return fillerThen(filler, tail, length);
}

// The tail must be no longer than length, or the unsigned subtraction for the room wraps round.
std::string fillerThen(const std::string& filler, const std::string& tail, std::size_t length) {
  // Cut at a character boundary, padding with blanks to the length.
  std::size_t room = length - tail.size(), cut = 0;
  // With a length of 10 and a tail of 4 bytes the room is 6: characters of 1, 2 and 2 bytes bring
  // cut to 5, the next double-byte one would reach 7, so one blank fills the gap.
  while (cut < room) {
    std::size_t width = platform::is_sjis_lead(static_cast<unsigned char>(filler[cut])) ? 2 : 1;
    if (cut + width > room) break;
    cut += width;
  }
  return filler.substr(0, cut) + std::string(room - cut, ' ') + tail;
}

// The count must not exceed the 64 words of the table, as it is used unchecked as the end of the
// range.
std::vector<std::string> alternationWords(std::size_t count) {
  return std::vector<std::string>(kWords, kWords + count);
}

std::vector<std::string> symbolNames(std::size_t count) {
  static const char* const kJapanese[] = {"表示", "初期化", "読込", "書込", "終了"};
  std::vector<std::string> names;
  unsigned state = 12345;
  char text[64];
  for (std::size_t k = 0; k < count; ++k) {
    // The form comes from bits 16 and up and the word from bits 8 to 13, so the two choices share
    // no bits.
    state = state * 1103515245u + 12345u;
    const unsigned pick = (state >> 16) % 12;
    const char* word = kWords[(state >> 8) % std::size(kWords)];
    const unsigned number = static_cast<unsigned>(k);
    if (pick < 4) std::snprintf(text, sizeof text, "_extern_%06u", number);
    else if (pick < 6) std::snprintf(text, sizeof text, "_public_%06u", number);
    else if (pick == 6) std::snprintf(text, sizeof text, "__imp_%s", word);
    else if (pick == 7) std::snprintf(text, sizeof text, "_%s_init", word);
    else if (pick == 8) std::snprintf(text, sizeof text, "?%s@@YAXPAD@Z", word);
    else if (pick == 9) std::snprintf(text, sizeof text, "_%s_%s", kJapanese[number % std::size(kJapanese)], word);
    else if (pick == 10) std::snprintf(text, sizeof text, "_ext%s", word);
    else std::snprintf(text, sizeof text, "%s_%02u", word, number % 100);
    names.push_back(text);
  }
  return names;
}
