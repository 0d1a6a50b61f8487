/*
 * Supplies the default title for message boxes given no title of their own.
 */
#include "query/query_view.h"

#include "textops/gbk.h"

namespace morvessa {

const Text& DefaultMessageTitle() {
  // Built once, on the first call, and reused by every later call.
  static const Text kTitle = Gbk("信息：");
  return kTitle;
}

}  // namespace morvessa
