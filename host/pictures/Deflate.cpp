#include "Deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t kWindow = 32768;  // the farthest a match looks back
constexpr std::size_t kMinMatch = 3, kMaxMatch = 258;
constexpr std::size_t kTokens = 8192;  // tokens a block holds at most
constexpr int kHashBits = 13;
constexpr int kMaxBits = 15, kMaxLengthBits = 7;  // longest code: data, code lengths

// Length symbols (257 + index) by length - 3, with their base lengths - 3
// and extra bits; distance symbols with their base distances - 1 and extra bits.
constexpr std::array<std::uint16_t, 29> kLengthBase = {0,  1,  2,  3,   4,   5,   6,   7,   8,  10,
                                                       12, 14, 16, 20,  24,  28,  32,  40,  48, 56,
                                                       64, 80, 96, 112, 128, 160, 192, 224, 255};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    0,   1,   2,   3,   4,   6,    8,    12,   16,   24,   32,   48,   64,    96,    128,
    192, 256, 384, 512, 768, 1024, 1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384, 24576};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code lengths' code lengths are sent in.
constexpr std::array<std::uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr auto kLengthSymbol = [] {
  std::array<std::uint8_t, 256> t{};
  for (std::size_t s = 0; s < kLengthBase.size(); ++s)
    for (std::size_t l = kLengthBase[s]; l < 256 && l < kLengthBase[s] + (1u << kLengthExtra[s]);
         ++l)
      t[l] = static_cast<std::uint8_t>(s);
  return t;
}();

// By distance - 1: below 256 directly, above at 256 + (distance - 1) / 128.
constexpr auto kDistanceSymbol = [] {
  std::array<std::uint8_t, 512> t{};
  for (std::size_t s = 0; s < kDistanceBase.size(); ++s)
    for (std::size_t d = kDistanceBase[s]; d < kDistanceBase[s] + (1u << kDistanceExtra[s]); ++d)
      t[d < 256 ? d : 256 + (d >> 7)] = static_cast<std::uint8_t>(s);
  return t;
}();

inline unsigned DistanceSymbol(std::size_t d1) {
  return d1 < 256 ? kDistanceSymbol[d1] : kDistanceSymbol[256 + (d1 >> 7)];
}

inline std::uint32_t Load32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline std::uint64_t Load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How many of the first `most` bytes at `a` equal those at `b` (b < a).
inline std::size_t MatchLength(const unsigned char* a, const unsigned char* b, std::size_t most) {
  std::size_t n = 0;
#if defined(__SSE2__)
  for (; n + 16 <= most; n += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n));
    if (const unsigned differ =
            ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xffff)
      return n + static_cast<std::size_t>(__builtin_ctz(differ));
  }
#endif
  for (; n + 8 <= most; n += 8)
    if (const std::uint64_t x = Load64(a + n) ^ Load64(b + n))
      return n + static_cast<std::size_t>(__builtin_ctzll(x)) / 8;
  while (n < most && a[n] == b[n]) ++n;
  return n;
}

// How many of the first 16 bytes at `a` equal those at `b`, without branches.
inline std::size_t First16(const unsigned char* a, const unsigned char* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)));
  return static_cast<std::size_t>(__builtin_ctz(~same));  // bit 16 and up of ~same are set
#else
  const std::uint64_t x = Load64(a) ^ Load64(b), y = Load64(a + 8) ^ Load64(b + 8);
  return x   ? static_cast<std::size_t>(__builtin_ctzll(x)) / 8
         : y ? 8 + static_cast<std::size_t>(__builtin_ctzll(y)) / 8
             : 16;
#endif
}

// The Adler-32 sum of `n` bytes continuing `adler`: 16 bytes a step where
// SSE2 is there, the sums reduced before they can overflow.
std::uint32_t Adler32(std::uint32_t adler, const unsigned char* p, std::size_t n) {
  constexpr std::uint32_t kMod = 65521;
  std::uint64_t a = adler & 0xffff, b = adler >> 16;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i second = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const std::size_t steps = std::min<std::size_t>(n / 16, 512);
    n -= steps * 16;
    // Per step: a grows by the bytes' sum, b by 16 a and the bytes weighted 16 down to 1.
    __m128i sum = zero, sums = zero, weighted = zero;
    for (std::size_t k = 0; k < steps; ++k, p += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      sums = _mm_add_epi32(sums, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), first));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), second));
    }
    std::uint32_t s[4], ss[4], w[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(s), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ss), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), weighted);
    b = (b + 16 * steps * a + 16 * (std::uint64_t{ss[0]} + ss[2]) + w[0] + w[1] + w[2] + w[3]) %
        kMod;
    a = (a + s[0] + s[2]) % kMod;
  }
