// A page's script engine: one Duktape heap per page, the DOM subset its scripts see, timers,
// events, console, the time budget of every entry into script, and, for trusted pages, the
// bound native functions.
#pragma once

#include <deque>
#include <string>
#include <vector>

struct duk_hthread;
typedef duk_hthread duk_context;

namespace wke {

class Document;
struct Node;

// What the script engine needs from its page.
class ScriptPage {
 public:
  virtual ~ScriptPage() = default;
  virtual Document& Doc() = 0;
  virtual const std::wstring& Url() = 0;
  virtual void ScriptLog(int level, const std::wstring& text) = 0;
  virtual unsigned StartScriptTimer(unsigned ms, bool repeat) = 0;
  virtual void StopScriptTimer(unsigned id) = 0;
  virtual void NavigateLater(const std::wstring& url) = 0;
};

class ScriptHost {
 public:
  // budgetMs: how long one entry into script may run before it is stopped with an error.
  ScriptHost(ScriptPage& page, bool trusted, unsigned budgetMs);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Runs a script; false (and a log line) when it throws or runs out of time.
  bool Run(const std::wstring& code, const std::wstring& sourceName);
  // Dispatches an event at target, bubbling to the document and window; true when a handler
  // called preventDefault (or returned false).
  bool DispatchEvent(Node* target, const wchar_t* type, int x, int y);
  void FireDocumentEvent(const wchar_t* type);  // at the document, then window
  void FireWindowEvent(const wchar_t* type);    // at window only
  // once: a setTimeout timer, forgotten after it ran.
  void FireTimer(unsigned id, bool once);

  bool TimedOut() const;
  // True while script of this page runs (also while a native function it called runs).
  bool Running() const { return !m_saved.empty(); }
  // Time spent in a native function does not count against the script's budget.
  unsigned long long PauseBudget();
  void ResumeBudget(unsigned long long paused);
  ScriptPage& Page() { return m_page; }

 private:
  void Install();
  void BindNatives();
  bool CallPrepared(int nargs, const wchar_t* what);  // [func this args...] -> result or error
  void Enter();
  void Leave();

  ScriptPage& m_page;
  bool m_trusted;
  unsigned m_budgetMs;
  duk_context* m_ctx = nullptr;
  unsigned long long m_deadline = 0;        // 0: no limit running
  std::vector<unsigned long long> m_saved;  // deadlines of the entries below this one
};

}  // namespace wke
