// The content decoders on their own: whole streams in any split, streams
// cut short or damaged, stacked codings, and the bytes after a stream.
#include "httpget/content_decoder.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/httpget/codings.h"

namespace {

using httpget::ContentDecoder;
using httpget_testing::coding_names;
using httpget_testing::content_encoding_of;
using httpget_testing::encode;

struct Collect final : httpget::DecodedSink {
  httpget::Result<> take(const char* data, std::size_t n) override {
    text.append(data, n);
    if (text.size() > limit) return httpget::Failure{httpget::exit_too_large, "full"};
    return {};
  }
  std::string text;
  std::size_t limit = std::string::npos;
};

std::string known_text() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of a known text\n";
  return text;
}

// Decodes `body` fed in pieces of `piece` bytes: "whole", "cut: why" or
// "damaged: why", and the text in `out`.
std::string decode(const std::string& encoding, const std::string& body, std::size_t piece, std::string& out,
                   bool streams_required = false) {
  ContentDecoder decoder;
  if (httpget::Result<> set = decoder.set_codings(encoding); !set) return "refused: " + set.failure().reason;
  Collect sink;
  for (std::size_t at = 0; at < body.size(); at += piece)
    if (httpget::Result<> decoded = decoder.decode(body.data() + at, std::min(piece, body.size() - at), sink);
        !decoded)
      return "damaged: " + decoded.failure().reason;
  out = sink.text;
  const httpget::Result<> finished = decoder.finish(streams_required);
  return finished ? "whole" : "cut: " + finished.failure().reason;
}

TEST(ContentDecoder, DecodesWholeStreamsInAnySplitAndRefusesCutOnes) {
  const std::string text = known_text();
  for (const std::string& coding : coding_names()) {
    SCOPED_TRACE(coding);
    const std::string body = encode(coding, text);
    const std::string name = content_encoding_of(coding);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, body.size()}) {
      std::string out;
      EXPECT_EQ(decode(name, body, piece, out), "whole") << piece;
      EXPECT_EQ(out, text) << piece;
    }
    // Cut anywhere, even one byte short of the end: never whole.
    for (std::size_t keep : {std::size_t{1}, std::size_t{2}, body.size() / 2, body.size() - 1}) {
      std::string out;
      EXPECT_EQ(decode(name, body.substr(0, keep), 3, out), "cut: " + name + " stream ends early") << keep;
    }
  }
}

// gzip and zlib carry a checksum; raw deflate, br and zstd (as servers
// send it) do not, so a changed byte there need not show.
TEST(ContentDecoder, RefusesDamagedStreamsThatCarryAChecksum) {
  const std::string text = known_text();
  for (const std::string coding : {"gzip", "deflate"}) {
    SCOPED_TRACE(coding);
    std::string body = encode(coding, text);
    body[body.size() - 2] = static_cast<char>(body[body.size() - 2] ^ 0x55);  // in the checksum or last block
    std::string out;
    std::string result = decode(content_encoding_of(coding), body, 100, out);
    EXPECT_EQ(result.substr(0, 8), "damaged:") << result;
  }
}

TEST(ContentDecoder, UndoesStackedCodingsInReverseOrder) {
  const std::string text = known_text();
  std::string out;
  EXPECT_EQ(decode("deflate, br", encode("br", encode("deflate", text)), 500, out), "whole");
  EXPECT_EQ(out, text);
  EXPECT_EQ(decode("identity,  GZIP ,", encode("gzip", text), 500, out), "whole");
  EXPECT_EQ(out, text);
  // The inner stream cut inside a whole outer one.
  std::string inner = encode("gzip", text);
  EXPECT_EQ(decode("gzip, br", encode("br", inner.substr(0, inner.size() - 9)), 500, out),
            "cut: gzip stream ends early");
}

TEST(ContentDecoder, ReadsFurtherGzipMembersAndPassesOverTrailingBytes) {
  std::string out;
  EXPECT_EQ(decode("gzip", encode("gzip", "first\n") + encode("gzip", "second\n"), 5, out), "whole");
  EXPECT_EQ(out, "first\nsecond\n");
  std::string second = encode("gzip", "second\n");
  EXPECT_EQ(decode("gzip", encode("gzip", "first\n") + second.substr(0, 12), 5, out),
            "cut: gzip stream ends early");
  for (const std::string& coding : coding_names()) {
    EXPECT_EQ(decode(content_encoding_of(coding), encode(coding, "page\n") + "\r\n\r\n", 3, out), "whole") << coding;
    EXPECT_EQ(out, "page\n") << coding;
  }
}

// An empty body is whole when its framing says it is; where streams are
// required (the body ran to the connection's close) every coding must hold
// one, an inner one too, and an empty text's stream does.
TEST(ContentDecoder, EmptyBodiesAndRequiredStreams) {
  std::string out;
  for (const std::string& coding : coding_names()) {
    SCOPED_TRACE(coding);
    const std::string name = content_encoding_of(coding);
    EXPECT_EQ(decode(name, "", 1, out), "whole");
    EXPECT_EQ(out, "");
    EXPECT_EQ(decode(name, "", 1, out, true), "cut: " + name + " stream ends early");
    EXPECT_EQ(decode(name, encode(coding, ""), 1, out, true), "whole");
    EXPECT_EQ(decode(name, encode(coding, "page"), 2, out, true), "whole");
    EXPECT_EQ(out, "page");
  }
  // gzip applied first, then deflate around an empty stream: no gzip inside.
  EXPECT_EQ(decode("gzip, deflate", encode("deflate", ""), 1, out), "whole");
  EXPECT_EQ(decode("gzip, deflate", encode("deflate", ""), 1, out, true), "cut: gzip stream ends early");
}

TEST(ContentDecoder, RefusesUnknownOrTooManyCodings) {
  std::string out;
  EXPECT_EQ(decode("compress", "x", 1, out), "refused: unknown content coding \"compress\"");
  EXPECT_EQ(decode("gzip,gzip,gzip,gzip,gzip,gzip", "x", 1, out), "refused: more than 5 content codings");
}

TEST(ContentDecoder, StopsWhenTheSinkRefuses) {
  // A bomb: 64 MiB of zeros in some 64 KiB of gzip.
  const std::string bomb = encode("gzip", std::string(64 << 20, '\0'));
  ContentDecoder decoder;
  ASSERT_TRUE(decoder.set_codings("gzip"));
  Collect sink;
  sink.limit = 1 << 20;
  const httpget::Result<> decoded = decoder.decode(bomb.data(), bomb.size(), sink);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.failure().code, httpget::exit_too_large);  // the sink's own failure
  EXPECT_EQ(decoded.failure().reason, "full");
  EXPECT_LE(sink.text.size(), (1u << 20) + 16384);
}

}  // namespace
