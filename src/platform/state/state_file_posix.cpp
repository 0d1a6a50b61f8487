#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/state/state_file.h"

namespace morvessa {
namespace {

namespace fs = std::filesystem;

// An open lock file holding an exclusive flock; both end with the object.
class LockedFile {
 public:
  explicit LockedFile(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600)) {
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  ~LockedFile() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  bool Held() const { return fd_ >= 0; }
  int Error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace

fs::path UserStateDirectory() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg) / "morvessa";
  const char* home = std::getenv("HOME");
  if (home != nullptr && fs::path(home).is_absolute()) return fs::path(home) / ".local" / "state" / "morvessa";
  return {};
}

LoadedStateFile LoadStateFile(const fs::path& path) { return LoadProfileFile(path); }

StateFileUpdate UpdateStateFile(const fs::path& path,
                                const std::function<std::optional<std::string>(const LoadedStateFile&)>& change) {
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    fs::create_directories(directory, error);
    if (error) return {StateFileFault::NoDirectory, error.message()};
  }
  fs::path lockPath = path;
  lockPath += ".lock";
  const LockedFile lock(lockPath);
  if (!lock.Held()) return {StateFileFault::Lock, std::strerror(lock.Error())};

  const std::optional<std::string> contents = change(LoadProfileFile(path));
  if (contents && !ReplaceFileAtomically(path, *contents)) {
    return {StateFileFault::Write, "the file could not be replaced"};
  }
  return {};
}

}  // namespace morvessa
