// The head of a whole HTTP/1.1 answer as the stand-in servers send it: the
// status line, Content-Type, Content-Length and "Connection: close".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace morvessa::tools {

// "HTTP/1.1 STATUS REASON", then "Content-Type" (left out when
// `contentType` is empty), "Content-Length: `contentLength`" and
// "Connection: close", each line with CR LF, and the blank line that ends
// the head. The reason is that of 200, 400, 404 or 405, else "Error".
std::string AnswerHead(int status, std::string_view contentType, std::size_t contentLength);

}  // namespace morvessa::tools
