// The DOM binding over Duktape. The core (tree, attributes, text, selectors) is native; the
// conveniences built on it (events, classList, style, dataset, timers' wrappers) are a short
// script run into every page before its own.
#include "runtime/wke/ScriptHost.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "duktape.h"
#include "runtime/wke/ApiGuard.h"
#include "runtime/wke/Css.h"
#include "runtime/wke/Dom.h"
#include "runtime/wke/Runtime.h"
#include "runtime/wke/Text.h"

// Runs a page's scripts in a Duktape heap of its own and lets them read and change the native node
// tree. Each node reaches script as one wrapper object kept in the heap stash; its accessors and
// methods find their node through a hidden pointer and the host through the heap's user data.
// Install builds the prototype, the document and the helper globals first, then runs the prelude
// on top of them, then adds the native functions if the page may have them. Scripts, events and
// timers enter through Run or CallPrepared, which put a time budget around the engine call. This
// function reports whether that budget is spent, given the host as user data.
extern "C" int wke_script_timed_out(void* udata) {
  return udata && static_cast<wke::ScriptHost*>(udata)->TimedOut() ? 1 : 0;
}

namespace wke {

namespace {

// Property name under which a wrapper keeps its Node pointer. A hidden symbol cannot be written as
// an ordinary property name in script, so page code neither sees the pointer nor replaces it by
// plain assignment.
const char kNodeKey[] = DUK_HIDDEN_SYMBOL("node");

const char kPrelude[] = R"JS(
(function (g, P, D) {
  g.window = g; g.self = g;
  function Event(type, target) {
    this.type = type; this.target = target; this.currentTarget = null;
    this.defaultPrevented = false; this.cancelBubble = false;
  }
  Event.prototype.preventDefault = function () { this.defaultPrevented = true; };
  Event.prototype.stopPropagation = function () { this.cancelBubble = true; };
  g.Event = Event;
  function addListener(type, fn) {
    if (typeof fn !== 'function') return;
    if (!this.__listeners) Object.defineProperty(this, '__listeners', { value: {}, enumerable: false });
    var l = this.__listeners[type] || (this.__listeners[type] = []);
    if (l.indexOf(fn) < 0) l.push(fn);
  }
  function removeListener(type, fn) {
    var l = this.__listeners && this.__listeners[type];
    if (l) { var i = l.indexOf(fn); if (i >= 0) l.splice(i, 1); }
  }
  P.addEventListener = addListener; P.removeEventListener = removeListener;
  g.addEventListener = addListener; g.removeEventListener = removeListener;
  function invoke(t, ev) {
    ev.currentTarget = t;
    var l = t.__listeners && t.__listeners[ev.type];
    if (l) {
      l = l.slice();
      for (var i = 0; i < l.length; i++) {
        try { if (l[i].call(t, ev) === false) ev.preventDefault(); } catch (e) { __wkeError(e); }
      }
    }
    var h = t['on' + ev.type];
    if (typeof h === 'function') {
      try { if (h.call(t, ev) === false) ev.preventDefault(); } catch (e) { __wkeError(e); }
    } else if (t !== g && t.getAttribute) {
      var code = t.getAttribute('on' + ev.type);
      if (code) {
        try { if (new Function('event', code).call(t, ev) === false) ev.preventDefault(); } catch (e) { __wkeError(e); }
      }
    }
  }
  g.__wkeDispatch = function (path, type, x, y) {
    var ev = new Event(type, path[0]);
    ev.clientX = x; ev.clientY = y; ev.button = 0;
    path.push(g);
    for (var i = 0; i < path.length && !ev.cancelBubble; i++) invoke(path[i], ev);
    return ev.defaultPrevented;
  };
  P.dispatchEvent = function (ev) {
    var path = [], n = this;
    while (n) { path.push(n); n = n.parentNode; }
    return !g.__wkeDispatch(path, ev.type, 0, 0);
  };
  P.click = function () { this.dispatchEvent(new Event('click', this)); };
  g.__wkeFireWindow = function (type) { invoke(g, new Event(type, g)); };

  function kebab(k) { return k.replace(/[A-Z]/g, function (m) { return '-' + m.toLowerCase(); }); }
  function readStyle(el) {
    var out = {}, parts = (el.getAttribute('style') || '').split(';');
    for (var i = 0; i < parts.length; i++) {
      var c = parts[i].indexOf(':');
      if (c > 0) out[parts[i].slice(0, c).trim().toLowerCase()] = parts[i].slice(c + 1).trim();
    }
    return out;
  }
  function writeStyle(el, map) {
    var s = [];
    for (var k in map) if (map[k] !== '') s.push(k + ': ' + map[k]);
    el.setAttribute('style', s.join('; '));
  }
  Object.defineProperty(P, 'style', { get: function () {
    var el = this;
    return new Proxy({}, {
      get: function (t, k) {
        if (typeof k !== 'string') return undefined;
        if (k === 'cssText') return el.getAttribute('style') || '';
        var v = readStyle(el)[kebab(k)];
        return v === undefined ? '' : v;
      },
      set: function (t, k, v) {
        if (typeof k !== 'string') return true;
        if (k === 'cssText') { el.setAttribute('style', String(v)); return true; }
        var m = readStyle(el); m[kebab(k)] = v === null || v === undefined ? '' : String(v);
        writeStyle(el, m); return true;
      }
    });
  } });
  Object.defineProperty(P, 'dataset', { get: function () {
    var el = this;
    return new Proxy({}, {
      get: function (t, k) {
        if (typeof k !== 'string') return undefined;
        var v = el.getAttribute('data-' + kebab(k)); return v === null ? undefined : v;
      },
      set: function (t, k, v) { if (typeof k === 'string') el.setAttribute('data-' + kebab(k), String(v)); return true; }
    });
  } });
  Object.defineProperty(P, 'classList', { get: function () {
    var el = this;
    function list() { return (el.className || '').split(/\s+/).filter(function (c) { return c; }); }
    return {
      contains: function (c) { return list().indexOf(c) >= 0; },
      add: function () { var l = list(); for (var i = 0; i < arguments.length; i++) if (l.indexOf(arguments[i]) < 0) l.push(arguments[i]); el.className = l.join(' '); },
      remove: function () { var a = [].slice.call(arguments); el.className = list().filter(function (c) { return a.indexOf(c) < 0; }).join(' '); },
      toggle: function (c, force) {
        var has = list().indexOf(c) >= 0, want = force === undefined ? !has : !!force;
        if (want && !has) this.add(c); else if (!want && has) this.remove(c);
        return want;
      },
      get length() { return list().length; }
    };
  } });
  P.remove = function () { if (this.parentNode) this.parentNode.removeChild(this); };
  P.closest = function (sel) { var n = this; while (n && n.matches) { if (n.matches(sel)) return n; n = n.parentNode; } return null; };

  g.setTimeout = function (fn, ms) {
    var args = [].slice.call(arguments, 2);
    return __wkeSetTimer(function () { if (typeof fn === 'function') fn.apply(g, args); else (0, eval)(String(fn)); }, +ms || 0, false);
  };
  g.setInterval = function (fn, ms) {
    var args = [].slice.call(arguments, 2);
    return __wkeSetTimer(function () { if (typeof fn === 'function') fn.apply(g, args); else (0, eval)(String(fn)); }, Math.max(+ms || 0, 10), true);
  };
  g.clearTimeout = g.clearInterval = function (id) { if (id) __wkeClearTimer(id); };
  function text(args) { return [].map.call(args, function (a) { return typeof a === 'object' && a !== null ? (function () { try { return JSON.stringify(a); } catch (e) { return String(a); } })() : String(a); }).join(' '); }
  g.console = {
    log: function () { __wkeLog(0, text(arguments)); },
    info: function () { __wkeLog(0, text(arguments)); },
    debug: function () { __wkeLog(0, text(arguments)); },
    warn: function () { __wkeLog(1, text(arguments)); },
    error: function () { __wkeLog(1, text(arguments)); }
  };
  g.alert = function (m) { __wkeLog(0, 'alert: ' + String(m)); };
  g.navigator = { userAgent: 'Mozilla/5.0 (Windows NT 6.1) wke/1.0', language: 'zh-CN' };
  var loc = {};
  Object.defineProperty(loc, 'href', { get: function () { return __wkeUrl(); }, set: function (u) { __wkeNavigate(String(u)); } });
  loc.assign = loc.replace = function (u) { __wkeNavigate(String(u)); };
  loc.reload = function () { __wkeNavigate(__wkeUrl()); };
  loc.toString = function () { return __wkeUrl(); };
  g.location = loc;
  D.location = loc;
  D.defaultView = g;
})
)JS";

// Works because the constructor hands the host to duk_create_heap as user data, so a C function
// needs nothing but its context to find the page it belongs to.
ScriptHost* HostOf(duk_context* ctx) {
  duk_memory_functions f;
  duk_get_memory_functions(ctx, &f);
  return static_cast<ScriptHost*>(f.udata);
}

// Converts the value at idx in place, so the stack slot holds a string afterwards; callers that
// still need the original value must duplicate it first. An object whose own string conversion
// throws yields the error's text instead of raising.
std::wstring WideOf(duk_context* ctx, duk_idx_t idx) {
  const char* s = duk_safe_to_string(ctx, idx);
  return Utf8ToWide(s ? s : "");
}

// Passes the byte length explicitly, so text with an embedded zero character is not cut off there.
void PushWide(duk_context* ctx, const std::wstring& w) {
  std::string u = WideToUtf8(w);
  duk_push_lstring(ctx, u.data(), u.size());
}

// The error at the top of the stack as text, with the place it came from when known.
std::wstring ErrorText(duk_context* ctx) {
  // For error objects the stack property is read because it holds the message together with the
  // trace; other thrown values, such as throw 'x', have only their own text. One value is left on
  // the stack as it was found, and the caller pops it.
  if (duk_is_error(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "stack");
    std::wstring s = WideOf(ctx, -1);
    duk_pop(ctx);
    return s;
  }
  return WideOf(ctx, -1);
}

// Null for primitives and for objects without the hidden property, since duk_get_pointer gives
// null when the value is not a pointer. Callers decide whether that is an error: ThisNode and
// RequireNode throw, InsertBefore and Contains accept it.
Node* NodeAt(duk_context* ctx, duk_idx_t idx) {
  if (!duk_is_object(ctx, idx)) return nullptr;
  duk_get_prop_string(ctx, idx, kNodeKey);
  Node* n = static_cast<Node*>(duk_get_pointer(ctx, -1));
  duk_pop(ctx);
  return n;
}

// Throws a TypeError into the script when a member is called on something else, for example after
// var f = el.getAttribute; f('id'). It does not return in that case, so callers use the result
// unchecked.
Node* ThisNode(duk_context* ctx) {
  duk_push_this(ctx);
  Node* n = NodeAt(ctx, -1);
  duk_pop(ctx);
  if (!n) duk_type_error(ctx, "not a node");
  return n;
}

// Pushes the one wrapper object of n (kept in the heap stash so that identity and the
// listeners on it last as long as the page).
void PushNode(duk_context* ctx, Node* n) {
  if (!n) {
    duk_push_null(ctx);
    return;
  }
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "nodes");
  // Wrappers are indexed by the node's serial, so two nodes of a page must not share one. The
  // lookup leaves stash, nodes, wrapper on the stack; removing the two below the top leaves just
  // the wrapper.
  if (duk_get_prop_index(ctx, -1, (duk_uarridx_t)n->serial)) {
    duk_remove(ctx, -2);
    duk_remove(ctx, -2);
    return;
  }
  // The failed lookup pushed undefined, which has to go before the new object takes its place; the
  // relative indexes below count on stash, nodes, object.
  duk_pop(ctx);
  duk_push_object(ctx);
  duk_get_prop_string(ctx, -3, "proto");
  duk_set_prototype(ctx, -2);
  // A bare pointer with no ownership: the node has to outlive the heap, even after it was taken
  // out of the tree.
  duk_push_pointer(ctx, n);
  duk_put_prop_string(ctx, -2, kNodeKey);
  // The duplicate is consumed by the store into the nodes table, the original stays as the return
  // value. From here on the table keeps the wrapper reachable, so properties that a script puts on
  // it are not collected.
  duk_dup_top(ctx);
  duk_put_prop_index(ctx, -3, (duk_uarridx_t)n->serial);
  duk_remove(ctx, -2);
  duk_remove(ctx, -2);
}

