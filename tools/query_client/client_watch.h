// The client's modes on the repair book that the windows share: a query
// that prints only what is new since the repair's previous check (--state),
// the watch of one repair (--watch MINUTES LOT PHONE), the watch of every
// repair watched in the state file (--watch MINUTES), and the list of the
// remembered repairs (--list).
#pragma once

#include <filesystem>

#include "platform/http/cancel_token.h"
#include "tools/query_client/client_output.h"
#include "tools/query_client/client_query.h"

namespace morvessa::tools {

struct WatchRun {
  std::filesystem::path statePath;
  bool json = false;
  const ClientQuery* query = nullptr;
  const CancelToken* stop = nullptr;
};

// One query of `lot` and `phone`, recorded in the state file; prints the
// entries new since the repair's previous check (all of them on its first).
int RunStateQuery(const WatchRun& run, const Text& lot, const Text& phone, ClientOutput& output);

// Checks `lot` and `phone` every `minutes` until stopped, printing each new
// entry as it appears; the first check runs at once.
int RunWatchOne(const WatchRun& run, const Text& lot, const Text& phone, int minutes, ClientOutput& output);

// Checks every repair that is watched in the state file, spread over
// `minutes` as a window does, until stopped; each new entry is printed with
// its LOT.
int RunWatchAll(const WatchRun& run, int minutes, ClientOutput& output);

// Prints the remembered repairs of the state file, newest query first.
int RunList(const std::filesystem::path& statePath, bool json, ClientOutput& output);

}  // namespace morvessa::tools
