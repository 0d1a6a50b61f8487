// libcurl, loaded when the first request needs it rather than at program
// start: the library and the two dozen shared libraries it depends on cost a
// window program a noticeable part of its start-up, although most runs make
// their first request only when the user asks for one.
//
// The rest of the curl backend calls libcurl only through this table.
#pragma once

#include <curl/curl.h>

namespace morvessa::platform {

// The libcurl functions the backend uses, with libcurl's own signatures.
struct CurlLibrary {
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_pause) easy_pause;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_strerror) multi_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
  decltype(&curl_share_init) share_init;
  decltype(&curl_share_setopt) share_setopt;
  decltype(&curl_share_cleanup) share_cleanup;
};

// Loads libcurl on the first call (safe from several threads) and keeps it
// loaded until the process ends. Null when the library or one of the
// functions above cannot be found.
const CurlLibrary* Curl();

}  // namespace morvessa::platform
