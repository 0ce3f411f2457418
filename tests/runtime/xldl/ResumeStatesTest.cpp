// Every state a kill, a full disk or a crash can leave a temporary file and its resume file in:
// each ends with the server's exact bytes in place, fetched again from zero where the files
// cannot be trusted, and never with the engine's host crashed or a wrong file renamed.
#include <gtest/gtest.h>

#include <memory>

#include "download/DownWrapper.h"
#include "tests/runtime/xldl/XlTestSupport.h"

using namespace xltest;

namespace {

// Builds leftover files by hand, lets a real task start on top of them and checks the outcome. A
// table of states gives the temporary file's true ranges and the resume file's text; placeholders
// in that text are filled with the task's URL, the sizes and the validators asked from the server.
// One engine then runs the states in turn. The final bytes show that no filler survived, and the
// server's byte count shows whether usable data was kept. kSize is 716807 bytes.
const int64_t kSize = 700 * 1024 + 7;  // several pieces of at least 256 KiB
// 358403, rounded down, so the second half is one byte longer: 358404.
const int64_t kHalf = kSize / 2;

// The ETag and Last-Modified the server gives for url.
void ServerValidators(const std::wstring& url, std::string* etag, std::string* lastModified) {
  // A direct connection, so that no proxy setting of the system gets between the test and the
  // loopback server.
  HINTERNET session = InternetOpenW(L"xltest", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET request = session ? InternetOpenUrlW(session, url.c_str(), nullptr, 0,
                                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                              : nullptr;
  // Gives an empty text when the request failed or the header is absent; the test stops on either
  // one before it runs a state.
  auto header = [&](DWORD which) {
    char value[256] = {};
    DWORD length = sizeof(value) - 1;
    return request && HttpQueryInfoA(request, which, value, &length, nullptr) ? std::string(value, length)
                                                                              : std::string();
  };
  *etag = header(HTTP_QUERY_ETAG);
  *lastModified = header(HTTP_QUERY_LAST_MODIFIED);
  // The request was opened from the session, so it is closed first.
  if (request) InternetCloseHandle(request);
  if (session) InternetCloseHandle(session);
}

std::string ToUtf8(const std::wstring& text) {
  // With -1 as the length, the count includes the terminator: "abc" gives 4 and a string of 3. The
  // second call writes all 4, the last one onto the string's own terminator. An empty text gives 1
  // and a failure 0, and both end as an empty string.
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

// What a case leaves beside the target before the task starts.
struct State {
  const char* what;
  // The temporary file: its length (-1: none), and the ranges that hold the server's bytes
  // (the rest is filler that must never reach the target).
  int64_t partLength;
  // Pairs of begin and end, where the end is not included.
  std::vector<std::pair<int64_t, int64_t>> partTrue;
  // The resume file: "" none; else its text, where {url}, {size}, {etag} and {lm} stand for the
  // task's URL, the file's size and the server's validators.
  std::string resume;
  // The most the server may send for the case (-1: anything, a fresh start).
  int64_t maxServerBytes;
};

std::string Expand(std::string text, const std::string& url, const std::string& etag, const std::string& lm) {
  const std::pair<std::string, std::string> fields[] = {{"{url}", url},
                                                        {"{size}", std::to_string(kSize)},
                                                        {"{half}", std::to_string(kHalf)},
                                                        {"{etag}", etag},
                                                        {"{lm}", lm}};
  // The search goes on behind the inserted value, so a value that contained its own placeholder
  // could not loop forever.
  for (const auto& f : fields)
    for (size_t at = text.find(f.first); at != std::string::npos; at = text.find(f.first, at + f.second.size()))
      text.replace(at, f.first.size(), f.second);
  return text;
}

// A valid head without its "done" line; each state that uses it adds its own.
const char kHead[] = "vandrel-resume 1\nurl {url}\nsize {size}\netag {etag}\nlast-modified {lm}\n";

}  // namespace

// A limit on the server's bytes is set where the leftovers can be used, and -1 where starting over
// is acceptable.
TEST(ResumeStates, EveryLeftStateEndsWithTheExactBytes) {
  ASSERT_FALSE(WwwFolder().empty()) << "VANDREL_XLDL_WWW is not set";
  const std::string head = kHead;
  // Some limits worked out: the overlapping ranges together cover 0 to 358403, which leaves 358404
  // bytes. The range beyond the size still counts for the file's last 10 bytes, which leaves
  // 358394. In the cut file "358403" has become "358", so nearly the whole file may be sent again.
  const State states[] = {
      {"complete data, every byte done (killed before the rename)", kSize, {{0, kSize}}, head + "done 0-{size}\n", 1},
      {"complete data, every byte done, no validators",
       kSize,
       {{0, kSize}},
       "vandrel-resume 1\nurl {url}\nsize {size}\ndone 0-{size}\n",
       1},
      {"complete data, but the file changed on the server",
       kSize,
       {{0, kSize}},
       "vandrel-resume 1\nurl {url}\nsize {size}\netag \"old\"\nlast-modified Mon, 01 Jan 2001 00:00:00 GMT\n"
       "done 0-{size}\n",
       -1},
      {"no data yet", kSize, {}, head + "done\n", kSize},
      {"first half done", kSize, {{0, kHalf}}, head + "done 0-{half}\n", kSize - kHalf},
      {"data shorter than the resume file's size", kHalf, {{0, kHalf}}, head + "done 0-{half}\n", -1},
      {"data longer than the resume file's size", kSize + 100, {{0, kSize}}, head + "done 0-{size}\n", -1},
      {"overlapping ranges", kSize, {{0, kHalf}}, head + "done 0-1000 500-{half} 100-200\n", kSize - kHalf},
      {"a range beyond the size",
       kSize,
       {{0, kHalf}, {kSize - 10, kSize}},
       head + "done 0-{half} " + std::to_string(kSize - 10) + "-" + std::to_string(kSize + 5000) + "\n",
       kSize - kHalf - 10},
      {"resume file cut inside a range",
       kSize,
       {{0, kHalf}},
       head + "done 0-" + std::to_string(kHalf).substr(0, 3),
       kSize},
      {"resume file cut before its size", kSize, {}, "vandrel-resume 1\nurl {url}\nsi", -1},
      {"resume file of garbage", kSize, {{0, kSize}}, "\x7f\x01garbage\xff\nsize 12\ndone 0-12\n", -1},
      {"empty resume file", kSize, {{0, kSize}}, "", -1},
      {"resume file of another URL",
       kSize,
       {{0, kSize}},
       "vandrel-resume 1\nurl http://127.0.0.1:1/other.bin\nsize {size}\ndone 0-{size}\n",
       -1},
      {"resume file without its temporary file", -1, {}, head + "done 0-{size}\n", -1},
      {"temporary file without its resume file", kSize, {}, "-", -1},
      {"a range ending before it starts", kSize, {{0, kSize}}, head + "done 0-{half} 900-100\n", -1},
  };
  std::vector<char> source = RandomBytes(static_cast<size_t>(kSize), 41);
  ASSERT_TRUE(WriteWholeFile(WwwFolder() + L"\\states.bin", source));
  std::string etag, lm;
  // This URL has no tag, so the request is not counted for any state.
  ServerValidators(BaseUrl() + L"states.bin", &etag, &lm);
  ASSERT_FALSE(etag.empty());
  ASSERT_FALSE(lm.empty());

  auto engine = std::make_unique<CDownWrapper>((ExeFolder() + L"xldl.dll").c_str());
  ASSERT_TRUE(engine->XL_Init());
  int index = 0;
  for (const State& state : states) {
    SCOPED_TRACE(state.what);
    std::wstring tag = L"states" + std::to_wstring(index++);
    std::wstring url = BaseUrl() + L"states.bin?tag=" + tag;
    std::wstring folder = FreshFolder(tag);
    std::wstring target = folder + L"\\states.bin";
    if (state.partLength >= 0) {
      // For the first half done, bytes 0 to 358402 are the server's and the rest are 'X'. If the
      // engine took a range as done that is not, an 'X' would show in the final comparison.
      std::vector<char> part(static_cast<size_t>(state.partLength), 'X');
      for (auto& r : state.partTrue)
        std::copy(source.begin() + r.first, source.begin() + r.second, part.begin() + r.first);
      ASSERT_TRUE(WriteWholeFile(target + L".vdpart", part));
    }
    // Only "-" leaves the resume file out; an empty text writes a file of zero bytes, which is a
    // state of its own.
    if (state.resume != "-") {
      // The URL goes in with its tag, exactly as the task gets it, since a resume file for another
      // URL is one of the states that must not be used.
      std::string text = Expand(state.resume, ToUtf8(url), etag, lm);
      ASSERT_TRUE(WriteWholeFile(target + L".vdpart.resume", std::vector<char>(text.begin(), text.end())));
    }

    XlTaskRequest request;
    XlPrepareTaskRequest(&request);
    wcsncpy(request.url, url.c_str(), _countof(request.url) - 1);
    wcsncpy(request.fileName, L"states.bin", _countof(request.fileName) - 1);
    wcsncpy(request.saveDir, folder.c_str(), _countof(request.saveDir) - 1);
    XlTaskHandle task = engine->XL_CreateTask(&request);
    ASSERT_NE(task, 0);
    ASSERT_TRUE(engine->XL_StartTask(task));
    // Declared outside the poll, so that the checks after it see the last answer.
    XlTaskStatus status;
    bool ended = WaitFor([&] {
      XlPrepareTaskStatus(&status);
      engine->XL_QueryTaskInfoEx(task, &status);
      // A failure ends the wait as well, so a broken state is reported at once and not after the
      // timeout.
      return status.state == XL_STATE_FINISHED || status.state == XL_STATE_FAILED;
    });
    ASSERT_TRUE(ended) << "state " << status.state;
    EXPECT_EQ(status.state, XL_STATE_FINISHED);
    std::vector<char> got;
    ASSERT_TRUE(ReadWholeFile(target, &got));
    EXPECT_TRUE(got == source) << "the file in place is not the server's (" << got.size() << " bytes)";
    EXPECT_FALSE(FileExists(target + L".vdpart"));
    EXPECT_FALSE(FileExists(target + L".vdpart.resume"));
    int64_t sent = ServerCounter(tag, "bytes");
    // Correct bytes alone would also come from a full download; this is what proves that the kept
    // data was used.
    if (state.maxServerBytes >= 0) {
      EXPECT_LE(sent, state.maxServerBytes) << "fetched again what was there";
    }
    engine->XL_DeleteTask(task);
  }
  engine->XL_UnInit();
}
