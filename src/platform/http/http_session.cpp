// The parts of sessions and connections that every backend shares: a
// connection is its session's settings and an endpoint.
#include "platform/http/http_session.h"

#include "platform/http/http_connection_settings.h"
#include "platform/http/http_wire.h"

namespace morvessa::platform {

HttpSession::HttpSession(std::shared_ptr<const Settings> settings) : settings_(std::move(settings)) {}
HttpSession::~HttpSession() = default;

std::unique_ptr<HttpConnection> HttpSession::Connect(const std::string& host, int port) const {
  if (!EndpointIsUsable(host, port)) return nullptr;
  auto settings = std::make_shared<const HttpConnection::Settings>(HttpConnection::Settings{settings_, host, port});
  return std::unique_ptr<HttpConnection>(new HttpConnection(std::move(settings)));
}

HttpConnection::HttpConnection(std::shared_ptr<const Settings> settings) : settings_(std::move(settings)) {}
HttpConnection::~HttpConnection() = default;

}  // namespace morvessa::platform
