#include "query/query_command.h"

#include <cstdlib>
#include <utility>

#include "query/failure_text.h"
#include "query/query_form_layout.h"
#include "page/page_analysis.h"
#include "platform/regex/regex_engine.h"
#include "textops/gbk.h"

namespace morvessa {
namespace {

constexpr const char* kSummarySeparator = "    ";  // four blanks

bool IsSuccessStatus(int status) { return status >= 200 && status <= 299; }

bool HasContent(const PageContent& content) {
  if (!content.entries.empty()) return true;
  for (const Text& field : content.summary) {
    if (!field.empty()) return true;
  }
  return false;
}

RepairRecord FailedRecord(Failure failure) {
  RepairRecord record;
  record.outcome = QueryOutcome::Failed;
  record.failure = std::move(failure);
  return record;
}

RepairRecord RefusedRecord(InputFault fault) {
  RepairRecord record;
  record.outcome = QueryOutcome::RefusedInput;
  record.inputFault = fault;
  return record;
}

// The caption "HEAD<n>TAIL" for n = 1, 2, 3 and on: the number counts up
// in place, so that the caption of each next entry costs a digit or two,
// not a text of its own.
class CountingCaption {
 public:
  CountingCaption(const Text& head, const Text& tail)
      : text_(head + "0" + tail), numberBegin_(head.size()), numberEnd_(head.size() + 1) {}

  // The caption with the number one higher.
  const Text& Next() {
    std::size_t at = numberEnd_;
    while (at > numberBegin_ && text_[at - 1] == '9') text_[--at] = '0';
    if (at == numberBegin_) {
      text_.insert(numberBegin_, 1, '1');  // 9..9 + 1: one digit more
      ++numberEnd_;
    } else {
      ++text_[at - 1];
    }
    return text_;
  }