// Whether scripts hold a wrapper of n (and so may still see it after it leaves the tree).
bool HasWrapper(duk_context* ctx, Node* n) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "nodes");
  bool has = duk_has_prop_index(ctx, -1, (duk_uarridx_t)n->serial);
  duk_pop_2(ctx);
  return has;
}

void PushNodeArray(duk_context* ctx, const std::vector<Node*>& nodes) {
  duk_push_array(ctx);
  for (size_t i = 0; i < nodes.size(); ++i) {
    PushNode(ctx, nodes[i]);
    duk_put_prop_index(ctx, -2, (duk_uarridx_t)i);
  }
}

// Returns the elements under from that match at least one selector of the list, and throws a
// SyntaxError into the script when the list cannot be parsed or is empty. With firstOnly the
// search ends at the first hit.
std::vector<Node*> Query(duk_context* ctx, Node* from, const std::wstring& selText, bool firstOnly) {
  std::vector<Selector> sels;
  if (!ParseSelectorList(selText, sels) || sels.empty())
    duk_syntax_error(ctx, "unsupported selector: %s", WideToUtf8(selText).c_str());
  std::vector<Node*> all, out;
  from->doc->CollectElements(from, all);
  for (Node* n : all) {
    for (auto& s : sels)
      if (SelectorMatches(s, n)) {
        // Leaving the inner loop at the first matching selector lists an element once, even when
        // it fits several, as a p with class x does for "p, .x".
        out.push_back(n);
        break;
      }
    if (firstOnly && !out.empty()) break;
  }
  return out;
}

