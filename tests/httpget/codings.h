// Bodies coded as servers code them, for the tests of the content decoders.
#pragma once
#include <string>
#include <vector>

namespace httpget_testing {

// "gzip", "deflate" (zlib-wrapped), "raw-deflate" (the bare deflate data some
// servers send as deflate), "br", and "zstd" where the build decodes it.
std::vector<std::string> coding_names();
// The text coded so; for "raw-deflate" the Content-Encoding is "deflate".
std::string encode(const std::string& coding, const std::string& text);
std::string content_encoding_of(const std::string& coding);

}  // namespace httpget_testing
