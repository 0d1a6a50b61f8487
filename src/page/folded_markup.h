// Comparing page bytes with a fixed piece of markup, ASCII letters in either
// case, as the progress pattern ignores case: the readers of a big page do
// it once or twice for every entry, so it is done sixteen bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvessa {

// Markup of `Size` bytes (sixteen or more), given in lower case.
template <std::size_t Size>
class FoldedMarkup {
  static_assert(Size >= 16);

 public:
  constexpr explicit FoldedMarkup(std::string_view markup) {
    for (std::size_t i = 0; i < Size; ++i) {
      text_[i] = static_cast<unsigned char>(markup[i]);
      // Bit 0x20 where the markup holds a letter: OR-ing it into a page byte
      // folds that letter to lower case, and only a letter of either case
      // then equals the markup's byte. Other bytes must be equal as they are.
      fold_[i] = markup[i] >= 'a' && markup[i] <= 'z' ? 0x20 : 0;
    }
  }

  // Whether the `Size` bytes from `bytes` are the markup.
  bool At(const char* bytes) const {
#if defined(__SSE2__)
    // Blocks of sixteen, the last one overlapping the one before if need be.
    __m128i equal = Block(bytes, Size - 16);
    for (std::size_t offset = 0; offset + 16 < Size; offset += 16) equal = _mm_and_si128(equal, Block(bytes, offset));
    return _mm_movemask_epi8(equal) == 0xFFFF;
#else
    unsigned char differs = 0;
    for (std::size_t i = 0; i < Size; ++i) {
      differs |= static_cast<unsigned char>((static_cast<unsigned char>(bytes[i]) | fold_[i]) ^ text_[i]);
    }
    return differs == 0;
#endif
  }

 private:
#if defined(__SSE2__)
  __m128i Block(const char* bytes, std::size_t offset) const {
    const __m128i page = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + offset));
    const __m128i fold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fold_ + offset));
    const __m128i markup = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text_ + offset));
    return _mm_cmpeq_epi8(_mm_or_si128(page, fold), markup);
  }
#endif

  unsigned char text_[Size] = {};
  unsigned char fold_[Size] = {};
};

}  // namespace morvessa