// ---- element members ----

const wchar_t* kReflected[] = {L"id", L"class", L"value", L"href", L"src", L"title", L"name", L"type"};

// The function's magic number is the index into kReflected, set by Install: className is 1 and
// reads the attribute class.
duk_ret_t GetReflected(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  int which = duk_get_current_magic(ctx);
  std::wstring v = n->AttrOr(kReflected[which]);
  // Indexes 3 and 4 are href and src, which scripts expect as full addresses. They are resolved
  // only when the attribute exists; otherwise an element without href would report the page's own
  // address.
  if ((which == 3 || which == 4) && n->Attr(kReflected[which])) v = ResolveUrl(HostOf(ctx)->Page().Url(), v);
  PushWide(ctx, v);
  return 1;
}

duk_ret_t SetReflected(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  n->SetAttr(kReflected[duk_get_current_magic(ctx)], WideOf(ctx, 0));
  return 0;
}

// Magic numbers by which the one GetProp and SetProp pair serves many properties. Install attaches
// them to the accessors, and several names may share one: textContent, innerText and nodeValue are
// all kText.
enum Getter {
  kTagName,
  kNodeType,
  kText,
  kInnerHtml,
  kParent,
  kChildren,
  kChildNodes,
  kFirstElement,
  kLastElement,
  kNextElement,
  kPrevElement,
  kFirstChild,
  kDisabled,
  kOuterHtml
};

// Steps through the parent's children in direction dir, 1 or -1, past text and comments until an
// element turns up. Null at either end, and for a node without a parent.
Node* SiblingElement(Node* n, int dir) {
  if (!n->parent) return nullptr;
  auto& sib = n->parent->children;
  int i = n->IndexInParent() + dir;
  for (; i >= 0 && i < (int)sib.size(); i += dir)
    if (sib[i]->IsElement()) return sib[i];
  return nullptr;
}

duk_ret_t GetProp(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  std::vector<Node*> list;
  switch (duk_get_current_magic(ctx)) {
    case kTagName: {
      std::wstring t = n->tag;
      // Tags are compared in lower case elsewhere here, while scripts expect tagName in capitals,
      // so only this copy is changed. Text and document nodes get their fixed DOM names.
      std::transform(t.begin(), t.end(), t.begin(), towupper);
      if (n->type == NodeType::Text) t = L"#text";
      if (n->type == NodeType::Document) t = L"#document";
      PushWide(ctx, t);
      return 1;
    }
    case kNodeType:
      // The standard DOM numbers; whatever is neither element, text nor comment counts as the
      // document, 9.
      duk_push_int(ctx, n->type == NodeType::Element   ? 1
                        : n->type == NodeType::Text    ? 3
                        : n->type == NodeType::Comment ? 8
                                                       : 9);
      return 1;
    case kText:
      PushWide(ctx, n->TextContent());
      return 1;
    case kInnerHtml:
      PushWide(ctx, SerializeChildren(n));
      return 1;
    case kOuterHtml: {
      // SerializeChildren writes only what is inside a node, so the node is placed in a throwaway
      // div to have its own tag included. Its parent pointer is left alone, and the list is
      // emptied afterwards so that the div does not go on referring to it.
      Node* holder = n->doc->NewElement(L"div");
      holder->children.push_back(n);  // a view for serialising only; the tree is not changed
      PushWide(ctx, SerializeChildren(holder));
      holder->children.clear();
      return 1;
    }
    case kParent:
      PushNode(ctx, n->parent);
      return 1;
    case kChildren:
      for (Node* c : n->children)
        if (c->IsElement()) list.push_back(c);
      // A fresh array on each read, a snapshot rather than a live collection: a script that loops
      // over it while moving nodes does not see the array shift.
      PushNodeArray(ctx, list);
      return 1;
    case kChildNodes:
      PushNodeArray(ctx, n->children);
      return 1;
    case kFirstElement:
    case kLastElement:
      for (Node* c : n->children)
        if (c->IsElement()) list.push_back(c);
      PushNode(ctx, list.empty() ? nullptr : duk_get_current_magic(ctx) == kFirstElement ? list.front() : list.back());
      return 1;
    case kNextElement:
      PushNode(ctx, SiblingElement(n, 1));
      return 1;
    case kPrevElement:
      PushNode(ctx, SiblingElement(n, -1));
      return 1;
    case kFirstChild:
      PushNode(ctx, n->children.empty() ? nullptr : n->children.front());
      return 1;
    case kDisabled:
      duk_push_boolean(ctx, n->Attr(L"disabled") != nullptr);
      return 1;
  }
  return 0;
}

