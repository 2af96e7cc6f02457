// A zlib stream (deflate, RFC 1950/1951) made for drawn pictures' rows, in
// one pass without hash chains: it looks for repeats where drawn pictures
// have them (the same pixel again: 3 bytes back; the row above: one row's
// length back) and, for the rest, at the last place the same four bytes
// were seen. Blocks are Huffman coded with codes of their own, with the
// fixed codes, or stored, whichever is smallest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Huffman code lengths for the `n` (2 to 288) symbols' frequencies, none
// longer than `limit` bits, forming a complete code of at least two codes.
void HuffmanLengths(const std::uint32_t* freq, std::size_t n, int limit, std::uint8_t* lengths);

class CDeflate {
 public:
  // The most bytes Room hands out at once.
  static constexpr std::size_t kMaxRoom = 4096;

  // `stride`: a distance back worth trying everywhere (a picture's row in
  // bytes), 0 for none.
  explicit CDeflate(std::size_t stride);
  CDeflate(const CDeflate&) = delete;
  CDeflate& operator=(const CDeflate&) = delete;

  // Where the next `size` bytes of input (at most kMaxRoom) go; Add(size)
  // once they are written there.
  unsigned char* Room(std::size_t size);
  void Add(std::size_t size);
  // After the last input: the rest of the stream and its end.
  void Finish();

  // The stream made so far, to be taken (and cleared) by the caller.
  std::vector<unsigned char>& Output() { return Out; }

 private:
  void Encode(std::size_t limit);
  void Slide(std::size_t size);
  void Flush(bool last);
  // Room for `bytes` more of output at Next; Written() when they are there.
  void Reserve(std::size_t bytes);
  void Written();
  // Appends `count` bits (at most 56), first bit first.
  void Put(std::uint64_t bits, int count);
  void Align();

  std::size_t Stride;
  std::vector<unsigned char> Window;  // the input the matches look back into
  std::size_t Pos = 0, End = 0;       // in Window: next byte to encode, end of input
  std::uint64_t Base = 0;             // offset of Window[0] in the whole input
  std::uint64_t BlockStart = 0;       // offset of the first byte of the block being made
  // By hash of 4 bytes: where they were last seen, the offset's last 16 bits
  // (which may name a wrong place: every match is checked).
  std::vector<std::uint16_t> Head;
  std::vector<std::uint32_t> Tokens;  // the block: literal byte, or distance << 8 | length - 3
  std::size_t Count = 0;
  std::uint32_t LitFreq[286] = {};
  std::uint32_t DistFreq[31] = {};  // the last counts nothing (literals' slot)
  std::uint32_t Adler = 1;          // of the input so far
  std::vector<unsigned char> Out;
  unsigned char* Next = nullptr;  // where output goes while a block is written
  std::uint64_t Bits = 0;         // not yet written, the first at bit 0
  int BitCount = 0;               // 0 to 7 between Puts
};
