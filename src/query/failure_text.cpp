/*
 * Gives each failure kind a fixed GBK sentence, built once on its first use. It then joins that
 * sentence with the failure's own detail to make the message the user sees.
 */
#include "query/failure_text.h"

#include "textops/gbk.h"

namespace morvessa {

const Text& FailureSentence(FailureKind kind) {
  static const Text kDns = Gbk("无法连接维修查询服务器：找不到服务器的地址。");
  static const Text kRefused = Gbk("无法连接维修查询服务器：连接被拒绝。");
  static const Text kTimeout = Gbk("维修查询服务器没有及时回答：等待超时。");
  static const Text kTls = Gbk("无法与维修查询服务器建立安全连接：证书或握手被拒绝。");
  static const Text kNetwork = Gbk("与维修查询服务器的连接中断，没有收到完整的回答。");
  static const Text kHttpStatus = Gbk("维修查询服务器返回了错误状态，没有给出查询结果。");
  static const Text kUnreadablePage = Gbk("无法读取维修查询服务器返回的页面：页面格式可能已经改变。");
  static const Text kCancelled = Gbk("查询已取消。");
  static const Text kTooLarge = Gbk("维修查询服务器返回的页面过大，已停止接收。");
  static const Text kEngineMissing = Gbk("无法创建正则表达式引擎，无法读取查询结果。");
  switch (kind) {
    case FailureKind::Dns: return kDns;
    case FailureKind::Refused: return kRefused;
    case FailureKind::Timeout: return kTimeout;
    case FailureKind::Tls: return kTls;
    case FailureKind::Network: return kNetwork;
    case FailureKind::HttpStatus: return kHttpStatus;
    case FailureKind::UnreadablePage: return kUnreadablePage;
    case FailureKind::Cancelled: return kCancelled;
    case FailureKind::TooLarge: return kTooLarge;
    case FailureKind::EngineMissing: return kEngineMissing;
  }
  // A value outside the listed kinds, e.g. one cast from an integer, falls through the switch and
  // gets the network sentence.
  return kNetwork;
}

Text FailureMessage(const Failure& failure) {
  const Text& sentence = FailureSentence(failure.kind);
  // An empty detail adds no second line, so the message ends with no trailing newline.
  return failure.detail.empty() ? sentence : sentence + "\n" + failure.detail;
}

}  // namespace morvessa