#endif
  while (n > 0) {
    const std::size_t steps = std::min<std::size_t>(n, 5552);
    n -= steps;
    for (std::size_t k = 0; k < steps; ++k) b += a += *p++;
    a %= kMod;
    b %= kMod;
  }
  return static_cast<std::uint32_t>(b << 16 | a);
}

// Appends `count` bits (at most 56) to those pending (0 to 7 of them):
// all 8 bytes stored, as many moved on as are whole (the output has room).
inline void PutBits(std::uint64_t& pending, int& pendingCount, unsigned char*& next,
                    std::uint64_t bits, int count) {
  pending |= bits << pendingCount;
  pendingCount += count;
  std::uint64_t bytes = pending;
  if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
  std::memcpy(next, &bytes, 8);
  next += pendingCount >> 3;
  pending >>= pendingCount & ~7;
  pendingCount &= 7;
}

// Canonical codes for `n` code lengths, bit-reversed as deflate sends them.
void MakeCodes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  int count[kMaxBits + 1] = {};
  for (std::size_t s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  unsigned next[kMaxBits + 1] = {};
  for (int b = 1, code = 0; b <= kMaxBits; ++b) next[b] = code = (code + count[b - 1]) << 1;
  for (std::size_t s = 0; s < n; ++s) {
    const int length = lengths[s];
    std::uint32_t code = length ? next[length]++ << (16 - length) : 0;  // at the top of 16 bits
    code = (code & 0x5555) << 1 | (code >> 1 & 0x5555);
    code = (code & 0x3333) << 2 | (code >> 2 & 0x3333);
    code = (code & 0x0f0f) << 4 | (code >> 4 & 0x0f0f);
    codes[s] = static_cast<std::uint16_t>((code & 0x00ff) << 8 | code >> 8);
  }
}

// The fixed codes: lengths and codes of the 288 literal/length symbols.
struct CFixed {
  std::uint8_t Lengths[288];
  std::uint16_t Codes[288];
  CFixed() {
    for (int s = 0; s < 288; ++s) Lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    MakeCodes(Lengths, 288, Codes);
  }
};
const CFixed kFixed;

}  // namespace

void HuffmanLengths(const std::uint32_t* freq, std::size_t n, int limit, std::uint8_t* lengths) {
  // The used symbols, least frequent first: sorted as frequency and symbol in one number.
  std::uint64_t keys[288];
  std::uint16_t order[288];
  std::size_t m = 0;
  for (std::size_t s = 0; s < n; ++s) {
    lengths[s] = 0;
    if (freq[s]) keys[m++] = std::uint64_t{freq[s]} << 16 | s;
  }
  if (m < 2) {
    // Two codes of one bit: a code of one symbol alone is not complete.
    const std::size_t used = m ? keys[0] & 0xffff : 0;
    lengths[used] = 1;
    lengths[used ? 0 : 1] = 1;
    return;
  }
  std::sort(keys, keys + m);
  for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<std::uint16_t>(keys[i]);
  // Huffman's tree with two queues: the leaves in order, then the joined
  // nodes, which are made in order of weight.
  std::uint64_t weight[2 * 288];
  std::uint16_t parent[2 * 288];
  for (std::size_t i = 0; i < m; ++i) weight[i] = freq[order[i]];
  std::size_t leaf = 0, joined = m;
  for (std::size_t k = m; k < 2 * m - 1; ++k) {
    std::size_t pair[2];
    for (std::size_t& p : pair)
      p = leaf < m && (joined >= k || weight[leaf] <= weight[joined]) ? leaf++ : joined++;
    weight[k] = weight[pair[0]] + weight[pair[1]];
    parent[pair[0]] = parent[pair[1]] = static_cast<std::uint16_t>(k);
  }
  // Depths from the root down; how many leaves at each (deeper than 32 counted at 32).
  int depth[2 * 288];
  int count[33] = {};
  depth[2 * m - 2] = 0;
  for (std::size_t k = 2 * m - 2; k-- > 0;) {
    depth[k] = depth[parent[k]] + 1;
    if (k < m) ++count[std::min(depth[k], 32)];
  }
  // Codes longer than the limit made that long, then, while the code is
  // overfull, one code of the limit's length fewer and a shorter one split.
  for (int b = limit + 1; b <= 32; ++b) count[limit] += count[b];
  std::uint32_t total = 0;
  for (int b = 1; b <= limit; ++b) total += static_cast<std::uint32_t>(count[b]) << (limit - b);
  for (; total > (1u << limit); --total) {
    --count[limit];
    for (int b = limit - 1; b > 0; --b)
      if (count[b]) {
        --count[b];
        count[b + 1] += 2;
        break;
      }
  }
  // The longest codes to the least frequent symbols.
  std::size_t next = 0;
  for (int b = limit; b > 0; --b)
    for (int c = 0; c < count[b]; ++c) lengths[order[next++]] = static_cast<std::uint8_t>(b);
}

