// The clipboard texts of the report list, shared by both windows.
#include "query/copy_text.h"

#include <gtest/gtest.h>

#include "textops/gbk.h"

namespace morvessa {
namespace {

TEST(CopyText, RowIsDateTabProgress) {
  EXPECT_EQ(RowCopyText({Gbk("2026-11-02 09:41:17"), Gbk("维修站已收到您的机器。")}),
            Gbk("2026-11-02 09:41:17\t维修站已收到您的机器。"));
  EXPECT_EQ(RowCopyText({"", ""}), "\t");
}

TEST(CopyText, AllIsSummaryThenEveryRowOneLineEach) {
  const std::vector<ProgressEntry> rows = {{"d1", "p1"}, {"d2", Gbk("过程")}};
  EXPECT_EQ(AllRowsCopyText(Gbk("目前共有2条记录"), rows), Gbk("目前共有2条记录\nd1\tp1\nd2\t过程\n"));
  // An empty list still gives the summary line, and an empty one its line end.
  EXPECT_EQ(AllRowsCopyText("", {}), "\n");
}

}  // namespace
}  // namespace morvessa
