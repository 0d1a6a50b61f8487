// The round-trip rows, filled a row at a time from one conversion of the
// whole row, against each pair converted on its own.
#include "textops/gbk_round_trip.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.h"

namespace morvessa {
namespace {

TEST(GbkRoundTripTest, EachRowAgreesWithThePairsConvertedAlone) {
  int roundTrips = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    const std::bitset<256>& row = GbkRoundTripRow(static_cast<unsigned char>(lead));
    for (unsigned trail = 0; trail < 256; ++trail) {
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      const std::u16string units = platform::GbkToUtf16(pair);
      const bool expected = units.size() == 1 && platform::Utf16ToGbk(units) == pair;
      ASSERT_EQ(row[trail], expected) << std::hex << "lead " << lead << " trail " << trail;
      roundTrips += expected ? 1 : 0;
    }
  }
  // Bytes below 0x40 and 0x7F are never trail bytes; the full stop is a
  // character like any other.
  EXPECT_FALSE(GbkRoundTripRow(0xA1)['<']);
  EXPECT_FALSE(GbkRoundTripRow(0xB0)[0x7F]);
  EXPECT_TRUE(GbkRoundTripRow(0xA1)[0xA3]);
  EXPECT_GT(roundTrips, 20000);
}

}  // namespace
}  // namespace morvessa