CDeflate::CDeflate(std::size_t stride)
    : Stride(stride <= kWindow ? stride : 0),
      Window(kWindow + 16384 + kMaxRoom + 16),  // slides after each 16 KiB or so
      Head(std::size_t{1} << kHashBits),
      Tokens(kTokens) {
  Out.reserve(16 * 1024);
  // The zlib header: deflate with a 32 KiB window, no dictionary, fastest.
  Out.push_back(0x78);
  Out.push_back(0x01);
}

unsigned char* CDeflate::Room(std::size_t size) {
  if (End + size + 16 > Window.size()) Slide(size);
  return Window.data() + End;
}

void CDeflate::Add(std::size_t size) {
  Adler = Adler32(Adler, Window.data() + End, size);
  End += size;
  // Each match can reach the longest length before it is chosen.
  if (End > kMaxMatch) Encode(End - kMaxMatch);
}

void CDeflate::Finish() {
  Encode(End);
  Flush(true);
  Reserve(8);
  Align();
  for (int shift = 24; shift >= 0; shift -= 8) *Next++ = static_cast<unsigned char>(Adler >> shift);
  Written();
}

void CDeflate::Slide(std::size_t size) {
  // Keep the window behind the next byte, and the block's input while it
  // fits (for a stored block).
  std::size_t keep = Pos > kWindow ? Pos - kWindow : 0;
  if (BlockStart >= Base) {
    const std::size_t block = static_cast<std::size_t>(BlockStart - Base);
    if (block < keep && End - block + size + 16 <= Window.size()) keep = block;
  }
  std::memmove(Window.data(), Window.data() + keep, End - keep);
  Pos -= keep;
  End -= keep;
  Base += keep;
}

void CDeflate::Encode(std::size_t limit) {
  const unsigned char* w = Window.data();
  std::size_t p = Pos;
  while (p < limit) {
    const std::size_t most = std::min(kMaxMatch, End - p);
    const std::size_t back = std::min(p, kWindow);  // how far a match may look back
    std::size_t best = 0, distance = 3;
    if (back >= 3 && most >= 16) {
      // Three places to look: the same pixel again, the row above, the last
      // place of the same four bytes (an unusable one tries 3 again). Their
      // first 16 bytes compared without branches; those matching all go on.
      const auto at = static_cast<std::uint16_t>(Base + p);
      std::uint16_t& last = Head[(Load32(w + p) * 0x9e3779b1u) >> (32 - kHashBits)];
      const std::size_t seen = static_cast<std::uint16_t>(at - last);
      last = at;
      const std::size_t usable = seen - 4 < back - 3 ? ~std::size_t{0} : 0;  // 4 to back
      const std::size_t up = Stride && Stride <= back ? Stride : 3;
      const std::size_t far = (seen & usable) | (3 & ~usable);
      const std::size_t near = First16(w + p, w + p - 3), above = First16(w + p, w + p - up),
                        found = First16(w + p, w + p - far);
      best = near;
      if (above > best) best = above, distance = up;
      if (found > best) best = found, distance = far;
      if (best == 16) {
        best = 0;
        const auto extend = [&](std::size_t length, std::size_t d) {
          if (length < 16 || best == most) return;
          length = 16 + MatchLength(w + p + 16, w + p + 16 - d, most - 16);
          if (length > best) best = length, distance = d;
        };
        extend(near, 3);
        extend(above, up);
        extend(found, far);
      }
    } else if (back >= 3) {
      // The last bytes: only the nearest two places.
      best = MatchLength(w + p, w + p - 3, most);
      if (Stride && Stride <= back) {
        const std::size_t l = MatchLength(w + p, w + p - Stride, most);
        if (l > best) best = l, distance = Stride;
      }
    }
    // A match or a literal, chosen without a branch.
    const bool match = best >= kMinMatch;
    const std::uint32_t literal = w[p];
    Tokens[Count] =
        match ? static_cast<std::uint32_t>(distance << 8 | (best - kMinMatch)) : literal;
    ++LitFreq[match ? 257 + kLengthSymbol[(best - kMinMatch) & 255] : literal];
    ++DistFreq[match ? DistanceSymbol(distance - 1) : 30];
    p += match ? best : 1;
    if (++Count == kTokens) {
      Pos = p;
      Flush(false);
    }
  }
  Pos = p;
}

