/*
 * Builds the table behind GbkRoundTripRow one lead byte's row at a time, on first use. A single
 * RoundTripTable keeps a 256-bit row and an atomic ready flag for each lead byte 0x81..0xFE. Row
 * reads the flag with acquire ordering; when it is unset, Fill takes the one mutex, fills the row
 * from the code-page layer and sets the flag with a release store. A filled row is never written
 * again, so the reference Row returns stays valid and unchanging.
 */
#include "textops/gbk_round_trip.h"

#include <array>
#include <atomic>
#include <bitset>
#include <mutex>
#include <string>

#include "platform/codepage/codepage.h"

namespace morvessa {
namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr std::size_t kRows = kLastLead - kFirstLead + 1;

bool IsTrailByte(unsigned trail) { return trail >= 0x40 && trail <= 0xFE && trail != 0x7F; }

class RoundTripTable {
 public:
  static RoundTripTable& Get() {
    static RoundTripTable table;
    return table;
  }

  // Requires a lead byte.
  const std::bitset<256>& Row(unsigned lead) {
    const std::size_t row = lead - kFirstLead;
    if (!ready_[row].load(std::memory_order_acquire)) Fill(row);
    return rows_[row];
  }

 private:
  // Converts the row's pairs, each followed by LF, in one call each way. LF
  // is never a trail byte, so every pair's conversion is what it is alone.
  void Fill(std::size_t row) {
    const std::lock_guard lock(fillMutex_);
    // Another thread may have filled the row while this one waited for the lock; the mutex orders
    // that store, so a relaxed load is enough.
    if (ready_[row].load(std::memory_order_relaxed)) return;
    const auto lead = static_cast<char>(kFirstLead + row);
    std::string pairs;
    for (unsigned trail = 0; trail < 256; ++trail) {
      if (IsTrailByte(trail)) pairs += {lead, static_cast<char>(trail), '\n'};
    }
    const std::u16string units = platform::GbkToUtf16(pairs);
    std::size_t from = 0;
    for (unsigned trail = 0; trail < 256; ++trail) {
      if (!IsTrailByte(trail)) continue;
      const std::size_t end = units.find(u'\n', from);
      if (end == std::u16string::npos) break;
      // A pair that gives anything but exactly one UTF-16 unit before its LF keeps its bit clear;
      // a single unit is converted back alone and must give the same two bytes.
      if (end - from == 1) {
        const std::string back = platform::Utf16ToGbk(std::u16string_view(units).substr(from, 1));
        rows_[row][trail] = back.size() == 2 && back[0] == lead && back[1] == static_cast<char>(trail);
      }
      from = end + 1;
    }
    ready_[row].store(true, std::memory_order_release);
  }

  std::mutex fillMutex_;
  std::array<std::atomic<bool>, kRows> ready_{};
  std::array<std::bitset<256>, kRows> rows_{};
};

}  // namespace

const std::bitset<256>& GbkRoundTripRow(unsigned char lead) { return RoundTripTable::Get().Row(lead); }

}  // namespace morvessa
