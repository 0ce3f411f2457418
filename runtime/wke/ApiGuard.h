// The library's boundary: no C++ exception leaves an export. The library and the program each
// link their own runtime, so an exception cannot be caught on the other side; an export
// answers its fallback instead and the failure goes to the log.
#pragma once

#include <exception>
#include <utility>

namespace wke {

// Writes "what failed: why" to the library's log; never throws.
void LogEscapedFailure(const char* what, const char* why) noexcept;

template <typename T, typename Body>
T Guarded(const char* what, T fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& e) {
    LogEscapedFailure(what, e.what());
  } catch (...) {
    LogEscapedFailure(what, "unknown exception");
  }
  return fallback;
}

template <typename Body>
void GuardedVoid(const char* what, Body&& body) noexcept {
  Guarded(what, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace wke
