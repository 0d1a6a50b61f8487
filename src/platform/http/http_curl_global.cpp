/*
 * Starts libcurl once for the process and keeps one shared cookie store. CurlReady remembers
 * whether loading the library and global_init succeeded. ProcessCookieStore requires that and
 * builds the share object on first use. Its lock callbacks pick a mutex by the kind of data curl
 * locks.
 */
#include "platform/http/http_curl_global.h"

#include "platform/http/http_curl_library.h"

#include <array>
#include <mutex>

namespace morvessa::platform {
namespace {

// A share object holding cookies, with one lock per kind of shared data so
// that requests on different threads do not corrupt the store.
class CookieStore {
 public:
  // Needs a loaded library (`Curl()` not null).
  explicit CookieStore(const CurlLibrary& curl) : curl_(curl), share_(curl.share_init()) {
    if (share_ == nullptr) return;
    curl.share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    curl.share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl.share_setopt(share_, CURLSHOPT_USERDATA, this);
    // Cookies are the only data shared; if curl refuses that, the share is released and Share()
    // returns null.
    if (curl.share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
      curl.share_cleanup(share_);
      share_ = nullptr;
    }
  }
  ~CookieStore() {
    if (share_ != nullptr) curl_.share_cleanup(share_);
  }
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  CURLSH* Share() const { return share_; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieStore*>(self)->MutexFor(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->MutexFor(data).unlock();
  }
  std::mutex& MutexFor(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    // An index past the array falls back to the first mutex instead of reading out of range.
    return mutexes_[index < mutexes_.size() ? index : 0];
  }

  const CurlLibrary& curl_;
  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

}  // namespace

bool CurlReady() {
  // Initialised once, even under concurrent first calls; a failure stays cached for the process.
  static const bool ready = Curl() != nullptr && Curl()->global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

CURLSH* ProcessCookieStore() {
  if (!CurlReady()) return nullptr;
  static CookieStore store(*Curl());
  return store.Share();
}

}  // namespace morvessa::platform
