// The page analysis against its contract in page/page_analysis.h, on any
// page: its entries are those of the progress pattern run over the whole
// page, every summary cell and every entry is text of the page, and every
// progress text ends with its "。".
#include "page/page_analysis.h"
#include "fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "textops/gbk.h"

// The whole input is the page.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace morvessa;
  static const Text kFullStop = Gbk("。");
  const Text page(reinterpret_cast<const char*>(data), size);
  const PageContent content = AnalysePage(page);

  for (const Text& cell : content.summary) FUZZ_CHECK(page.find(cell) != Text::npos);
  FUZZ_CHECK(content.entries == WholePageEntries(page));
  // The entries went through UTF-16; only a page that survives that trip
  // holds them byte for byte.
  const bool comparable = platform::Utf16ToGbk(platform::GbkToUtf16(page)) == page;
  for (const ProgressEntryView entry : content.entries) {
    FUZZ_CHECK(entry.progress.size() >= kFullStop.size() &&
               entry.progress.compare(entry.progress.size() - kFullStop.size(), kFullStop.size(), kFullStop) == 0);
    if (comparable) {
      const std::string folded = fuzz::FoldEveryByte(page);
      FUZZ_CHECK(folded.find(fuzz::FoldEveryByte(entry.date)) != std::string::npos);
      FUZZ_CHECK(folded.find(fuzz::FoldEveryByte(entry.progress)) != std::string::npos);
    }
  }
  return 0;
}
