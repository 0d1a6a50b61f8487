// Build tool: writes the lookup tables of gbk_tables.h as a C++ source file,
// computed with the ICU the program is built against.
//
//   make-gbk-tables OUTPUT.cpp
//
// A decode entry is what ICU answers for that one double-byte character (0
// where the pair does not give exactly one unit: ICU then decides in
// context). An encode entry is what Windows answers for a unit: ICU's exact
// code when there is one, else the best-fit mapping of cp936_best_fit.inc,
// else the default character "?" (ICU would drop invisible characters
// instead). The program then answers the common conversions without opening
// an ICU converter, which costs more than a short query's own work.
//
// Exits with 1 and a sentence on standard error when ICU cannot open the
// converter or the file cannot be written; a partial file is never left.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/codepage/gbk_tables.h"
#include "platform/codepage/icu_converter.h"

namespace morvessa::platform {
namespace {

// Each character goes to ICU followed by LF, many in one call: LF maps to
// itself, is never a trail byte and always starts a character of its own,
// so the answer splits cleanly at the LFs into the answers for the single
// characters.
constexpr char kSeparator = '\n';

constexpr std::uint16_t kDefaultCharacter = '?';

struct BestFit {
  char16_t unit;
  std::uint16_t bytes;  // in the layout of GbkEncode
};

constexpr BestFit kBestFit[] = {
#include "platform/codepage/cp936_best_fit.inc"
};
static_assert(std::is_sorted(std::begin(kBestFit), std::end(kBestFit),
                             [](const BestFit& a, const BestFit& b) { return a.unit < b.unit; }));

// What Windows gives for a character without an exact code.
std::uint16_t BestFitOrDefault(char16_t unit) {
  const auto* found = std::lower_bound(std::begin(kBestFit), std::end(kBestFit), unit,
                                       [](const BestFit& entry, char16_t sought) { return entry.unit < sought; });
  return found != std::end(kBestFit) && found->unit == unit ? found->bytes : kDefaultCharacter;
}

using DecodeTable = std::array<char16_t, kGbkDecodeTableSize>;
using EncodeTable = std::array<std::uint16_t, kGbkEncodeTableSize>;

// Row of one lead byte: each trail byte 40..FE after it. A pair that yields
// exactly one unit is a character; anything else stays 0.
bool FillDecodeRow(UConverter* converter, std::size_t row, DecodeTable& decode) {
  const char lead = static_cast<char>(kGbkFirstLead + row);
  std::string input;
  for (int trail = 0x40; trail <= 0xFE; ++trail) input += {lead, static_cast<char>(trail), kSeparator};
  std::u16string units(input.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()),
                                      static_cast<int32_t>(units.size()), input.data(),
                                      static_cast<int32_t>(input.size()), &status);
  if (U_FAILURE(status)) return false;
  units.resize(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (int trail = 0x40; trail <= 0xFE; ++trail) {
    const std::size_t end = units.find(static_cast<char16_t>(kSeparator), at);
    if (end == std::u16string::npos) return false;
    if (end - at == 1) decode[row * 256 + static_cast<std::size_t>(trail)] = units[at];
    at = end + 1;
  }
  return true;
}

// Block of 256 units: first the best fit or the default character for each,
// then the exact codes ICU gives for each unit alone, which are the codes it
// gives for that unit anywhere (the code page has no shift states). ICU
// answers "?" for a character without a code and nothing for an invisible
// one; both keep the first value. Surrogates are never looked up: Windows
// gives "?" for each unit of a pair. Units below 0x80 are never looked up
// either (they are their own code) and keep their own value here.
bool FillEncodeBlock(UConverter* converter, std::size_t block, EncodeTable& encode) {
  for (std::size_t low = 0; low < 256; ++low) {
    const std::size_t unit = block * 256 + low;
    encode[unit] = unit < 0x80 ? static_cast<std::uint16_t>(unit) : BestFitOrDefault(static_cast<char16_t>(unit));
  }
  if (block >= 0xD8 && block <= 0xDF) return true;
  std::u16string input;
  for (std::size_t low = 0; low < 256; ++low) {
    input += static_cast<char16_t>(block * 256 + low);
    input += static_cast<char16_t>(kSeparator);
  }
  std::string bytes(input.size() * 2, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()),
                                        reinterpret_cast<const UChar*>(input.data()),
                                        static_cast<int32_t>(input.size()), &status);
  if (U_FAILURE(status)) return false;
  bytes.resize(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (std::size_t low = 0; low < 256; ++low) {
    // The separator's own unit (in block 0) gives two separators in a row.
    const std::size_t end = bytes.find(kSeparator, at + (block == 0 && low == kSeparator ? 1 : 0));
    if (end == std::string::npos) return false;
    const std::size_t unit = block * 256 + low;
    const auto first = static_cast<unsigned char>(bytes[at]);
    if (unit >= 0x80 && end - at == 1 && first != kDefaultCharacter) encode[unit] = first;
    if (end - at == 2) encode[unit] = static_cast<std::uint16_t>(first * 256 + static_cast<unsigned char>(bytes[at + 1]));
    at = end + 1;
  }
  return true;
}

// `values` as the initialiser of a C++ array, sixteen to a line.
template <typename Value>
void WriteArray(std::ofstream& out, const char* declaration, const std::vector<Value>& values) {
  out << declaration << " = {\n";
  char number[16];
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::snprintf(number, sizeof number, "0x%X,", static_cast<unsigned>(values[i]));
    out << (i % 16 == 0 ? "" : " ") << number << (i % 16 == 15 ? "\n" : "");
  }
  out << "};\n";
}

bool Write(const std::filesystem::path& path, const DecodeTable& decode, const EncodeTable& encode) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << "// Generated by make-gbk-tables with ICU " U_ICU_VERSION "; do not edit.\n"
        << "#include \"platform/codepage/gbk_tables.h\"\n\n"
        << "namespace morvessa::platform {\n\n";
    WriteArray(out, "const char16_t kGbkDecodeTable[kGbkDecodeTableSize]",
               std::vector<char16_t>(decode.begin(), decode.end()));
    out << "\n";
    WriteArray(out, "const std::uint16_t kGbkEncodeTable[kGbkEncodeTableSize]",
               std::vector<std::uint16_t>(encode.begin(), encode.end()));
    out << "\n}  // namespace morvessa::platform\n";
    out.close();
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

}  // namespace
}  // namespace morvessa::platform

int main(int argc, char** argv) {
  using namespace morvessa::platform;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-gbk-tables OUTPUT.cpp\n");
    return 1;
  }
  const IcuConverter converter = OpenIcuConverter(IcuCharset::Gbk);
  if (!converter) {
    std::fprintf(stderr, "make-gbk-tables: ICU cannot open its code page 936 converter (is its data installed?)\n");
    return 1;
  }
  auto decode = std::make_unique<DecodeTable>();
  auto encode = std::make_unique<EncodeTable>();
  decode->fill(u'\0');
  bool complete = true;
  for (std::size_t row = 0; row < kGbkLeadCount; ++row) complete = complete && FillDecodeRow(converter.get(), row, *decode);
  for (std::size_t block = 0; block < 256; ++block) complete = complete && FillEncodeBlock(converter.get(), block, *encode);
  if (!complete) {
    std::fprintf(stderr, "make-gbk-tables: ICU's code page 936 converter gave an answer of an unexpected form\n");
    return 1;
  }
  if (!Write(argv[1], *decode, *encode)) {
    std::fprintf(stderr, "make-gbk-tables: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
