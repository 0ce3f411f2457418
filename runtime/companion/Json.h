// A JSON reader that pulls its text from a source block by block, so that a large document is
// read in one pass without ever being held whole, and hands over values as the caller asks for
// them. It accepts what the standard grammar accepts and nothing else (strings in valid UTF-8,
// no control characters, paired surrogates, no NUL escape, nesting at most 128 deep); any fault
// throws JsonError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace companion {

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A number, true, false or null.
struct JsonScalar {
  enum Kind { kNull, kBool, kInt, kUnsigned, kDouble } kind = kNull;
  int64_t i = 0;  // kBool (0 or 1) and kInt
  uint64_t u = 0;
  double d = 0;
};

class JsonStream {
 public:
  // Fills up to n bytes at out; answers how many, 0 at the end of the text.
  using Source = std::function<size_t(char* out, size_t n)>;

  JsonStream(const char* data, size_t size);
  explicit JsonStream(Source source);

  // The first byte of the next value or mark after white space, or -1 at the end of the text.
  int Peek();
  // Consumes c (after white space) or throws.
  void Expect(char c);
  // Inside an object or array whose opening mark was consumed: true when another member or
  // element follows (its separator consumed), false at the closing mark (consumed).
  bool More(char close, bool& first);
  // An object member's key and its colon.
  void Key(std::string& out);
  void String(std::string& out);
  JsonScalar Scalar();
  // Reads and drops a value; depth is that of the container holding it.
  void Skip(int depth);
  // Throws when a container opened at this depth would nest too deep.
  static void CheckDepth(int depth);
  // Throws unless only white space is left.
  void ExpectEnd();

 private:
  bool Fill();
  int Get() { return (m_p < m_end || Fill()) ? static_cast<unsigned char>(*m_p++) : -1; }
  int PeekRaw() { return (m_p < m_end || Fill()) ? static_cast<unsigned char>(*m_p) : -1; }
  void SkipSpace();
  void Literal(const char* rest);
  unsigned Hex4();

  Source m_source;
  std::vector<char> m_buffer;
  const char* m_p = nullptr;
  const char* m_end = nullptr;
  std::string m_number;
};

}  // namespace companion