duk_ret_t SetProp(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  Document& doc = *n->doc;
  switch (duk_get_current_magic(ctx)) {
    case kText:
      if (n->type == NodeType::Text) {
        // Written straight into the node, past the Document's own editing methods, so the change
        // has to be announced by hand.
        n->data = WideOf(ctx, 0);
        doc.Changed();
      } else {
        std::wstring t = WideOf(ctx, 0);
        bool oneText = n->children.size() == 1 && n->children[0]->type == NodeType::Text;
        // Reuse is ruled out when a script holds the old text node: it may expect that node to
        // leave the tree with its text unchanged. An empty string takes the other path too, which
        // leaves the element with no child instead of an empty text node. Setting the same text
        // again does not report a change.
        if (oneText && !t.empty() && !HasWrapper(ctx, n->children[0])) {
          // Nodes live as long as the page: a label updated by a timer reuses its text node.
          if (n->children[0]->data != t) {
            n->children[0]->data = t;
            doc.Changed();
          }
          break;
        }
        doc.RemoveAllChildren(n);
        if (!t.empty()) doc.AppendChild(n, doc.NewText(t));
      }
      break;
    case kInnerHtml:
      doc.RemoveAllChildren(n);
      ParseHtmlFragment(doc, n, WideOf(ctx, 0));
      doc.Changed();
      break;
    case kDisabled:
      // Only the presence of the attribute counts, as in HTML, so true stores an empty value, and
      // false has to remove the attribute rather than store "false".
      if (duk_to_boolean(ctx, 0))
        n->SetAttr(L"disabled", L"");
      else
        n->RemoveAttr(L"disabled");
      break;
  }
  return 0;
}

duk_ret_t GetAttribute(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  // Attribute names are lower-cased here and in the three functions below, so getAttribute('ID')
  // finds id. A missing attribute gives null, which scripts can tell from an empty one.
  const std::wstring* v = n->Attr(ToLower(WideOf(ctx, 0)));
  if (v)
    PushWide(ctx, *v);
  else
    duk_push_null(ctx);
  return 1;
}
duk_ret_t SetAttribute(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  n->SetAttr(ToLower(WideOf(ctx, 0)), WideOf(ctx, 1));
  return 0;
}
duk_ret_t RemoveAttribute(duk_context* ctx) {
  ThisNode(ctx)->RemoveAttr(ToLower(WideOf(ctx, 0)));
  return 0;
}
duk_ret_t HasAttribute(duk_context* ctx) {
  duk_push_boolean(ctx, ThisNode(ctx)->Attr(ToLower(WideOf(ctx, 0))) != nullptr);
  return 1;
}

Node* RequireNode(duk_context* ctx, duk_idx_t idx) {
  Node* c = NodeAt(ctx, idx);
  if (!c) duk_type_error(ctx, "argument is not a node");
  return c;
}

duk_ret_t AppendChild(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  Node* c = RequireNode(ctx, 0);
  n->doc->AppendChild(n, c);
  duk_dup(ctx, 0);
  return 1;
}
duk_ret_t InsertBefore(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  Node* c = RequireNode(ctx, 0);
  Node* before = NodeAt(ctx, 1);
  // A reference node that is missing, null or not a child of this node is passed on as null, so
  // the document never gets a position that lies in another parent.
  n->doc->InsertBefore(n, c, before && before->parent == n ? before : nullptr);
  duk_dup(ctx, 0);
  return 1;
}
duk_ret_t RemoveChild(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  Node* c = RequireNode(ctx, 0);
  // Checked first because Document::RemoveChild is given only the child: without the test, a call
  // on the wrong parent would take the node out of wherever it really is.
  if (c->parent != n) duk_error(ctx, DUK_ERR_ERROR, "not a child of this node");
  n->doc->RemoveChild(c);
  duk_dup(ctx, 0);
  return 1;
}
duk_ret_t Contains(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  Node* c = NodeAt(ctx, 0);
  bool found = false;
  // Climbs from the argument towards the root. A node contains itself, and an argument that is no
  // node gives false without an error.
  for (Node* a = c; a && !found; a = a->parent) found = a == n;
  duk_push_boolean(ctx, found);
  return 1;
}

duk_ret_t QuerySelector(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  auto r = Query(ctx, n, WideOf(ctx, 0), true);
  PushNode(ctx, r.empty() ? nullptr : r[0]);
  return 1;
}
duk_ret_t QuerySelectorAll(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  PushNodeArray(ctx, Query(ctx, n, WideOf(ctx, 0), false));
  return 1;
}
duk_ret_t ByTagName(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  std::wstring tag = ToLower(WideOf(ctx, 0));
  std::vector<Node*> all, out;
  n->doc->CollectElements(n, all);
  for (Node* e : all)
    if (tag == L"*" || e->tag == tag) out.push_back(e);
  PushNodeArray(ctx, out);
  return 1;
}
duk_ret_t ByClassName(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  std::wstring cls = WideOf(ctx, 0);
  std::vector<Node*> all, out;
  n->doc->CollectElements(n, all);
  for (Node* e : all)
    if (e->HasClass(cls)) out.push_back(e);
  PushNodeArray(ctx, out);
  return 1;
}
duk_ret_t GetElementById(duk_context* ctx) {
  PushNode(ctx, ThisNode(ctx)->doc->FindById(WideOf(ctx, 0)));
  return 1;
}
duk_ret_t Matches(duk_context* ctx) {
  Node* n = ThisNode(ctx);
  std::vector<Selector> sels;
  ParseSelectorList(WideOf(ctx, 0), sels);
  bool m = false;
  for (auto& s : sels) m = m || SelectorMatches(s, n);
  duk_push_boolean(ctx, m);
  return 1;
}
duk_ret_t CreateElement(duk_context* ctx) {
  PushNode(ctx, ThisNode(ctx)->doc->NewElement(WideOf(ctx, 0)));
  return 1;
}
duk_ret_t CreateTextNode(duk_context* ctx) {
  PushNode(ctx, ThisNode(ctx)->doc->NewText(WideOf(ctx, 0)));
  return 1;
}
// Serves four document properties by magic number, as assigned in Install: 0 body, 1 head, 2
// documentElement, 3 title. The first three may come out as null when the document lacks the part.
duk_ret_t DocPart(duk_context* ctx) {
  Document& d = *ThisNode(ctx)->doc;
  int which = duk_get_current_magic(ctx);
  if (which == 3) {
    PushWide(ctx, d.Title());
    return 1;
  }
  PushNode(ctx, which == 0 ? d.Body() : which == 1 ? d.Head() : d.DocumentElement());
  return 1;
}

