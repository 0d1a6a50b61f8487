// The state file lock on Windows.
#include <windows.h>

#include <system_error>

#include "platform/state/state_file.h"
#include "platform/state/state_lock.h"

namespace morvessa::platform {

namespace fs = std::filesystem;

// Opens or creates the lock file, sharing it so other processes can open it too, and waits for an
// exclusive lock on its first byte. It then runs `work` and unlocks. The Closer closes the handle
// on every return, which also drops the lock when `work` throws. Failures return the system's text
// for GetLastError.
bool RunWithFileLock(const fs::path& lockPath, const std::function<void()>& work, std::string& error) {
  const HANDLE handle = ::CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = std::system_category().message(static_cast<int>(::GetLastError()));
    return false;
  }
  // Closing the handle releases the lock, also when `work` throws.
  struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{handle};
  OVERLAPPED firstByte{};
  if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &firstByte)) {
    error = std::system_category().message(static_cast<int>(::GetLastError()));
    return false;
  }
  work();
  OVERLAPPED again{};
  ::UnlockFileEx(handle, 0, 1, 0, &again);
  return true;
}

}  // namespace morvessa::platform
