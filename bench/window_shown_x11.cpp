// bench-window-shown: starts a program and returns as soon as the X server
// maps one of its top-level windows, then stops the program. Timed by
// hyperfine, it gives the program's time from start to window shown (plus
// this small program's own start, the same for every program compared).
//
// Usage: bench-window-shown PROGRAM [ARG...]   (needs DISPLAY; no window
// manager, so top-level windows are the root window's children)
// Exits 1 when no window is shown within ten seconds.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-window-shown PROGRAM [ARG...]\n");
    return 2;
  }
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(xcb_connect(nullptr, &screenNumber));
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "bench-window-shown: cannot open the display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection.get(), root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(connection.get());

  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool shown = false;
  pollfd waitFor{xcb_get_file_descriptor(connection.get()), POLLIN, 0};
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get())) {
      if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
        shown = !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
      }
      std::free(event);
      if (shown) break;
    }
    if (!shown) poll(&waitFor, 1, 100);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (!shown) std::fprintf(stderr, "bench-window-shown: %s showed no window\n", argv[1]);
  return shown ? 0 : 1;
}