duk_ret_t SetTitle(duk_context* ctx) {
  Document& d = *ThisNode(ctx)->doc;
  Node* head = d.Head();
  // A document without a head ignores the assignment; with a head but no title element, one is
  // created there. Of several titles the last is the one rewritten.
  if (!head) return 0;
  Node* title = nullptr;
  for (Node* c : head->children)
    if (c->Is(L"title")) title = c;
  if (!title) {
    title = d.NewElement(L"title");
    d.AppendChild(head, title);
  }
  d.RemoveAllChildren(title);
  d.AppendChild(title, d.NewText(WideOf(ctx, 0)));
  return 0;
}

// ---- window members ----

duk_ret_t LogFn(duk_context* ctx) {
  int level = duk_to_int(ctx, 0);
  HostOf(ctx)->Page().ScriptLog(level, L"console: " + WideOf(ctx, 1));
  return 0;
}
duk_ret_t ErrorFn(duk_context* ctx) {
  duk_dup(ctx, 0);
  HostOf(ctx)->Page().ScriptLog(1, L"script error: " + ErrorText(ctx));
  return 0;
}
duk_ret_t SetTimerFn(duk_context* ctx) {
  // Returns undefined and starts nothing for a non-function. The prelude's setTimeout wraps
  // strings in a function before they get here.
  if (!duk_is_callable(ctx, 0)) return 0;
  double ms = duk_to_number(ctx, 1);
  bool repeat = duk_to_boolean(ctx, 2);
  // NaN, infinite, zero and negative delays become 0, and longer ones are capped at 86400000 ms,
  // one day, which keeps the conversion to unsigned within range.
  unsigned delay = std::isfinite(ms) && ms > 0 ? (unsigned)std::min(ms, 86400000.0) : 0;
  unsigned id = HostOf(ctx)->Page().StartScriptTimer(delay, repeat);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "timers");
  duk_dup(ctx, 0);
  // The callback is kept in the stash under the timer's id: that protects it from garbage
  // collection and is where FireTimer looks it up.
  duk_put_prop_index(ctx, -2, id);
  duk_push_uint(ctx, id);
  return 1;
}
duk_ret_t ClearTimerFn(duk_context* ctx) {
  unsigned id = (unsigned)duk_to_uint32(ctx, 0);
  HostOf(ctx)->Page().StopScriptTimer(id);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "timers");
  // Besides stopping the timer, the callback is dropped, so that it and what it captured can be
  // collected, and a FireTimer still to come for this id finds nothing and returns.
  duk_del_prop_index(ctx, -1, id);
  return 0;
}
duk_ret_t UrlFn(duk_context* ctx) {
  PushWide(ctx, HostOf(ctx)->Page().Url());
  return 1;
}
duk_ret_t NavigateFn(duk_context* ctx) {
  ScriptPage& page = HostOf(ctx)->Page();
  page.NavigateLater(ResolveUrl(page.Url(), WideOf(ctx, 0)));
  return 0;
}

// ---- native functions ----

struct ExecState {
  duk_context* ctx = nullptr;
  int argc = 0;
  std::deque<std::wstring> texts;  // jsToStringW results live until the call returns
};

// The high 32 bits of a jsValue tell its kind, the low 32 carry the number: jsInt(-1) is
// 0x1FFFFFFFF, and jsArg for argument 3 is 0x200000003. Plain 0 has no tag and means undefined. An
// argument value is just an index, so it has meaning only within the call whose execution state it
// came from.
constexpr long long kTagInt = 1LL << 32, kTagArg = 2LL << 32, kTagMask = 0xFFFFFFFFLL << 32;

// Common entry for all bound native functions; the magic number is the position in
// Runtime::Bound(). Builds the execution state on the C++ stack, so the pointer the function
// receives is valid only until it returns, then turns its jsValue into a script value.
duk_ret_t NativeTrampoline(duk_context* ctx) {
  int index = duk_get_current_magic(ctx);
  auto& bound = Runtime::Bound();
  if (index < 0 || index >= (int)bound.size() || !bound[index].fn) return 0;
  // A copy, because the function may run for long and its name is needed afterwards: a reference
  // into the vector would dangle if entries were added meanwhile.
  BoundFunction f = bound[index];
  // Fits the arguments to the declared count: extra ones are cut and missing ones filled with
  // undefined. A function declared with 2 arguments and called as f(1) sees 1 and undefined, and
  // jsArgCount gives 2.
  duk_set_top(ctx, (duk_idx_t)f.argCount);
  ExecState es;
  es.ctx = ctx;
  es.argc = (int)f.argCount;
  jsValue result = 0;
  ScriptHost* host = HostOf(ctx);
  // Time spent in native code is not charged to the script. Both ways out, the normal one and the
  // exception handler, must resume the budget, or the rest of the script would run without a
  // limit.
  unsigned long long left = host->PauseBudget();
  try {
    result = f.fn(&es);
  } catch (const std::exception& e) {
    host->ResumeBudget(left);
    host->Page().ScriptLog(1, L"native function " + Utf8ToWide(f.name) + L" failed: " + Utf8ToWide(e.what()));
    return 0;
  }
  host->ResumeBudget(left);
  long long tag = result & kTagMask;
  if (tag == kTagInt) {
    duk_push_int(ctx, (int)(result & 0xFFFFFFFF));
    return 1;
  }
  if (tag == kTagArg) {
    int i = (int)(result & 0xFFFFFFFF);
    if (i >= 0 && i < es.argc) {
      // The argument itself is handed back, not a conversion of it, so an object keeps its
      // identity.
      duk_dup(ctx, i);
      return 1;
    }
  }
  // Value 0, an unknown tag or an argument index out of range all reach the script as undefined.
  return 0;
}

}  // namespace

// ---- exports of the value API (they need the execution state's layout) ----

}  // namespace wke

using wke::ExecState;

WKE_API jsValue __cdecl jsArg(jsExecState es, int index) {
  // An index out of range gives 0, undefined, so a native function may ask for more arguments than
  // it declared.
  auto* s = static_cast<ExecState*>(es);
  if (!s || index < 0 || index >= s->argc) return 0;
  return wke::kTagArg | (unsigned)index;
}

WKE_API int __cdecl jsArgCount(jsExecState es) {
  auto* s = static_cast<ExecState*>(es);
  return s ? s->argc : 0;
}

