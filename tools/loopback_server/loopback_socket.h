// The few socket operations the scripted HTTP server needs, one file per
// platform (loopback_socket_posix.cpp, loopback_socket_win32.cpp), so that the
// server's logic is shared. Every socket is non-blocking; waits go through
// WaitReady, which a wake signal can end early.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvessa::tools::net {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A listening socket on 127.0.0.1 at port `*port` (0: a port the system
// picks; the port taken is written back to `*port`) with room for `backlog`
// connections not yet accepted; kNoSocket when none can be opened
// (LastErrorText then says why).
Socket ListenOnLoopback(int* port, int backlog = 64);

// Starts a connection to 127.0.0.1 at `port` without waiting for it;
// kNoSocket when no socket can be opened.
Socket StartConnecting(int port);

// A connection waiting on `listener`; kNoSocket when there is none yet.
Socket Accept(Socket listener);

// A pair of connected endpoints: writing to `*signal` makes `*wait` readable
// for ever after (it is never read). False when it cannot be made.
bool MakeWakePair(Socket* wait, Socket* signal);
void RaiseWake(Socket signal);

enum class Direction { Read, Write };

// Waits until `socket` is ready for `direction`, `wake` is readable, or
// `timeoutMs` passes (-1: no limit). True only when `socket` is ready and
// `wake` is not.
bool WaitReady(Socket socket, Direction direction, Socket wake, int timeoutMs);
// Waits for `wake` alone, at most `timeoutMs`.
void WaitForWake(Socket wake, int timeoutMs);

// Results of Receive and Send besides a byte count.
inline constexpr long kTryAgain = -1;  // nothing possible right now
inline constexpr long kBroken = -2;    // the connection failed

// Bytes received (0: the peer closed), or kTryAgain / kBroken.
long Receive(Socket socket, char* buffer, std::size_t size);
// Bytes sent, or kTryAgain / kBroken.
long Send(Socket socket, const char* data, std::size_t size);

// Sends FIN: the peer reads the end of the stream.
void ShutdownSending(Socket socket);
// Makes the coming Close abort the connection (RST) instead of ending it.
void ResetOnClose(Socket socket);
void Close(Socket socket);

// The text of the last socket error, for messages before aborting.
const char* LastErrorText();

}  // namespace morvessa::tools::net
