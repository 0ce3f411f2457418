// MD5 as RFC 1321 defines it: four rounds of sixteen steps over 64-byte blocks, the message
// padded with 0x80 and zeros to 56 bytes modulo 64 and closed by its bit count.
#include "src/MD5.h"

#include <cstring>

namespace {

// Computes an MD5 digest over input that may arrive in pieces. Update counts the bits, runs
// Transform on each full 64-byte block and holds the rest in buffer; Final pads through Update,
// writes the state out and resets the object for the next message. Between calls, the low bits of
// count tell how much of buffer is filled, so the two must change together.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Per-step shift amounts, by round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The integer part of 2^32 * |sin(i + 1)|, i = 0..63.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void EncodeLittleEndian(unsigned char* out, const uint32_t* in, unsigned int bytes) {
  for (unsigned int i = 0, j = 0; j < bytes; ++i, j += 4) {
    out[j] = static_cast<unsigned char>(in[i]);
    out[j + 1] = static_cast<unsigned char>(in[i] >> 8);
    out[j + 2] = static_cast<unsigned char>(in[i] >> 16);
    out[j + 3] = static_cast<unsigned char>(in[i] >> 24);
  }
}

}  // namespace

// Reset leaves padding alone, so the marker byte set once here serves every later digest.
MD5_CTX::MD5_CTX() {
  padding[0] = 0x80;
  Reset();
}

MD5_CTX::~MD5_CTX() = default;

void MD5_CTX::Reset() {
  state[0] = 0x67452301;
  state[1] = 0xefcdab89;
  state[2] = 0x98badcfe;
  state[3] = 0x10325476;
  count[0] = count[1] = 0;
  std::memset(buffer, 0, sizeof buffer);
}

void MD5_CTX::Update(const unsigned char* input, unsigned int length) {
  unsigned int index = (count[0] >> 3) & 0x3F;
  // The shift loses the top three bits of length; they are added to the high word below.
  uint32_t bits = static_cast<uint32_t>(length) << 3;
  count[0] += bits;
  // An unsigned sum smaller than what was added has wrapped, so a carry goes into the high word.
  if (count[0] < bits) ++count[1];
  count[1] += static_cast<uint32_t>(length) >> 29;

  unsigned int room = 64 - index;
  unsigned int i = 0;
  if (length >= room) {
    std::memcpy(&buffer[index], input, room);
    Transform(state, buffer);
    // With 10 bytes held and 150 arriving, 54 complete the first block, the next 64 are hashed
    // straight from input, and the last 32 go into buffer.
    for (i = room; i + 63 < length; i += 64) Transform(state, &input[i]);
    index = 0;
  }
  std::memcpy(&buffer[index], &input[i], length - i);
}

void MD5_CTX::Final(unsigned char digest[16]) {
  unsigned char bitCount[8];
  // The count must be saved before padding, because Update counts the padding bytes too.
  EncodeLittleEndian(bitCount, count, 8);
  unsigned int index = (count[0] >> 3) & 0x3F;
  // Leaves 56 bytes in the last block, so that the 8 count bytes fill it exactly. With 3 bytes
  // held the padding is 53; with 60 held it is 60, running into another block. It is never 0, so
  // the 0x80 marker is always written.
  unsigned int padLength = index < 56 ? 56 - index : 120 - index;
  Update(padding, padLength);
  Update(bitCount, 8);
  EncodeLittleEndian(digest, state, 16);
  Reset();
}

void MD5_CTX::Transform(uint32_t st[4], const unsigned char block[64]) {
  uint32_t x[16];
  // Words are assembled byte by byte, low byte first, so the result depends on neither the host's
  // byte order nor the alignment of block.
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;

  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  for (int step = 0; step < 64; ++step) {
    int round = step / 16;
    uint32_t f;
    int word;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        word = step;
        break;
      case 1:
        f = (b & d) | (c & ~d);
        // Each round visits all sixteen words in its own order: here steps 16, 17 and 18 take
        // words 1, 6 and 11.
        word = (5 * step + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        word = (3 * step + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        word = (7 * step) % 16;
        break;
    }
    // The sums wrap modulo 2^32, as the algorithm requires. next must be computed before the four
    // variables shift along, since it uses their old values.
    uint32_t next = b + RotateLeft(a + f + kSine[step] + x[word], kShift[round][step % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The block's result is added to the incoming state, not stored over it, which chains each block
  // to those before it.
  st[0] += a;
  st[1] += b;
  st[2] += c;
  st[3] += d;
}
