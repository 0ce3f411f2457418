// MD5_CTX: the program's MD5 digest context (RFC 1321), used to check downloaded installers
// against the catalogue's digest text. One object hashes one input at a time; Final resets it.
#pragma once

#include <cstdint>

class MD5_CTX {
 public:
  MD5_CTX();
  virtual ~MD5_CTX();

  // Adds length bytes; full 64-byte blocks are transformed at once, the rest waits in buffer.
  void Update(const unsigned char* input, unsigned int length);
  // Writes the 16-byte digest, then sets the context back to its initial state.
  void Final(unsigned char digest[16]);
  // The block transform: four rounds of sixteen steps on one 64-byte block.
  static void Transform(uint32_t state[4], const unsigned char block[64]);

 private:
  void Reset();

  uint32_t state[4] = {};
  uint32_t count[2] = {};  // bits hashed so far, low word first
  unsigned char buffer[64] = {};
  unsigned char padding[64] = {};
};

// A 32-bit process: the vtable pointer, then the fields in the order above.
static_assert(sizeof(void*) != 4 || sizeof(MD5_CTX) == 156, "MD5_CTX layout");
