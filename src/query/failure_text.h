// What the user is told about a failure: one fixed sentence per kind, and the
// message that adds the failing library's own text as its detail.
#pragma once

#include "platform/http/failure.h"
#include "textops/text.h"

namespace morvessa {

// The kind's sentence, in GBK, e.g. "无法连接维修查询服务器：连接被拒绝。".
const Text& FailureSentence(FailureKind kind);

// The sentence, then the detail on a second line (the sentence alone when the
// detail is empty). The detail is the library's text: ASCII or GBK.
Text FailureMessage(const Failure& failure);

}  // namespace morvessa