// The cast to unsigned matters: a negative int would otherwise be sign-extended and overwrite the
// tag bits.
WKE_API jsValue __cdecl jsInt(int n) { return wke::kTagInt | (unsigned)n; }
WKE_API jsValue __cdecl jsUndefined() { return 0; }

// Reads an argument without running page code (no valueOf or toString of objects is called).
static bool ArgIndex(jsExecState es, jsValue v, int& idx) {
  auto* s = static_cast<ExecState*>(es);
  if (!s || (v & wke::kTagMask) != wke::kTagArg) return false;
  idx = (int)(v & 0xFFFFFFFF);
  return idx >= 0 && idx < s->argc;
}

// Numbers, booleans and strings convert; objects, null and undefined give 0. Fractions are cut
// towards zero and large values clamped: "12.9" gives 12, 3e9 gives INT_MAX and NaN gives 0.
static int ToInt(jsExecState es, jsValue v) {
  if ((v & wke::kTagMask) == wke::kTagInt) return (int)(v & 0xFFFFFFFF);
  int i;
  if (!ArgIndex(es, v, i)) return 0;
  duk_context* ctx = static_cast<ExecState*>(es)->ctx;
  double d = 0;
  if (duk_is_number(ctx, i))
    d = duk_get_number(ctx, i);
  else if (duk_is_boolean(ctx, i))
    d = duk_get_boolean(ctx, i) ? 1 : 0;
  else if (duk_is_string(ctx, i))
    d = strtod(duk_get_string(ctx, i), nullptr);
  if (!std::isfinite(d)) return 0;
  // Cut before the range test, so that 2147483647.5 becomes exactly 2147483647 and converts
  // normally. Everything that reaches the cast fits an int, as converting a double outside the
  // range is undefined in C++.
  d = std::trunc(d);
  if (d > 2147483647.0) return INT_MAX;
  if (d < -2147483648.0) return INT_MIN;
  return (int)d;
}

WKE_API int __cdecl jsToInt(jsExecState es, jsValue v) {
  return wke::Guarded("jsToInt", 0, [&] { return ToInt(es, v); });
}

static bool ToBoolean(jsExecState es, jsValue v) {
  if ((v & wke::kTagMask) == wke::kTagInt) return (v & 0xFFFFFFFF) != 0;
  int i;
  if (!ArgIndex(es, v, i)) return false;
  duk_context* ctx = static_cast<ExecState*>(es)->ctx;
  if (duk_is_object(ctx, i)) return true;
  // duk_to_boolean replaces the value it converts. Working on a copy keeps the argument as it was,
  // so that a later jsToStringW of "abc" does not read "true".
  duk_dup(ctx, i);
  bool b = duk_to_boolean(ctx, -1);  // primitives only: never runs page code
  duk_pop(ctx);
  return b;
}

WKE_API bool __cdecl jsToBoolean(jsExecState es, jsValue v) {
  return wke::Guarded("jsToBoolean", false, [&] { return ToBoolean(es, v); });
}

// The text is owned by the execution state and lives until the native call ends. It is held in a
// deque because adding at the end does not move earlier strings, so pointers returned before stay
// valid; a vector would move short strings, which are stored inside the object.
static const wchar_t* ToStringW(jsExecState es, jsValue v) {
  auto* s = static_cast<ExecState*>(es);
  if (!s) return L"";
  if ((v & wke::kTagMask) == wke::kTagInt) {
    s->texts.push_back(std::to_wstring((int)(v & 0xFFFFFFFF)));
    return s->texts.back().c_str();
  }
  int i;
  if (!ArgIndex(es, v, i)) {
    s->texts.push_back(L"undefined");
    return s->texts.back().c_str();
  }
  duk_context* ctx = s->ctx;
  std::wstring text;
  if (duk_is_string(ctx, i)) {
    duk_size_t len = 0;
    const char* p = duk_get_lstring(ctx, i, &len);
    text = wke::Utf8ToWide(std::string(p, len));
  } else if (duk_is_object(ctx, i)) {
    text = L"[object]";
  } else {
    // The conversion works in place, so it is done on a copy: otherwise the argument true would
    // turn into the string "true", and a later jsToInt of it would give 0 instead of 1.
    duk_dup(ctx, i);
    text = wke::Utf8ToWide(duk_safe_to_string(ctx, -1));
    duk_pop(ctx);
  }
  s->texts.push_back(std::move(text));
  return s->texts.back().c_str();
}

WKE_API const wchar_t* __cdecl jsToStringW(jsExecState es, jsValue v) {
  return wke::Guarded<const wchar_t*>("jsToStringW", L"", [&] { return ToStringW(es, v); });
}

