/*
 * Implements the socket operations with plain POSIX descriptors held in Socket. Every socket is
 * created or accepted non-blocking and close-on-exec, so callers wait through WaitReady, whose
 * second descriptor is the read end of a pipe from MakeWakePair: one byte written to the other end
 * is never read, so it ends every present and later wait. Failures come back as kNoSocket, false
 * or kBroken, with errno left for LastErrorText.
 */
#include "tools/loopback_server/loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvessa::tools::net {

Socket ListenOnLoopback(int* port, int backlog) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  // A server restarted on its fixed port takes it again at once, while the
  // connections of the one before still linger in TIME_WAIT.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(*port));
  socklen_t length = sizeof address;
  // Binding port 0 lets the system choose, and getsockname then reads the chosen port back, which
  // is what *port receives.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int reason = errno;  // for LastErrorText, past close
    close(fd);
    errno = reason;
    return kNoSocket;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

Socket StartConnecting(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // A non-blocking connect normally fails at once with EINPROGRESS, so its result is ignored; the
  // caller learns the outcome by waiting for the socket to become writable.
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);  // in progress
  return fd;
}

Socket Accept(Socket listener) {
  // accept4 sets non-blocking on the new descriptor itself, because on Linux an accepted socket
  // does not take that flag from the listener.
  const int fd = accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

bool MakeWakePair(Socket* wait, Socket* signal) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  *wait = fds[0];
  *signal = fds[1];
  return true;
}

void RaiseWake(Socket signal) {
  const char stop = 1;
  while (write(static_cast<int>(signal), &stop, 1) < 0 && errno == EINTR) {
  }
}

bool WaitReady(Socket socket, Direction direction, Socket wake, int timeoutMs) {
  pollfd fds[2] = {{static_cast<int>(socket), static_cast<short>(direction == Direction::Read ? POLLIN : POLLOUT), 0},
                   {static_cast<int>(wake), POLLIN, 0}};
  for (;;) {
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // False on timeout, on a poll error other than EINTR, and whenever the wake descriptor reports
    // anything, even if the socket is ready too; an interrupted poll starts again with the full
    // timeout.
    return ready > 0 && fds[1].revents == 0;
  }
}

void WaitForWake(Socket wake, int timeoutMs) {
  pollfd fd{static_cast<int>(wake), POLLIN, 0};
  poll(&fd, 1, timeoutMs);
}

long Receive(Socket socket, char* buffer, std::size_t size) {
  const ssize_t got = recv(static_cast<int>(socket), buffer, size, 0);
  if (got >= 0) return static_cast<long>(got);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kTryAgain : kBroken;
}

long Send(Socket socket, const char* data, std::size_t size) {
  // MSG_NOSIGNAL turns a send to a closed peer into EPIPE, reported as kBroken, instead of raising
  // SIGPIPE.
  const ssize_t sent = send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<long>(sent);
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kTryAgain : kBroken;
}

void ShutdownSending(Socket socket) { shutdown(static_cast<int>(socket), SHUT_WR); }

void ResetOnClose(Socket socket) {
  // Linger on with a zero timeout makes close discard unsent data and send RST instead of FIN.
  const linger abort{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void Close(Socket socket) { close(static_cast<int>(socket)); }

const char* LastErrorText() { return std::strerror(errno); }

}  // namespace morvessa::tools::net
