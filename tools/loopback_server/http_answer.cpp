/*
 * Builds the head of an HTTP/1.1 answer from a status, a content type and a body length.
 */
#include "tools/loopback_server/http_answer.h"

namespace morvessa::tools {
namespace {

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    // Any other status, 500 say, gets the reason "Error".
    default: return "Error";
  }
}

}  // namespace

std::string AnswerHead(int status, std::string_view contentType, std::size_t contentLength) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
  if (!contentType.empty()) head.append("Content-Type: ").append(contentType).append("\r\n");
  head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
  // The blank line ends the head, so the body follows at once.
  head += "Connection: close\r\n\r\n";
  return head;
}

}  // namespace morvessa::tools
