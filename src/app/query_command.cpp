#include "app/query_command.h"

#include <cstdlib>

#include "app/page_analysis.h"
#include "textops/gbk.h"
#include "web/fetch_page.h"

namespace morvessa {
namespace {

constexpr const char* kSummarySeparator = "    ";  // four blanks

}  // namespace

Text QueryServerFromEnvironment() {
  const char* server = std::getenv("MORVESSA_SERVER");
  if (server != nullptr && *server != '\0') return server;
  return kDefaultQueryServer;
}

Text QueryUrlPrefix(const Text& server) { return "http://" + server + kQueryPagePath + "?LOT="; }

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

void ShowRepairRecord(MainWindow& window, const PageContent& content) {
  const auto& fields = content.summary;
  const Text captionHead = fields[0] + kSummarySeparator + fields[1] + kSummarySeparator + fields[2] +
                           kSummarySeparator + Gbk("目前共有");
  static const Text kCaptionTail = Gbk("条记录");
  Text caption;  // reused, so that a page of many entries does not allocate one per entry
  int entryNumber = 0;
  for (const ProgressEntry& entry : content.entries) {
    const int row = window.AppendRow();
    window.SetCellText(row, kDateColumn, entry.date);
    window.SetCellText(row, kProgressColumn, entry.progress);
    // Written once per entry, so that it ends by showing the number of entries.
    caption.assign(captionHead).append(IntToText(++entryNumber)).append(kCaptionTail);
    window.SetSummaryCaption(caption);
  }
}


void QueryCommand(MainWindow& window, const Text& server) {
  // The list is emptied before any check, so that a stopped run leaves it
  // empty too; the caption is left as it is.
  window.DeleteAllRows();
  const Text lot = window.EditText(EditBox::Lot);
  if (lot.empty()) {
    window.ShowMessage(Gbk("请输入LOT编号"), Gbk("错误"));
    return;
  }
  const Text phone = window.EditText(EditBox::Phone);
  if (phone.size() < 6) {
    window.ShowMessage(Gbk("电话后6位长度错误"), Gbk("错误"));
    return;
  }
  // Both inputs go into the URL byte for byte: no trimming, no escaping.
  const Text url = QueryUrlPrefix(server) + lot + "&Type=Tel&Param=" + phone;
  const Text page = FetchPage(url);
  if (page == NotFoundAnswer()) {
    window.ShowMessage(NotFoundMessage(), Gbk("查询失败"));
    return;
  }
  // Any other page, the empty page of a failed request included, is read
  // for entries; a page in another layout simply yields none.
  ShowRepairRecord(window, AnalysePage(page));
}

}  // namespace morvessa
