/*
 * Implements the same socket operations on Winsock, casting Socket to and from SOCKET. Winsock is
 * started on the first ListenOnLoopback or StartConnecting, and sockets are switched to
 * non-blocking with ioctlsocket after they are created or accepted. The wake pair is the two ends
 * of a private loopback TCP connection, so RaiseWake sends a byte and WaitReady sees the receiving
 * end become readable through WSAPoll. Errors stay in WSAGetLastError for LastErrorText.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>

#include "tools/loopback_server/loopback_socket.h"

namespace morvessa::tools::net {
namespace {

// Winsock starts once per process, before the first socket.
bool WinsockReady() {
  // The lambda runs once, thread-safely, on first use; a failed WSAStartup is remembered as false
  // and later calls never retry it.
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

SOCKET Raw(Socket socket) { return static_cast<SOCKET>(socket); }

bool MakeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

sockaddr_in LoopbackAddress(u_short port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

Socket ListenOnLoopback(int* port, int backlog) {
  if (!WinsockReady()) return kNoSocket;
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return kNoSocket;
  sockaddr_in address = LoopbackAddress(static_cast<u_short>(*port));  // 0: the system picks one
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, backlog) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || !MakeNonBlocking(listener)) {
    const int reason = WSAGetLastError();  // for LastErrorText, past closesocket
    closesocket(listener);
    WSASetLastError(reason);
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return static_cast<Socket>(listener);
}

Socket StartConnecting(int port) {
  if (!WinsockReady()) return kNoSocket;
  const SOCKET connector = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connector == INVALID_SOCKET) return kNoSocket;
  MakeNonBlocking(connector);
  sockaddr_in address = LoopbackAddress(static_cast<u_short>(port));
  // On a non-blocking socket connect reports WSAEWOULDBLOCK at once; the result is ignored and the
  // caller waits for writability.
  connect(connector, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress
  return static_cast<Socket>(connector);
}

Socket Accept(Socket listener) {
  const SOCKET accepted = accept(Raw(listener), nullptr, nullptr);
  if (accepted == INVALID_SOCKET) return kNoSocket;
  MakeNonBlocking(accepted);
  return static_cast<Socket>(accepted);
}

// Windows has no pipe a socket wait can watch, so the wake pair is a
// loopback connection of its own.
bool MakeWakePair(Socket* wait, Socket* signal) {
  int port = 0;
  const Socket listener = ListenOnLoopback(&port);
  if (listener == kNoSocket) return false;
  const SOCKET sender = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = LoopbackAddress(static_cast<u_short>(port));
  bool made = false;
  if (sender != INVALID_SOCKET &&
      connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // The listener is non-blocking, so accept needs a wait first; passing the listener as its own
    // wake socket makes WaitReady watch it once, for up to five seconds, and if nothing arrives
    // accept fails and no pair is made.
    WaitReady(listener, Direction::Read, listener, 5000);
    const SOCKET receiver = accept(Raw(listener), nullptr, nullptr);
    if (receiver != INVALID_SOCKET) {
      *wait = static_cast<Socket>(receiver);
      *signal = static_cast<Socket>(sender);
      made = true;
    }
  }
  if (!made && sender != INVALID_SOCKET) closesocket(sender);
  // The temporary listener is closed in every case; the connected pair lives on without it.
  closesocket(Raw(listener));
  return made;
}

void RaiseWake(Socket signal) {
  const char stop = 1;
  send(Raw(signal), &stop, 1, 0);
}

bool WaitReady(Socket socket, Direction direction, Socket wake, int timeoutMs) {
  WSAPOLLFD fds[2] = {{Raw(socket), static_cast<SHORT>(direction == Direction::Read ? POLLRDNORM : POLLWRNORM), 0},
                      {Raw(wake), POLLRDNORM, 0}};
  // A wait on the wake socket alone (socket == wake) watches it once.
  const ULONG count = socket == wake ? 1 : 2;
  // A WSAPoll error or a timeout returns false, with no retry.
  const int ready = WSAPoll(fds, count, timeoutMs);
  if (ready <= 0) return false;
  if (count == 2 && fds[1].revents != 0) return false;
  // With both watched, any event on the wake socket wins over the socket's readiness; a hang-up or
  // error on the socket also counts as ready here.
  return fds[0].revents != 0;
}

void WaitForWake(Socket wake, int timeoutMs) {
  WSAPOLLFD fd{Raw(wake), POLLRDNORM, 0};
  WSAPoll(&fd, 1, timeoutMs);
}

long Receive(Socket socket, char* buffer, std::size_t size) {
  const int got = recv(Raw(socket), buffer, static_cast<int>(size), 0);
  if (got >= 0) return got;
  // Only WSAEWOULDBLOCK means try again; every other error is kBroken.
  return WSAGetLastError() == WSAEWOULDBLOCK ? kTryAgain : kBroken;
}

long Send(Socket socket, const char* data, std::size_t size) {
  const int sent = send(Raw(socket), data, static_cast<int>(size), 0);
  if (sent >= 0) return sent;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kTryAgain : kBroken;
}

void ShutdownSending(Socket socket) { shutdown(Raw(socket), SD_SEND); }

void ResetOnClose(Socket socket) {
  const linger abort{1, 0};
  setsockopt(Raw(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void Close(Socket socket) { closesocket(Raw(socket)); }

const char* LastErrorText() {
  // thread_local keeps each thread's message apart, and the buffer outlives the call.
  thread_local char text[64];
  std::snprintf(text, sizeof text, "Winsock error %d", WSAGetLastError());
  return text;
}

}  // namespace morvessa::tools::net
