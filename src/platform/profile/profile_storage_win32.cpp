#include "platform/profile/profile_storage.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <random>
#include <string>

namespace morvessa::platform {
namespace {

namespace fs = std::filesystem;

// Owns one open file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (IsOpen()) ::CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now and tells whether the close succeeded.
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// A new, empty file beside `target` with a name nobody else uses. Removed
// again when the object goes away, unless Keep() was called after it was
// moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
      const std::uint64_t tag = (std::uint64_t{random()} << 32) ^ random();
      path_ = TemporaryFileName(target, tag);
      // CREATE_NEW: never reuse an existing name.
      file_ = std::make_unique<FileHandle>(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                         FILE_ATTRIBUTE_NORMAL, nullptr));
      if (file_->IsOpen()) {
        created_ = true;
        return;
      }
      if (::GetLastError() != ERROR_FILE_EXISTS) return;
    }
  }
  ~TemporaryFile() {
    if (file_ && file_->IsOpen()) file_->Close();
    if (created_ && !kept_) ::DeleteFileW(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool IsOpen() const { return file_ && file_->IsOpen(); }
  HANDLE Handle() const { return file_->Get(); }
  bool Close() { return file_->Close(); }
  const fs::path& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::unique_ptr<FileHandle> file_;
  fs::path path_;
  bool created_ = false;
  bool kept_ = false;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool ReplaceWith(const fs::path& target, std::string_view content) {
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // A read-only file is not replaced (Windows refuses the move, Wine would
  // carry it out).
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;

  TemporaryFile temporary(target);
  if (!temporary.IsOpen()) return false;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // An existing file's hidden and system marks carry over.
    ::SetFileAttributesW(temporary.Path().c_str(),
                         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) | FILE_ATTRIBUTE_NORMAL);
  }
  if (!WriteAll(temporary.Handle(), content)) return false;
  if (!::FlushFileBuffers(temporary.Handle())) return false;
  if (!temporary.Close()) return false;
  // WRITE_THROUGH: the call returns once the move is on the disk.
  if (!::MoveFileExW(temporary.Path().c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  temporary.Keep();
  return true;
}

}  // namespace

LoadedProfileFile LoadProfileFile(const fs::path& path, std::size_t sizeLimit) {
  // Sharing everything: a reader never stands in the way of a writer.
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.IsOpen()) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? ProfileFileState::Missing : ProfileFileState::Unusable, {}};
  }
  LARGE_INTEGER size{};
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(file.Get(), &size) ||
      static_cast<std::uint64_t>(size.QuadPart) > sizeLimit) {
    return {ProfileFileState::Unusable, {}};
  }
  // Read to the end rather than trusting the size: the file may be growing.
  // One byte more than the limit is enough to know it is too large.
  std::string content;
  content.reserve(static_cast<std::size_t>(size.QuadPart));
  char chunk[16384];
  while (content.size() <= sizeLimit) {
    const DWORD wanted = static_cast<DWORD>(std::min(sizeof chunk, sizeLimit + 1 - content.size()));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), chunk, wanted, &got, nullptr)) return {ProfileFileState::Unusable, {}};
    if (got == 0) break;
    content.append(chunk, got);
  }
  if (content.size() > sizeLimit || content.find('\0') != std::string::npos) {
    return {ProfileFileState::Unusable, {}};
  }
  return {ProfileFileState::Readable, std::move(content)};
}

bool ReplaceFileAtomically(const fs::path& path, std::string_view content) {
  try {
    return ReplaceWith(path, content);
  } catch (const std::exception&) {
    // std::random_device or a path operation ran out of resources; the old
    // file has not been touched by then.
    return false;
  }
}

}  // namespace morvessa::platform
