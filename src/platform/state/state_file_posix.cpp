// The state file lock on Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/state/state_file.h"
#include "platform/state/state_lock.h"

namespace morvessa::platform {

namespace fs = std::filesystem;

bool RunWithFileLock(const fs::path& lockPath, const std::function<void()>& work, std::string& error) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // Closing the descriptor releases the lock, also when `work` throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error = std::strerror(errno);
    return false;
  }
  work();
  return true;
}

}  // namespace morvessa::platform
