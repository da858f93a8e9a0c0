// The entity of a POST request: header lines from one file, the body from
// another.
#pragma once
#include <string>
#include <vector>

#include "httpget/result.h"

namespace httpget {

struct RequestEntity {
  std::vector<std::string> header_lines;  // "Name: value", no line end
  std::string body;                       // the file's bytes as they are
};

// Reads the header file as DOS text (empty lines skipped; every other line
// must be "Name: value") and the body file as binary. Fails when either
// cannot be read or a header line is malformed.
Result<RequestEntity> read_request_entity(const char* header_path, const char* body_path);

}  // namespace httpget