 private:
  Text text_;
  std::size_t numberBegin_;
  std::size_t numberEnd_;
};

}  // namespace

void ShowRepairRecord(QueryView& window, const PageContent& content) {
  const auto& fields = content.summary;
  const Text captionHead = fields[0] + kSummarySeparator + fields[1] + kSummarySeparator + fields[2] +
                           kSummarySeparator + Gbk("目前共有");
  static const Text kCaptionTail = Gbk("条记录");
  if (content.entries.empty()) {
    // A repair the server knows but has no progress for yet: the summary
    // still tells its state.
    window.SetSummaryCaption(captionHead + "0" + kCaptionTail);
    return;
  }
  CountingCaption caption(captionHead, kCaptionTail);
  for (const ProgressEntryView entry : content.entries) {
    const int row = window.AppendRow();
    window.SetCellText(row, kDateColumn, entry.date);
    window.SetCellText(row, kProgressColumn, entry.progress);
    // Written once per entry, so that it ends by showing the number of entries.
    window.SetSummaryCaption(caption.Next());
  }
}

Text QueryServerFromEnvironment() {
  const char* server = std::getenv("MORVESSA_SERVER");
  if (server != nullptr && *server != '\0') return server;
  return kDefaultQueryServer;
}

Text QueryUrlPrefix(const Text& server) { return "http://" + server + kQueryPagePath + "?LOT="; }

// `input` as one value of a query: letters, digits and "-_.~" as they are,
// every other byte as "%XX".
Text QueryValue(const Text& input) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(input.size());
  for (const char c : input) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                      byte == '-' || byte == '_' || byte == '.' || byte == '~';
    if (kept) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

Text QueryUrl(const Text& server, const Text& lot, const Text& phone) {
  return QueryUrlPrefix(server) + QueryValue(lot) + "&Type=Tel&Param=" + QueryValue(phone);
}

Text WithoutSurroundingBlanks(const Text& input) {
  // Trim takes the blanks, half- and full-width, character by character; a
  // tab is one byte that no double-byte character holds, so it can be taken
  // off an end as it is. Until neither finds anything more.
  Text text = input;
  for (;;) {
    Text trimmed = Trim(text);
    const std::size_t first = trimmed.find_first_not_of('\t');
    trimmed = first == Text::npos ? Text() : trimmed.substr(first, trimmed.find_last_not_of('\t') - first + 1);
    if (trimmed == text) return text;
    text = std::move(trimmed);
  }
}

const Text& NotFoundAnswer() {
  static const Text kAnswer = Gbk(
      "<script language='javascript'>alert('对不起，没有找到信息记录，请仔细核对填写信息');"
      "widows.close();</script>");
  return kAnswer;
}

const Text& NotFoundMessage() {
  static const Text kMessage = Gbk("没有找到信息记录，信息填写错误或数据未更新");
  return kMessage;
}

const Text& QueryFailedTitle() {
  static const Text kTitle = Gbk("查询失败");
  return kTitle;
}

const Text& InputFaultMessage(InputFault fault) {
  static const Text kLotMissing = Gbk("请输入LOT编号");
  static const Text kPhoneTooShort = Gbk("电话后6位长度错误");
  static const Text kTooLong = Gbk("LOT编号或电话后6位过长");
  static const Text kNone;
  switch (fault) {
    case InputFault::LotMissing: return kLotMissing;
    case InputFault::PhoneTooShort: return kPhoneTooShort;
    case InputFault::TooLong: return kTooLong;
    case InputFault::None: break;
  }
  return kNone;
}

const Text& InputFaultTitle() {
  static const Text kTitle = Gbk("错误");
  return kTitle;
}

const Text& QueryInProgressCaption() {
  static const Text kCaption = Gbk(layout::kProgressText.caption);
  return kCaption;
}

QueryStart StartQuery(QueryView& window, const Text& server) {
  window.DeleteAllRows();
  window.SetSummaryCaption({});
  const Text lot = WithoutSurroundingBlanks(window.EditText(EditBox::Lot));
  if (lot.empty()) return {std::nullopt, RefusedRecord(InputFault::LotMissing), lot, {}};
  // Six bytes or more pass, whatever they are.
  const Text phone = WithoutSurroundingBlanks(window.EditText(EditBox::Phone));
  if (phone.size() < 6) return {std::nullopt, RefusedRecord(InputFault::PhoneTooShort), lot, phone};
  Text url = QueryUrl(server, lot, phone);
  if (url.size() > platform::kMaxUrlLength) return {std::nullopt, RefusedRecord(InputFault::TooLong), lot, phone};
  // The line the run has just emptied says what is going on until the
  // answer is shown: a server may take up to the time limit.
  window.SetSummaryCaption(QueryInProgressCaption());
  return {std::move(url), {}, lot, phone};
}

RepairRecord RecordFromAnswer(Text page, const FetchReport& report) {
  if (report.failure) return FailedRecord(*report.failure);
  RepairRecord record;
  if (page == NotFoundAnswer()) {
    // The server says so with any status: the message is the same.
    record.outcome = QueryOutcome::NotFound;
    return record;
  }
  if (report.status == 0) return FailedRecord({FailureKind::Network, 0, "no answer from the server"});
  if (!IsSuccessStatus(report.status)) {
    return FailedRecord({FailureKind::HttpStatus, report.status, report.statusLine});
  }
  const std::size_t pageBytes = page.size();
  record.content = AnalysePage(page);
  // Without an engine no entry can be found: say so rather than show the
  // summary of a repair without its progress, or call the page unreadable.
  if (record.content.entries.empty() && platform::AvailableRegexBackend() == platform::RegexBackend::None) {
    return FailedRecord({FailureKind::EngineMissing, 0, "no regular-expression engine could be created"});
  }
  if (!HasContent(record.content)) {
    return FailedRecord({FailureKind::UnreadablePage, 0,
                         "neither summary fields nor progress entries in a page of " + std::to_string(pageBytes) +
                             " bytes"});
  }
  record.outcome = QueryOutcome::Found;
  return record;
}

RepairRecord CancelledRecord() { return FailedRecord({FailureKind::Cancelled, 0, "stopped by the user"}); }

RepairRecord FetchRepairRecord(const Text& url, const FetchBounds& bounds) {
  FetchReport report;
  Text page = FetchPageWithin(bounds, url, {}, &report);
  // A run the user stopped shows nothing, whatever arrived meanwhile.
  if (bounds.cancel != nullptr && bounds.cancel->Cancelled()) return CancelledRecord();
  return RecordFromAnswer(std::move(page), report);
}

void ShowRepairRecord(QueryView& window, const RepairRecord& record) {
  switch (record.outcome) {
    case QueryOutcome::Found:
      ShowRepairRecord(window, record.content);
      return;
    case QueryOutcome::NotFound:
      window.SetSummaryCaption({});  // no longer "正在查询…"
      window.ShowMessage(NotFoundMessage(), QueryFailedTitle());
      return;
    case QueryOutcome::RefusedInput:
      window.ShowMessage(InputFaultMessage(record.inputFault), InputFaultTitle());
      return;
    case QueryOutcome::Failed: {
      window.SetSummaryCaption({});  // no longer "正在查询…"
      const Failure failure = record.failure.value_or(Failure{});
      if (failure.kind == FailureKind::Cancelled) return;
      window.ShowMessage(FailureMessage(failure), QueryFailedTitle());
      return;
    }
  }
}

RepairRecord QueryCommand(QueryView& window, const Text& server, const FetchBounds& bounds) {
  const QueryStart start = StartQuery(window, server);
  const RepairRecord record = start.url ? FetchRepairRecord(*start.url, bounds) : start.refused;
  ShowRepairRecord(window, record);
  return record;
}

}  // namespace morvessa