void CDeflate::Reserve(std::size_t bytes) {
  const std::size_t used = Next ? static_cast<std::size_t>(Next - Out.data()) : Out.size();
  Out.resize(used + bytes + 8);
  Next = Out.data() + used;
}

void CDeflate::Written() {
  Out.resize(static_cast<std::size_t>(Next - Out.data()));
  Next = nullptr;
}

void CDeflate::Put(std::uint64_t bits, int count) { PutBits(Bits, BitCount, Next, bits, count); }

void CDeflate::Align() { Put(0, (8 - BitCount) & 7); }

void CDeflate::Flush(bool last) {
  LitFreq[256] = 1;  // the block's end
  // Codes of the block's own: the data's, then the code lengths' as runs.
  std::uint8_t lengths[286 + 30];
  HuffmanLengths(LitFreq, 286, kMaxBits, lengths);
  HuffmanLengths(DistFreq, 30, kMaxBits, lengths + 286);
  std::size_t lits = 286, dists = 30;
  while (lits > 257 && !lengths[lits - 1]) --lits;
  while (dists > 1 && !lengths[286 + dists - 1]) --dists;
  std::uint8_t all[286 + 30];  // the lengths as sent: literal/lengths, then distances
  std::memcpy(all, lengths, lits);
  std::memcpy(all + lits, lengths + 286, dists);
  const std::size_t n = lits + dists;
  std::uint8_t runs[286 + 30][2];  // symbol, extra bits' value
  std::size_t r = 0;
  std::uint32_t runFreq[19] = {};
  const auto add = [&](int symbol, std::size_t value) {
    runs[r][0] = static_cast<std::uint8_t>(symbol);
    runs[r][1] = static_cast<std::uint8_t>(value);
    ++runFreq[symbol];
    ++r;
  };
  for (std::size_t i = 0; i < n;) {
    const std::uint8_t v = all[i];
    std::size_t run = 1;
    while (i + run < n && all[i + run] == v) ++run;
    i += run;
    if (v == 0) {
      for (; run >= 11; run -= std::min<std::size_t>(run, 138))
        add(18, std::min<std::size_t>(run, 138) - 11);
      if (run >= 3) add(17, run - 3), run = 0;
    } else {
      add(v, 0);
      for (--run; run >= 3; run -= std::min<std::size_t>(run, 6))
        add(16, std::min<std::size_t>(run, 6) - 3);
    }
    for (; run > 0; --run) add(v, 0);
  }
  std::uint8_t runLengths[19];
  std::uint16_t runCodes[19];
  HuffmanLengths(runFreq, 19, kMaxLengthBits, runLengths);
  MakeCodes(runLengths, 19, runCodes);
  std::size_t sent = 19;
  while (sent > 4 && !runLengths[kLengthOrder[sent - 1]]) --sent;

  // The sizes in bits of the three kinds of block.
  std::uint64_t extra = 0, dynamic = 3 + 14 + 3 * sent, fixed = 3;
  for (std::size_t i = 0; i < r; ++i) {
    const int s = runs[i][0];
    dynamic += runLengths[s] + (s == 16 ? 2 : s == 17 ? 3 : s == 18 ? 7 : 0);
  }
  for (std::size_t s = 0; s < 286; ++s) {
    dynamic += std::uint64_t{LitFreq[s]} * lengths[s];
    fixed += std::uint64_t{LitFreq[s]} * kFixed.Lengths[s];
    if (s > 256) extra += std::uint64_t{LitFreq[s]} * kLengthExtra[s - 257];
  }
  for (std::size_t s = 0; s < 30; ++s) {
    dynamic += std::uint64_t{DistFreq[s]} * lengths[286 + s];
    fixed += std::uint64_t{DistFreq[s]} * 5;
    extra += std::uint64_t{DistFreq[s]} * kDistanceExtra[s];
  }
  dynamic += extra;
  fixed += extra;
  const std::uint64_t size = Base + Pos - BlockStart;
  const bool storable = BlockStart >= Base;
  const std::uint64_t stored = (size / 65535 + 1) * (3 + 7 + 32) + 8 * size;

  const bool store = storable && stored < std::min(dynamic, fixed);
  Reserve(static_cast<std::size_t>((store ? stored : std::min(dynamic, fixed)) / 8) + 16);
  if (store) {
    // The input as it is, in pieces of at most 65535 bytes.
    const unsigned char* data = Window.data() + (BlockStart - Base);
    std::uint64_t left = size;
    do {
      const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, 65535));
      left -= piece;
      Put(last && !left ? 1 : 0, 3);
      Align();
      const unsigned char head[4] = {
          static_cast<unsigned char>(piece), static_cast<unsigned char>(piece >> 8),
          static_cast<unsigned char>(~piece), static_cast<unsigned char>(~piece >> 8)};
      std::memcpy(Next, head, 4);
      std::memcpy(Next + 4, data, piece);
      Next += 4 + piece;
      data += piece;
    } while (left);
  } else {
    std::uint16_t codes[286 + 30];
    const std::uint8_t* litLengths = lengths;
    const std::uint8_t* distLengths = lengths + 286;
    const std::uint16_t* litCodes = codes;
    const std::uint16_t* distCodes = codes + 286;
    std::uint8_t fixedDist[30];
    if (fixed <= dynamic) {
      Put(last ? 3 : 2, 3);  // fixed codes
      litLengths = kFixed.Lengths;
      litCodes = kFixed.Codes;
      std::fill(fixedDist, fixedDist + 30, 5);
      MakeCodes(fixedDist, 30, codes + 286);
      distLengths = fixedDist;
    } else {
      Put(last ? 5 : 4, 3);  // codes of its own
      MakeCodes(lengths, 286, codes);
      MakeCodes(lengths + 286, 30, codes + 286);
      Put(static_cast<std::uint32_t>(lits - 257), 5);
      Put(static_cast<std::uint32_t>(dists - 1), 5);
      Put(static_cast<std::uint32_t>(sent - 4), 4);
      for (std::size_t i = 0; i < sent; ++i) Put(runLengths[kLengthOrder[i]], 3);
      for (std::size_t i = 0; i < r; ++i) {
        const int s = runs[i][0];
        Put(runCodes[s], runLengths[s]);
        if (s >= 16) Put(runs[i][1], s == 16 ? 2 : s == 17 ? 3 : 7);
      }
    }
    // By token below 512: a literal's code, or a length's with its extra bits.
    std::uint32_t symbolCodes[512];
    std::uint8_t symbolBits[512];
    for (std::size_t s = 0; s < 256; ++s)
      symbolCodes[s] = litCodes[s], symbolBits[s] = litLengths[s];
    for (std::size_t l = 0; l < 256; ++l) {
      const unsigned s = kLengthSymbol[l];
      symbolCodes[256 + l] = litCodes[257 + s] | (l - kLengthBase[s]) << litLengths[257 + s];
      symbolBits[256 + l] = static_cast<std::uint8_t>(litLengths[257 + s] + kLengthExtra[s]);
    }
    // Each token at once: its symbol's code, then a match's distance code.
    // (the writer's state kept in registers meanwhile).
    std::uint64_t bits = Bits;
    int count = BitCount;
    unsigned char* next = Next;
    for (std::size_t i = 0; i < Count; ++i) {
      const std::uint32_t t = Tokens[i];
      const std::uint64_t match = t >= 256 ? ~std::uint64_t{0} : 0;
      const std::uint32_t s = t < 256 ? t : 256 + (t & 255);
      const std::uint32_t distance = (t >> 8) - (t >= 256);  // 0 after a literal
      const unsigned ds = DistanceSymbol(distance);
      const std::uint64_t code = distCodes[ds] | (distance - kDistanceBase[ds]) << distLengths[ds];
      const int more = (distLengths[ds] + kDistanceExtra[ds]) & static_cast<int>(match);
      PutBits(bits, count, next, symbolCodes[s] | (code & match) << symbolBits[s],
              symbolBits[s] + more);
    }
    Bits = bits;
    BitCount = count;
    Next = next;
    Put(litCodes[256], litLengths[256]);
  }
  Written();
  Count = 0;
  std::fill(std::begin(LitFreq), std::end(LitFreq), 0);
  std::fill(std::begin(DistFreq), std::end(DistFreq), 0);
  BlockStart = Base + Pos;
}
