#include "platform/http/http_curl_library.h"

#include <dlfcn.h>

namespace morvessa::platform {
namespace {

// The library's run-time name (its ABI version), as the linker would record it.
constexpr const char* kLibraryName = "libcurl.so.4";

struct Loaded {
  CurlLibrary functions{};
  bool complete = false;
};

template <typename Function>
bool Bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

Loaded Load() {
  Loaded loaded;
  // Never closed: handles and the cookie store may live until the process ends.
  // Lazy binding, as a program linked with libcurl gets it: the functions
  // bound above are looked up now by dlsym, and those of the libraries
  // libcurl depends on that were built for lazy binding (Kerberos, LDAP,
  // RTMP and more, about 1,800 entries, most never called in a query) are
  // looked up when first called instead of all at load.
  void* library = dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return loaded;
  CurlLibrary& f = loaded.functions;
  loaded.complete = Bind(library, "curl_global_init", f.global_init) &&
                    Bind(library, "curl_easy_init", f.easy_init) &&
                    Bind(library, "curl_easy_cleanup", f.easy_cleanup) &&
                    Bind(library, "curl_easy_setopt", f.easy_setopt) &&
                    Bind(library, "curl_easy_strerror", f.easy_strerror) &&
                    Bind(library, "curl_easy_pause", f.easy_pause) &&
                    Bind(library, "curl_easy_getinfo", f.easy_getinfo) &&
                    Bind(library, "curl_multi_init", f.multi_init) &&
                    Bind(library, "curl_multi_cleanup", f.multi_cleanup) &&
                    Bind(library, "curl_multi_add_handle", f.multi_add_handle) &&
                    Bind(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
                    Bind(library, "curl_multi_perform", f.multi_perform) &&
                    Bind(library, "curl_multi_poll", f.multi_poll) &&
                    Bind(library, "curl_multi_info_read", f.multi_info_read) &&
                    Bind(library, "curl_multi_strerror", f.multi_strerror) &&
                    Bind(library, "curl_slist_append", f.slist_append) &&
                    Bind(library, "curl_slist_free_all", f.slist_free_all) &&
                    Bind(library, "curl_share_init", f.share_init) &&
                    Bind(library, "curl_share_setopt", f.share_setopt) &&
                    Bind(library, "curl_share_cleanup", f.share_cleanup);
  return loaded;
}

}  // namespace

const CurlLibrary* Curl() {
  static const Loaded loaded = Load();
  return loaded.complete ? &loaded.functions : nullptr;
}

}  // namespace morvessa::platform
