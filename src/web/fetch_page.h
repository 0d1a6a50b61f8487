// One HTTP or HTTPS request, the response body returned as GBK text.
#pragma once

#include "textops/text.h"
#include "web/url_pieces.h"  // the URL pieces, for callers that used to find them here

namespace morvessa {

// What a fetch sends besides its URL, and where it hands back what the
// answer tells. Every field is optional: a null pointer means "not supplied".
struct FetchOptions {
  // 1: POST; any other value: GET. Every value but 0 sends a body.
  int method = 0;
  // Request body as text, used when `postBytes` is empty.
  Text postText = {};
  // In/out. Supplying it (even empty) switches cookie merging on: the request
  // neither sends nor stores the process-wide cookies, the text is sent in a
  // "Cookie: " header when not empty, and afterwards it is merged with the
  // response's.
  Text* cookies = nullptr;
  // Out: the first item of every Set-Cookie line, "; "-joined.
  Text* responseCookies = nullptr;
  // In/out: the request header block; on return the completed block that was
  // sent.
  Text* headers = nullptr;
  // Out: the redirect target the response names, else the whole response
  // header block. Not cleared on entry.
  Text* location = nullptr;
  // True: the HTTP layer does not follow redirects itself.
  bool noRedirect = false;
  // In/out request body as bytes.
  ByteBuffer* postBytes = nullptr;
  // Supplying it (even empty) sends plain-HTTP requests through the proxy
  // "http=" + proxy.
  const Text* proxy = nullptr;
  // Out: the raw response header block.
  Text* responseHeaders = nullptr;
};

// Fetches `url` and returns the response body (converted from UTF-8 to GBK
// when it declares UTF-8), up to its first NUL byte; empty text when the
// request could not be opened or failed. The whole fetch, re-fetches
// included, ends after kFetchTimeLimit, and an answer longer than
// kMaxAnswerBytes is not taken (both in fetch_bounds.h); either gives empty
// text. FetchPageWithin (fetch_bounds.h) tells why a fetch failed.
//
// The arguments after `url` are the fields of FetchOptions, in the same
// order; FetchPageWithin (fetch_bounds.h) takes them by name.
Text FetchPage(const Text& url, int method = 0, const Text& postText = {}, Text* cookies = nullptr,
               Text* responseCookies = nullptr, Text* headers = nullptr, Text* location = nullptr,
               bool noRedirect = false, ByteBuffer* postBytes = nullptr, const Text* proxy = nullptr,
               Text* responseHeaders = nullptr);

}  // namespace morvessa
