// The content codings of a response body (Content-Encoding: gzip, deflate,
// and br and zstd where the build has their libraries), decoded as the body
// arrives.
//
// A page is whole only when every coding's stream has reached the end it
// announces: a body cut anywhere inside a stream is refused at finish(),
// whatever framed the transfer (Content-Length, chunks, the connection's
// close). Bytes after the end of a complete stream are passed over, as
// browsers do; further gzip members are decoded.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace httpget {

// Where decoded bytes go. False stops the decoding (the receiver keeps its
// own reason).
class DecodedSink {
 public:
  virtual bool take(const char* data, std::size_t n) = 0;

 protected:
  ~DecodedSink() = default;
};

// The codings this build decodes, as an Accept-Encoding value.
const char* accepted_codings();

class ContentDecoder {
 public:
  enum class Result { ok, refused_by_sink, bad_coding };

  ContentDecoder();
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Takes the codings of a Content-Encoding value (several header lines
  // joined by commas), in the order they were applied; "identity" and empty
  // items count for nothing. False, with the reason, for a coding this
  // build does not decode or more than five of them.
  bool set_codings(std::string_view content_encoding, std::string& error);
  // Decodes the next bytes of the body into `sink`.
  Result decode(const char* data, std::size_t n, DecodedSink& sink, std::string& error);
  // At the end of the body: false, with the reason, when a stream began
  // and did not end, or with `streams_required` when one never began (a
  // body that ran to the connection's close cannot tell an empty stream
  // from one cut at its first byte).
  bool finish(bool streams_required, std::string& error);

  class Stage;

 private:
  Result feed(std::size_t stage, const char* data, std::size_t n, DecodedSink& sink, std::string& error);

  // Decoding order: the coding applied last comes first.
  std::vector<std::unique_ptr<Stage>> stages_;
};

}  // namespace httpget
