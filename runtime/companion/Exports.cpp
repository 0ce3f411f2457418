// The exports of Vandrel_Fun.dll (by ordinal, see Vandrel_Fun.def). No C++ exception leaves the
// library: each export answers 0 instead and logs why.
#include <exception>
#include <type_traits>

#include "platform/Companion.h"
#include "runtime/companion/CompanionService.h"
#include "runtime/companion/Log.h"

using companion::CompanionService;

namespace {

// Forwards each C entry point of the library to one method of the service that
// CompanionService::Get() answers. Every export wraps its call in a lambda and hands it to
// Guarded, which runs it before returning, so parameters captured by reference are still alive.
// Get() is called inside the lambda too, so a throw while the service is being obtained is caught
// like one from the method itself. The name given as what serves only the log line. The assertions
// at the end tie each signature to its declared function pointer type.
template <typename Body>
int Guarded(const char* what, Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    COMPANION_WARN("%s failed: %s", what, e.what());
  } catch (...) {
    COMPANION_WARN("%s failed", what);
  }
  // Reached only after a catch; a normal run has already returned the value of body.
  return 0;
}

}  // namespace

extern "C" {

int __cdecl InitCompanion(const wchar_t* baseUrl) {
  return Guarded("InitCompanion", [&] { return CompanionService::Get().Init(baseUrl); });
}

// The two unnamed ints are ignored but have to stay: they keep out at its position in the argument
// list and belong to the type asserted below.
int __cdecl GetCategoryList(int kind, int, int, SoftCategoryList* out) {
  return Guarded("GetCategoryList", [&] { return CompanionService::Get().CategoryList(kind, out); });
}

int __cdecl QuerySoftList(const SoftQuery* query, SoftQueryResult* out) {
  return Guarded("QuerySoftList", [&] { return CompanionService::Get().QuerySoftList(query, out); });
}

int __cdecl QueryUpdateList(const SoftQuery* query, SoftUpdateResult* out) {
  return Guarded("QueryUpdateList", [&] { return CompanionService::Get().QueryUpdateList(query, out); });
}

int __cdecl StartUninstall(int packageKey, int quiet, CompanionDoneCallback done) {
  return Guarded("StartUninstall", [&] { return CompanionService::Get().StartUninstall(packageKey, quiet, done); });
}

int __cdecl SubmitSuggestion(const wchar_t* version, const wchar_t* contact, const wchar_t* text) {
  return Guarded("SubmitSuggestion", [&] { return CompanionService::Get().SubmitSuggestion(version, contact, text); });
}

int __cdecl GetSoftState(int softId) {
  int state = Guarded("GetSoftState", [&] { return CompanionService::Get().SoftState(softId); });
  // A 0 comes either from the service or from a caught exception; both turn into
  // kSoftNotInstalled, and other values pass unchanged.
  return state ? state : kSoftNotInstalled;
}

int __cdecl GetLoadFlags() {
  return Guarded("GetLoadFlags", [&] { return CompanionService::Get().LoadFlags(); });
}

int __cdecl QueryInstalledList(const SoftQuery* query, InstalledListResult* out) {
  return Guarded("QueryInstalledList", [&] { return CompanionService::Get().QueryInstalledList(query, out); });
}

int __cdecl LaunchSoft(int key, int keyKind) {
  return Guarded("LaunchSoft", [&] { return CompanionService::Get().LaunchSoft(key, keyKind); });
}

// The unnamed int is accepted and dropped; only path and done reach the service.
int __cdecl RunInstaller(const wchar_t* path, int, CompanionDoneCallback done) {
  return Guarded("RunInstaller", [&] { return CompanionService::Get().RunInstaller(path, done); });
}

}  // extern "C"

// The exports keep the types the program resolves them with.
static_assert(std::is_same_v<decltype(&InitCompanion), InitCompanionFn>);
static_assert(std::is_same_v<decltype(&GetCategoryList), GetCategoryListFn>);
static_assert(std::is_same_v<decltype(&QuerySoftList), QuerySoftListFn>);
static_assert(std::is_same_v<decltype(&QueryUpdateList), QueryUpdateListFn>);
static_assert(std::is_same_v<decltype(&StartUninstall), StartUninstallFn>);
static_assert(std::is_same_v<decltype(&SubmitSuggestion), SubmitSuggestionFn>);
static_assert(std::is_same_v<decltype(&GetSoftState), GetSoftStateFn>);
static_assert(std::is_same_v<decltype(&GetLoadFlags), GetLoadFlagsFn>);
static_assert(std::is_same_v<decltype(&QueryInstalledList), QueryInstalledListFn>);
static_assert(std::is_same_v<decltype(&LaunchSoft), LaunchSoftFn>);
static_assert(std::is_same_v<decltype(&RunInstaller), RunInstallerFn>);