namespace wke {

ScriptHost::ScriptHost(ScriptPage& page, bool trusted, unsigned budgetMs)
    : m_page(page), m_trusted(trusted), m_budgetMs(budgetMs) {
  // Passing this as user data is what HostOf relies on. The handler is for failures outside any
  // protected call; Duktape requires that it does not return, hence the abort.
  m_ctx = duk_create_heap(nullptr, nullptr, nullptr, this, [](void*, const char* msg) {
    Runtime::Log(1, L"script engine failure: " + Utf8ToWide(msg ? msg : ""));
    abort();
  });
  // If the heap could not be made, m_ctx stays null and the public entry points do nothing.
  if (m_ctx) Install();
}

ScriptHost::~ScriptHost() {
  if (m_ctx) duk_destroy_heap(m_ctx);
}

// A deadline of 0 means that no budget is running, either because no script is active or because a
// native function has paused it.
bool ScriptHost::TimedOut() const { return m_deadline && GetTickCount64() > m_deadline; }

// Each call must be matched by one Leave, since the previous deadline is stacked. With a budget of
// 5000 ms entered at tick 1000 the deadline is 6000; an event dispatched at 3000 from within that
// script keeps 6000.
void ScriptHost::Enter() {
  m_saved.push_back(m_deadline);
  // A nested entry (an event while a native function runs a message loop) gets its own budget;
  // one inside a running script shares that script's.
  if (m_deadline == 0) m_deadline = GetTickCount64() + m_budgetMs;
}

void ScriptHost::Leave() {
  m_deadline = m_saved.back();
  m_saved.pop_back();
}

unsigned long long ScriptHost::PauseBudget() {
  unsigned long long d = m_deadline;
  m_deadline = 0;
  // The added 1 keeps a running budget distinct from none, as 0 makes ResumeBudget switch the
  // limit off. With a deadline of 5000, pausing at 4200 returns 801; pausing at 6000, already
  // late, returns 1, so the script times out soon after it resumes.
  return d ? d - std::min(d, GetTickCount64()) + 1 : 0;  // what was left of the budget
}

void ScriptHost::ResumeBudget(unsigned long long left) { m_deadline = left ? GetTickCount64() + left : 0; }

static void PutFunction(duk_context* ctx, duk_idx_t obj, const char* name, duk_c_function fn, duk_idx_t nargs,
                        int magic = 0) {
  duk_push_c_function(ctx, fn, nargs);
  duk_set_magic(ctx, -1, magic);
  // Pushing the function moved everything one place further from the top, so a negative index is
  // adjusted: -1 becomes -2. Indexes counted from the bottom stay as they are.
  duk_put_prop_string(ctx, obj < 0 ? obj - 1 : obj, name);
}

static void PutAccessor(duk_context* ctx, duk_idx_t obj, const char* name, duk_c_function get, duk_c_function set,
                        int magic) {
  // Made absolute before anything is pushed. duk_def_prop expects name, getter and then, if its
  // flag is set, setter on the stack in this order, and removes them. Without a setter the
  // property is read-only for scripts.
  duk_idx_t o = duk_normalize_index(ctx, obj);
  duk_push_string(ctx, name);
  duk_push_c_function(ctx, get, 0);
  duk_set_magic(ctx, -1, magic);
  duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_CONFIGURABLE;
  if (set) {
    duk_push_c_function(ctx, set, 1);
    duk_set_magic(ctx, -1, magic);
    flags |= DUK_DEFPROP_HAVE_SETTER;
  }
  duk_def_prop(ctx, o, flags);
}

// The order matters: the stash tables and the prototype have to exist before PushNode makes the
// document's wrapper, and the prelude needs the helper globals and the document. Page code has not
// run at this point.
void ScriptHost::Install() {
  duk_context* ctx = m_ctx;
  duk_push_heap_stash(ctx);
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "nodes");
  duk_push_object(ctx);
  duk_put_prop_string(ctx, -2, "timers");
  duk_push_object(ctx);  // the prototype of every node wrapper
  duk_idx_t proto = duk_get_top_index(ctx);
  // Script names in the same order as the attribute names in kReflected, because the loop index
  // becomes the magic number that selects the attribute.
  const char* reflected[] = {"id", "className", "value", "href", "src", "title", "name", "type"};
  for (int i = 0; i < 8; ++i) PutAccessor(ctx, proto, reflected[i], GetReflected, SetReflected, i);
  PutAccessor(ctx, proto, "tagName", GetProp, nullptr, kTagName);
  PutAccessor(ctx, proto, "nodeName", GetProp, nullptr, kTagName);
  PutAccessor(ctx, proto, "nodeType", GetProp, nullptr, kNodeType);
  PutAccessor(ctx, proto, "textContent", GetProp, SetProp, kText);
  PutAccessor(ctx, proto, "innerText", GetProp, SetProp, kText);
  PutAccessor(ctx, proto, "nodeValue", GetProp, SetProp, kText);
  PutAccessor(ctx, proto, "innerHTML", GetProp, SetProp, kInnerHtml);
  PutAccessor(ctx, proto, "outerHTML", GetProp, nullptr, kOuterHtml);
  PutAccessor(ctx, proto, "parentNode", GetProp, nullptr, kParent);
  PutAccessor(ctx, proto, "parentElement", GetProp, nullptr, kParent);
  PutAccessor(ctx, proto, "children", GetProp, nullptr, kChildren);
  PutAccessor(ctx, proto, "childNodes", GetProp, nullptr, kChildNodes);
  PutAccessor(ctx, proto, "firstElementChild", GetProp, nullptr, kFirstElement);
  PutAccessor(ctx, proto, "lastElementChild", GetProp, nullptr, kLastElement);
  PutAccessor(ctx, proto, "nextElementSibling", GetProp, nullptr, kNextElement);
  PutAccessor(ctx, proto, "previousElementSibling", GetProp, nullptr, kPrevElement);
  PutAccessor(ctx, proto, "firstChild", GetProp, nullptr, kFirstChild);
  PutAccessor(ctx, proto, "disabled", GetProp, SetProp, kDisabled);
  PutFunction(ctx, proto, "getAttribute", GetAttribute, 1);
  PutFunction(ctx, proto, "setAttribute", SetAttribute, 2);
  PutFunction(ctx, proto, "removeAttribute", RemoveAttribute, 1);
  PutFunction(ctx, proto, "hasAttribute", HasAttribute, 1);
  PutFunction(ctx, proto, "appendChild", AppendChild, 1);
  PutFunction(ctx, proto, "insertBefore", InsertBefore, 2);
  PutFunction(ctx, proto, "removeChild", RemoveChild, 1);
  PutFunction(ctx, proto, "contains", Contains, 1);
  PutFunction(ctx, proto, "querySelector", QuerySelector, 1);
  PutFunction(ctx, proto, "querySelectorAll", QuerySelectorAll, 1);
  PutFunction(ctx, proto, "getElementsByTagName", ByTagName, 1);
  PutFunction(ctx, proto, "getElementsByClassName", ByClassName, 1);
  PutFunction(ctx, proto, "matches", Matches, 1);
  duk_put_prop_string(ctx, -2, "proto");
  duk_pop(ctx);  // stash

  duk_push_global_object(ctx);
  PutFunction(ctx, -1, "__wkeLog", LogFn, 2);
  PutFunction(ctx, -1, "__wkeError", ErrorFn, 1);
  PutFunction(ctx, -1, "__wkeSetTimer", SetTimerFn, 3);
  PutFunction(ctx, -1, "__wkeClearTimer", ClearTimerFn, 1);
  PutFunction(ctx, -1, "__wkeUrl", UrlFn, 0);
  PutFunction(ctx, -1, "__wkeNavigate", NavigateFn, 1);
  PushNode(ctx, m_page.Doc().Root());
  duk_idx_t doc = duk_get_top_index(ctx);
  // Set on the document's own wrapper rather than on the prototype, so elements do not get these
  // members. The wrapper stays in the nodes table, so every later route to the root node finds the
  // same object with them.
  PutFunction(ctx, doc, "getElementById", GetElementById, 1);
  PutFunction(ctx, doc, "createElement", CreateElement, 1);
  PutFunction(ctx, doc, "createTextNode", CreateTextNode, 1);
  PutAccessor(ctx, doc, "body", DocPart, nullptr, 0);
  PutAccessor(ctx, doc, "head", DocPart, nullptr, 1);
  PutAccessor(ctx, doc, "documentElement", DocPart, nullptr, 2);
  PutAccessor(ctx, doc, "title", DocPart, SetTitle, 3);
  duk_put_prop_string(ctx, -2, "document");
  duk_pop(ctx);

