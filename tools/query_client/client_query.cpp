/*
 * Maps query outcomes to exit statuses, turns UTF-8 arguments into GBK only when nothing is lost,
 * converts paths to and from UTF-8, and runs one query by filling a window's two edit boxes before
 * the query command runs.
 */
#include "tools/query_client/client_query.h"

#include "query/query_command.h"
#include "textops/gbk.h"
#include "textops/utf8_check.h"

namespace morvessa::tools {

int StatusOf(const RepairRecord& record) {
  switch (record.outcome) {
    case QueryOutcome::Found: return kRecordShown;
    case QueryOutcome::NotFound: return kNoRecord;
    case QueryOutcome::RefusedInput: return kInputRefused;
    case QueryOutcome::Failed: break;
  }
  // Failed, and any outcome the switch does not list, ends here.
  return kNoUsableAnswer;
}

bool ArgumentToGbk(const char* name, const std::string& utf8, Text& gbk, std::string& error) {
  if (!IsValidUtf8(utf8)) {
    error = std::string(name) + " is not valid UTF-8";
    return false;
  }
  gbk = Gbk(utf8);
  // This is a round trip: a character GBK cannot write comes back as something else, so any
  // mismatch is refused.
  if (GbkToUtf8(gbk) != utf8) {
    error = std::string(name) + " holds a character that GBK cannot write";
    return false;
  }
  return true;
}

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

RepairRecord ClientQuery::Run(ConsoleQueryView& window, const Text& lot, const Text& phone) const {
  window.SetEditText(EditBox::Lot, lot);
  window.SetEditText(EditBox::Phone, phone);
  return QueryCommand(window, server, bounds);
}

}  // namespace morvessa::tools
