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

#include "httpget/result.h"

namespace httpget {

// Where decoded bytes go. A failure stops the decoding.
class DecodedSink {
 public:
  virtual Result<> take(const char* data, std::size_t n) = 0;

 protected:
  ~DecodedSink() = default;
};

// The codings this build decodes, as an Accept-Encoding value.
const char* accepted_codings();

class ContentDecoder {
 public:
  ContentDecoder();
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // Takes the codings of a Content-Encoding value (several header lines
  // joined by commas), in the order they were applied; "identity" and empty
  // items count for nothing. Fails (exit_bad_coding) for a coding this
  // build does not decode or more than five of them.
  Result<> set_codings(std::string_view content_encoding);
  // Decodes the next bytes of the body into `sink`: the sink's failure, or
  // exit_bad_coding ("compressed body damaged: ...").
  Result<> decode(const char* data, std::size_t n, DecodedSink& sink);
  // At the end of the body: fails (exit_bad_coding, the coding's "... stream
  // ends early") when a stream began and did not end, or with
  // `streams_required` when one never began (a body that ran to the
  // connection's close cannot tell an empty stream from one cut at its
  // first byte).
  Result<> finish(bool streams_required);

  class Stage;

 private:
  Result<> feed(std::size_t stage, const char* data, std::size_t n, DecodedSink& sink);

  // Decoding order: the coding applied last comes first.
  std::vector<std::unique_ptr<Stage>> stages_;
};

}  // namespace httpget