  // The prelude is a function of (global, node prototype, document).
  duk_push_string(ctx, "wke:prelude");
  // Compiled as eval code so that the call returns the value of its last expression, which is the
  // prelude function itself. The string pushed above is taken as the file name shown in errors.
  if (duk_pcompile_lstring_filename(ctx, DUK_COMPILE_EVAL, kPrelude, sizeof(kPrelude) - 1) != 0 ||
      duk_pcall(ctx, 0) != 0) {
    Runtime::Log(1, L"script prelude failed: " + ErrorText(ctx));
    duk_pop(ctx);
    return;
  }
  duk_push_global_object(ctx);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, "proto");
  // Taking the stash out leaves function, global and prototype; the document then becomes the
  // third argument.
  duk_remove(ctx, -2);
  duk_get_global_string(ctx, "document");
  if (duk_pcall(ctx, 3) != 0) Runtime::Log(1, L"script prelude failed: " + ErrorText(ctx));
  duk_pop(ctx);
  // Comes after the prelude, so a bound function with the same name as one of the prelude's
  // globals replaces it. A prelude that fails to compile returns earlier, and then nothing is
  // bound.
  if (m_trusted) BindNatives();
}

void ScriptHost::BindNatives() {
  auto& bound = Runtime::Bound();
  duk_push_global_object(m_ctx);
  for (size_t i = 0; i < bound.size(); ++i) {
    if (!bound[i].fn) continue;
    duk_push_c_function(m_ctx, NativeTrampoline, DUK_VARARGS);
    // The position in Runtime::Bound() is looked up again on each call, so entries must not be
    // reordered or removed while a page that has them is alive. Skipped entries still count, which
    // keeps the numbers aligned.
    duk_set_magic(m_ctx, -1, (int)i);
    // A varargs function reports a length of 0, so the declared count is defined by hand; the
    // forced definition goes through although length is not writable.
    duk_push_string(m_ctx, "length");
    duk_push_uint(m_ctx, bound[i].argCount);
    duk_def_prop(m_ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
    duk_put_prop_string(m_ctx, -2, bound[i].name.c_str());
  }
  duk_pop(m_ctx);
}

bool ScriptHost::Run(const std::wstring& code, const std::wstring& sourceName) {
  if (!m_ctx) return false;
  std::string src = WideToUtf8(code);
  Enter();
  PushWide(m_ctx, sourceName);
  // Compiles first and calls only if that worked. Either way exactly one value is left, the result
  // or the error, so a single pop balances the stack.
  bool ok = duk_pcompile_lstring_filename(m_ctx, 0, src.data(), src.size()) == 0 && duk_pcall(m_ctx, 0) == 0;
  if (!ok) m_page.ScriptLog(1, L"script error in " + sourceName + L": " + ErrorText(m_ctx));
  duk_pop(m_ctx);
  Leave();
  return ok;
}

// Expects the function, its this value and nargs arguments on the stack, and a live m_ctx, which
// the callers have checked. It replaces them with one value, the result or, when it returns false,
// the error; the caller has to pop it.
bool ScriptHost::CallPrepared(int nargs, const wchar_t* what) {
  Enter();
  bool ok = duk_pcall_method(m_ctx, nargs) == 0;
  if (!ok) m_page.ScriptLog(1, std::wstring(L"script error in ") + what + L": " + ErrorText(m_ctx));
  Leave();
  return ok;
}

// Returns true when a handler prevented the default action; a failed dispatch counts as not
// prevented. The path is collected before any handler runs, so handlers that move nodes do not
// change the route. The window is appended by the prelude's dispatcher.
bool ScriptHost::DispatchEvent(Node* target, const wchar_t* type, int x, int y) {
  if (!m_ctx || !target) return false;
  duk_get_global_string(m_ctx, "__wkeDispatch");
  duk_push_undefined(m_ctx);
  duk_push_array(m_ctx);
  duk_uarridx_t i = 0;
  for (Node* n = target; n; n = n->parent) {
    PushNode(m_ctx, n);
    duk_put_prop_index(m_ctx, -2, i++);
  }
  PushWide(m_ctx, type);
  duk_push_int(m_ctx, x);
  duk_push_int(m_ctx, y);
  bool prevented = CallPrepared(4, type) && duk_to_boolean(m_ctx, -1);
  duk_pop(m_ctx);
  return prevented;
}

void ScriptHost::FireDocumentEvent(const wchar_t* type) {
  if (!m_ctx) return;
  DispatchEvent(m_page.Doc().Root(), type, 0, 0);
}

// Goes to the window alone, with no path and no bubbling, and the handlers' verdict on the default
// action is discarded.
void ScriptHost::FireWindowEvent(const wchar_t* type) {
  if (!m_ctx) return;
  duk_get_global_string(m_ctx, "__wkeFireWindow");
  duk_push_undefined(m_ctx);
  PushWide(m_ctx, type);
  CallPrepared(1, type);
  duk_pop(m_ctx);
}

void ScriptHost::FireTimer(unsigned id, bool once) {
  if (!m_ctx) return;
  duk_push_heap_stash(m_ctx);
  duk_get_prop_string(m_ctx, -1, "timers");
  // A missing entry means that the timer was cleared; the lookup still pushed undefined, so three
  // values are popped.
  if (!duk_get_prop_index(m_ctx, -1, id)) {
    duk_pop_3(m_ctx);
    return;
  }
  // Removed before the call, not after it. The function stays on the stack meanwhile, so it
  // remains alive while it runs, and an entry that the callback makes in the table is not touched.
  if (once) duk_del_prop_index(m_ctx, -2, id);
  duk_push_undefined(m_ctx);
  CallPrepared(0, L"timer");
  duk_pop_3(m_ctx);
}

}  // namespace wke
