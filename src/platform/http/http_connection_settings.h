// What a connection holds, the same on every backend: its session's
// settings, shared so that a connection or request never depends on the
// lifetime of the handles it was opened from, and the endpoint.
#pragma once

#include <memory>
#include <string>

#include "platform/http/http_session.h"

namespace morvessa::platform {

struct HttpConnection::Settings {
  std::shared_ptr<const HttpSession::Settings> session;
  std::string host;
  int port = 0;  // 0: the scheme's default
};

}  // namespace morvessa::platform
