// The query command: asks the repair-tracking server for the record of the
// LOT and phone digits in the window's edit boxes and shows the answer.
//
// A run has three parts, so that the fetch can run on another thread than
// the window:
//   StartQuery        window thread: empties the list and the summary line,
//                     reads and checks the inputs;
//   FetchRepairRecord any thread: the request and the reading of the answer,
//                     giving a RepairRecord (RecordFromAnswer is its pure
//                     part);
//   ShowRepairRecord  window thread: shows the record.
// QueryCommand runs the three in a row on the calling thread.
#pragma once

#include <optional>

#include "query/query_view.h"
#include "query/repair_record.h"
#include "platform/http/cancel_token.h"
#include "textops/text.h"
#include "web/fetch_bounds.h"

namespace morvessa {

// The repair-tracking server's address used when MORVESSA_SERVER is not set.
inline constexpr const char* kDefaultQueryServer = "www.hasee.com";

// The path of the repair-tracking page on that server. The stand-in server
// of tools/ serves the same path, so it is named here once.
inline constexpr const char* kQueryPagePath = "/RmaTrace/GK_Search_hasee.Asp";

// The server address (HOST or HOST:PORT): the environment variable
// MORVESSA_SERVER when it is set and not empty, else kDefaultQueryServer.
Text QueryServerFromEnvironment();

// "http://" + server + kQueryPagePath + "?LOT=".
Text QueryUrlPrefix(const Text& server);

// The request URL for `lot` and `phone`: QueryUrlPrefix(server), the LOT,
// "&Type=Tel&Param=" and the phone digits. Every byte of the two inputs
// other than a letter, a digit or one of "-_.~" is written as "%XX" (GBK
// bytes too, as a browser sends a form in the page's code page): a real LOT
// goes as it is, and nothing typed can end a header line, cut the address
// or change its path or keys.
Text QueryUrl(const Text& server, const Text& lot, const Text& phone);

// `input` without the blanks around it: ASCII blanks, tabs and full-width
// blanks (A1 A1) at both ends, as they come with pasted text.
Text WithoutSurroundingBlanks(const Text& input);

// The complete page by which the server says that no record exists.
const Text& NotFoundAnswer();

// The message a run shows when the page is NotFoundAnswer (title "查询失败").
const Text& NotFoundMessage();

// The title of the messages of a run that got no usable answer: "查询失败".
const Text& QueryFailedTitle();

// The message (and its title "错误") by which an input check refuses a run.
const Text& InputFaultMessage(InputFault fault);
const Text& InputFaultTitle();

// What the window thread hands on after the checks: the request URL when the
// inputs pass; otherwise nothing, and `refused` is the RefusedInput record.
// `lot` and `phone` are the inputs as they were checked (and sent), without
// their surrounding blanks.
struct QueryStart {
  std::optional<Text> url;
  RepairRecord refused;
  Text lot;
  Text phone;
};

// The summary line while a query waits for its answer: "正在查询…".
const Text& QueryInProgressCaption();

// The first steps of a run: empties the list and the summary line (before any
// check, so that a refused or failed run never leaves another repair's
// result on screen), then reads the LOT, checks it, reads the phone digits
// and checks them, each without its surrounding blanks (a LOT of blanks only
// is empty). Last, inputs that would make the URL longer than
// platform::kMaxUrlLength are refused (TooLong): such an address is never
// requested. When they pass, the summary line says that the query is running
// (QueryInProgressCaption) until ShowRepairRecord replaces it; a refused
// input leaves it empty. Shows no message.
QueryStart StartQuery(QueryView& window, const Text& server);

// The record an answer gives: `report` is what FetchPageWithin reported and
// `page` the text it returned (handed over with std::move, a big page is let
// go before the rows it holds are made).
//  - a fetch that failed (or was cancelled): Failed with its failure;
//  - the not-found answer, whatever the HTTP status: NotFound;
//  - a final status outside 2xx: Failed, kind HttpStatus, the status as the
//    code and the status line as the detail;
//  - a page with neither a summary field nor an entry: Failed, kind
//    UnreadablePage;
//  - anything else: Found, with the summary fields and the entries (possibly
//    none yet).
RepairRecord RecordFromAnswer(Text page, const FetchReport& report);

// The record of a run the user stopped: Failed with kind Cancelled.
RepairRecord CancelledRecord();

// Fetches `url` within `bounds` and reads the answer. When `bounds.cancel`
// has been raised by the time the fetch returns, the record is Failed with
// kind Cancelled, whatever arrived. Safe to call on any thread.
RepairRecord FetchRepairRecord(const Text& url, const FetchBounds& bounds = {});

// Shows `record` on a window that StartQuery has cleared:
//  - Found: one row per entry, the summary line written after each with the
//    running count ("目前共有0条记录" once when there is no entry yet);
//  - NotFound: the not-found message; RefusedInput: the check's message;
//  - Failed: one message titled "查询失败" with the kind's sentence and the
//    detail on a second line; a cancelled run (CancelledRecord) shows
//    nothing.
// NotFound and Failed (cancelled included) first empty the summary line, so
// that "正在查询…" never outlives its run.
void ShowRepairRecord(QueryView& window, const RepairRecord& record);

// The Found part of ShowRepairRecord: the rows and the summary line of a
// result page.
void ShowRepairRecord(QueryView& window, const PageContent& content);

// One whole run against `window`, asking `server`, on the calling thread.
// Returns the record it showed.
RepairRecord QueryCommand(QueryView& window, const Text& server, const FetchBounds& bounds = {});

}  // namespace morvessa
