// The block-by-block JSON reader.
#include "runtime/companion/Json.h"

#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

namespace companion {

namespace {

// Walks a JSON text with m_p and m_end, which bound the unread part of either the caller's memory
// or the current block in m_buffer. When they meet, Fill fetches the next block, so a token may
// straddle two blocks. The caller drives the order: Peek to choose, Expect for an opening mark,
// More before each member or element, then Key, String, Scalar or Skip, and ExpectEnd last. A
// JsonError leaves the position where the fault was met, in the middle of the text.
constexpr size_t kBlockBytes = 256 * 1024;
constexpr int kMaxDepth = 128;

// Expects a code point up to 0x10FFFF that is no surrogate, which String ensures. For example
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
// Takes an int so that the -1 for the end of the text is simply not a digit.
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// The text is not copied and must outlive the stream. With no source set, Fill answers false at
// its end.
JsonStream::JsonStream(const char* data, size_t size) : m_p(data), m_end(data + size) {}

JsonStream::JsonStream(Source source) : m_source(std::move(source)) {}

// Overwrites the previous block, so it may be called only when that block is used up, and pointers
// into it are worthless afterwards.
bool JsonStream::Fill() {
  if (!m_source) return false;
  if (m_buffer.empty()) m_buffer.resize(kBlockBytes);
  size_t n = m_source(m_buffer.data(), m_buffer.size());
  // A source claiming more than the room it was given is treated as being at its end.
  if (n > m_buffer.size()) n = 0;
  m_p = m_buffer.data();
  m_end = m_p + n;
  return n > 0;
}

void JsonStream::SkipSpace() {
  for (;;) {
    while (m_p < m_end && IsSpace(static_cast<unsigned char>(*m_p))) ++m_p;
    if (m_p < m_end || !Fill()) return;
  }
}

int JsonStream::Peek() {
  SkipSpace();
  return m_p < m_end ? static_cast<unsigned char>(*m_p) : -1;
}

void JsonStream::Expect(char c) {
  int got = Peek();
  if (got != static_cast<unsigned char>(c)) {
    if (got < 0) throw JsonError("unexpected end of text");
    throw JsonError(std::string("expected '") + c + "' instead of byte '" + static_cast<char>(got) + "'");
  }
  ++m_p;
}

// The caller starts with first = true. For [1,2] the first call sees '1', clears the flag and
// consumes nothing; the second consumes the comma; the third consumes ']' and answers false.
// Testing the closing mark first is what lets an empty container through.
bool JsonStream::More(char close, bool& first) {
  int c = Peek();
  if (c == static_cast<unsigned char>(close)) {
    ++m_p;
    return false;
  }
  if (first) {
    first = false;
    return true;
  }
  if (c != ',') throw JsonError(std::string("expected ',' or '") + close + "'");
  ++m_p;
  return true;
}

void JsonStream::Key(std::string& out) {
  String(out);
  Expect(':');
}

// Builds the value digit by digit: "20AC" goes through 2, 32 and 522 to 8364, which is 0x20AC.
unsigned JsonStream::Hex4() {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    int c = Get();
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (c < 0) throw JsonError("unterminated string literal in Unicode");
    if (d < 0) throw JsonError("invalid escape Unicode byte");
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

void JsonStream::String(std::string& out) {
  out.clear();
  Expect('"');
  for (;;) {
    const char* run = m_p;
    while (m_p < m_end) {
      unsigned char c = static_cast<unsigned char>(*m_p);
      if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
      ++m_p;
    }
    // The plain run is copied before Fill reuses the buffer; the next round starts a new run in
    // the new block.
    out.append(run, static_cast<size_t>(m_p - run));
    if (m_p == m_end) {
      if (!Fill()) throw JsonError("unterminated string literal");
      continue;
    }
    int c = static_cast<unsigned char>(*m_p++);
    if (c == '"') return;
    if (c == '\\') {
      int e = Get();
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += static_cast<char>(e);
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          unsigned cp = Hex4();
          if (cp == 0) throw JsonError("Null bytes in strings not allowed.");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (Get() != '\\' || Get() != 'u') throw JsonError("invalid continuation for surrogate pair");
            unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) throw JsonError("surrogate pair continuation out of range");
            // Each half carries ten bits. D83D and DE00 give 0xF400 + 0x200 + 0x10000 = 0x1F600.
            cp = ((cp - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            throw JsonError("dangling surrogate");
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          throw JsonError(e < 0 ? "unterminated string literal in escape" : "invalid escaped byte");
      }
    } else if (c >= 0x80) {
      // One whole UTF-8 sequence, checked as strictly as the standard asks.
      int count = (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
      if (!count) throw JsonError("invalid UTF-8 character");
      unsigned char seq[4] = {static_cast<unsigned char>(c)};
      for (int i = 1; i < count; ++i) {
        int b = Get();
        // The -1 at the end of the text is below 0x80 and fails here too.
        if (b < 0x80 || b > 0xBF) throw JsonError("invalid UTF-8 text");
        seq[i] = static_cast<unsigned char>(b);
      }
      // Some lead bytes narrow the second byte: E0 and F0 to rule out overlong forms, ED to rule
      // out surrogates, F4 to stay within 0x10FFFF. ED A0 80 would be U+D800 and is refused.
      unsigned char lo = 0x80, hi = 0xBF;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
      if (seq[1] < lo || seq[1] > hi) throw JsonError("invalid UTF-8 text");
      out.append(reinterpret_cast<const char*>(seq), static_cast<size_t>(count));
    } else {
      throw JsonError("unescaped control character in string");
    }
  }
}

// Takes what follows the first letter, which Scalar has consumed. In "truex" the x stays unread
// and fails at the next More or ExpectEnd.
void JsonStream::Literal(const char* rest) {
  for (const char* r = rest; *r; ++r)
    if (Get() != static_cast<unsigned char>(*r)) throw JsonError("invalid literal");
}

JsonScalar JsonStream::Scalar() {
  JsonScalar v;
  int c = Peek();
  if (c == 't' || c == 'f' || c == 'n') {
    ++m_p;
    Literal(c == 't' ? "rue" : c == 'f' ? "alse" : "ull");
    if (c != 'n') {
      v.kind = JsonScalar::kBool;
      v.i = c == 't';
    }
    return v;
  }
  if (c != '-' && !IsDigit(c)) {
    if (c < 0) throw JsonError("unexpected end of text");
    throw JsonError(std::string("unexpected byte '") + static_cast<char>(c) + "'");
  }
  // The digits are copied out because a number may cross a block boundary; the member string is
  // reused to spare allocations.
  std::string& text = m_number;
  text.clear();
  auto take = [&] {
    int b = Get();
    text += static_cast<char>(b);
    return b;
  };
  auto digits = [&] {
    if (!IsDigit(PeekRaw())) throw JsonError("expected a digit");
    while (IsDigit(PeekRaw())) take();
  };
  if (c == '-') take();
  if (!IsDigit(PeekRaw())) throw JsonError("unexpected byte in number");
  // A leading 0 ends the integer part, so "012" yields 0 and the leftover 1 fails at the next
  // separator.
  if (take() != '0')
    while (IsDigit(PeekRaw())) take();
  bool real = false;
  if (PeekRaw() == '.') {
    real = true;
    take();
    digits();
  }
  if (PeekRaw() == 'e' || PeekRaw() == 'E') {
    real = true;
    take();
    if (PeekRaw() == '+' || PeekRaw() == '-') take();
    digits();
  }
  if (real) {
    std::istringstream in(text);
    // Under a global locale with a decimal comma, "1.5" would otherwise be misread.
    in.imbue(std::locale::classic());
    in >> v.d;
    if (in.fail()) {
      // Beyond what a double holds: as large as it gets, or zero when it is that small.
      bool tiny = text.find("e-") != std::string::npos || text.find("E-") != std::string::npos;
      v.d = tiny ? 0.0 : (text[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    v.kind = JsonScalar::kDouble;
    return v;
  }
  const size_t n = text.size();
  bool negative = text[0] == '-';
  uint64_t magnitude = 0;
  for (size_t i = negative ? 1 : 0; i < n; ++i) {
    unsigned d = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so the sum cannot wrap. After 1844674407370955161 a digit 5 still
    // fits, giving UINT64_MAX, and a 6 throws.
    if (magnitude > (UINT64_MAX - d) / 10) throw JsonError("number out of range");
    magnitude = magnitude * 10 + d;
  }
  if (negative) {
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) throw JsonError("number out of range");
    v.kind = JsonScalar::kInt;
    // INT64_MIN has no positive counterpart in int64_t, so it is answered directly instead of by
    // negation.
    v.i = magnitude == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
  } else if (magnitude <= static_cast<uint64_t>(INT64_MAX)) {
    v.kind = JsonScalar::kInt;
    v.i = static_cast<int64_t>(magnitude);
  } else {
    // Only values above INT64_MAX arrive here, and i stays 0, so readers must look at kind first.
    v.kind = JsonScalar::kUnsigned;
    v.u = magnitude;
  }
  return v;
}

void JsonStream::CheckDepth(int depth) {
  if (depth > kMaxDepth) throw JsonError("Maximum depth exceeded");
}

// Recurses once per nesting level, which the depth check bounds. Dropped strings and numbers are
// still parsed in full, so a fault inside a skipped value throws as well.
void JsonStream::Skip(int depth) {
  int c = Peek();
  if (c == '{' || c == '[') {
    CheckDepth(depth + 1);
    ++m_p;
    const char close = c == '{' ? '}' : ']';
    std::string key;
    bool first = true;
    while (More(close, first)) {
      if (c == '{') Key(key);
      Skip(depth + 1);
    }
  } else if (c == '"') {
    std::string text;
    String(text);
  } else {
    Scalar();
  }
}

void JsonStream::ExpectEnd() {
  if (Peek() >= 0) throw JsonError("Excess characters found after JSON end.");
}

}  // namespace companion
