/*
 * Runs SoupTitleFetcher against HTTP servers and bare sockets on loopback and checks which title,
 * if any, a lookup hands back. The servers share the test's thread and main loop with the fetcher,
 * so a test starts its lookups, then runs the loop until the callbacks have filled its Answer
 * objects. Answers count their calls, which lets a test spin the loop a little longer and catch a
 * callback that comes twice. The last test also measures the memory of the whole process, server
 * included.
 */
#include "music/SoupTitleFetcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string_view>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BuildConfig.h"
#include "platform/Signal.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

// Query items, decoded, in the order they were sent.
using Items = test::LoopbackServer::QueryItems;

struct Reply {
  guint status;
  std::string contentType;
  std::string body;
};

// An oEmbed endpoint on loopback that answers by the decoded "url" item; any other link gets
// an HTML "not found" page. It keeps the query items of every request it saw.
class OEmbedServer {
 public:
  // The handler gets this object as a raw pointer, so the object has to stay where it is while the
  // server can take requests.
  OEmbedServer() { server_.handle("/oembed", handle, this); }

  std::string host() const { return server_.host(); }

  std::map<std::string, Reply> replies;
  std::vector<Items> requests;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<OEmbedServer*>(data);
    // The reference into the vector holds only until the next request is appended, so it is used
    // within this call alone.
    auto& items = self->requests.emplace_back(test::LoopbackServer::queryItems(message));
    auto link = std::ranges::find(items, std::string("url"), &std::pair<std::string, std::string>::first);
    auto reply = link == items.end() ? self->replies.end() : self->replies.find(link->second);
    // One branch is a temporary, so the whole expression yields a new Reply, copied from the map
    // on a hit. The const reference keeps it alive until the handler returns.
    const Reply& answer = reply != self->replies.end()
                              ? reply->second
                              : Reply{404, "text/html", "<!DOCTYPE html><html><body>404 Not Found</body></html>"};
    soup_server_message_set_status(message, answer.status, nullptr);
    // The body must be copied: `answer` is gone when the handler returns, and the server sends the
    // response after that.
    soup_server_message_set_response(message, answer.contentType.c_str(), SOUP_MEMORY_COPY, answer.body.data(),
                                     answer.body.size());
  }

  // Declared last, so it is destroyed first, while the replies and requests that the handler uses
  // still exist.
  test::LoopbackServer server_;
};

// A port on loopback that accepts connections and never answers.
class SilentListener {
 public:
  SilentListener() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    sockaddr_in address{.sin_family = AF_INET, .sin_port = 0, .sin_addr = {htonl(INADDR_LOOPBACK)}};
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Nothing ever calls accept: the kernel completes the handshake for connections waiting in the
    // queue, so a client gets connected and can send its request, then hears nothing.
    EXPECT_EQ(::listen(socket_, 8), 0);
    EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { ::close(socket_); }
  // A copy would close the same descriptor a second time.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int socket_;
  int port_ = 0;
};

// What one lookup handed to its `done`: how often, the last title, and on which thread.
struct Answer {
  int calls = 0;
  std::optional<std::string> title;
  std::thread::id thread;
};

// The callback keeps a reference, so the Answer must outlive the lookup and must not move in
// memory meanwhile.
TitleLookup::Done recordInto(Answer& answer) {
  return [&answer](std::optional<std::string> title) {
    ++answer.calls;
    answer.title = std::move(title);
    answer.thread = std::this_thread::get_id();
  };
}

bool allAnswered(const std::vector<Answer>& answers) {
  return std::ranges::all_of(answers, [](const Answer& a) { return a.calls > 0; });
}

TEST(SoupTitleFetcherTest, AnswersEveryLookupOnceOnTheMainThread) {
  const std::string watchLink = "https://www.youtube.com/watch?v=Ab3_-xYz789";
  const std::string listLink = "https://www.youtube.com/watch?v=Ab3_-xYz789&list=PLabcdefghij&index=2";
  // The address that the lookup by identifier is expected to build. Were it built differently, the
  // server would find no reply for it and answer 404, and the title would be none.
  const std::string identifierLink = "https://" + std::string(build::youTubeHost) + "/watch?v=Zz9_-Zz9_-Z";
  OEmbedServer server;
  // The replies fix what counts as a title: text is kept as sent, outer spaces included, a number
  // is no title, and JSON is read even under status 500. "unknown" is left out on purpose and gets
  // the HTML 404.
  server.replies = {
      {watchLink, {200, "application/json", R"({"title":"Clair de Lune","author_name":"x"})"}},
      {listLink, {200, "application/json", R"({"title":" 한글 & more "})"}},
      {"https://youtu.be/numbered", {200, "application/json", R"({"title":42})"}},
      {identifierLink, {200, "application/json", R"({"title":"By identifier"})"}},
      {"https://youtu.be/error-with-json", {500, "application/json", R"({"title":"Still read"})"}},
  };
  SoupTitleFetcher fetcher(server.host());

  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {watchLink, "Clair de Lune"},
      {listLink, " 한글 & more "},
      {"https://youtu.be/numbered", std::nullopt},
      {"https://youtu.be/unknown", std::nullopt},
      {"https://youtu.be/error-with-json", "Still read"},
  };
  // Sized once before any lookup starts, because the callbacks hold references to the elements.
  // The extra last slot is for the lookup by identifier.
  std::vector<Answer> answers(cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) fetcher.fetchYouTubeTitle(cases[i].first, recordInto(answers[i]));
  fetcher.fetchYouTubeVideoTitle("Zz9_-Zz9_-Z", recordInto(answers.back()));
  // The loop has not run yet, so a count above 0 could only come from a callback made inside the
  // fetch call itself.
  EXPECT_EQ(std::ranges::count_if(answers, [](const Answer& a) { return a.calls > 0; }), 0)
      << "an answer came inside the call";

  ASSERT_TRUE(test::runMainLoopUntil([&] { return allAnswered(answers); }, 5s));
  test::runMainLoopUntil([] { return false; }, 100ms);  // room for a second, wrong call
  for (size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i < cases.size() ? cases[i].first : identifierLink);
    EXPECT_EQ(answers[i].calls, 1);
    EXPECT_EQ(answers[i].thread, std::this_thread::get_id());
    EXPECT_EQ(answers[i].title, i < cases.size() ? cases[i].second : "By identifier");
  }
  // The link with "&" arrived whole, as the one "url" item before "format".
  EXPECT_EQ(server.requests.size(), answers.size());
  // Items compare by number and order, so a link cut at its "&" would show up as extra items and
  // not match. The request is searched for because the lookups overlap and may arrive in any
  // order.
  EXPECT_NE(std::ranges::find(server.requests, Items{{"url", listLink}, {"format", "json"}}), server.requests.end());
}

TEST(SoupTitleFetcherTest, ServerThatNeverAnswersTimesOutWithNone) {
  SilentListener silent;
  SoupTitleFetcher fetcher(silent.host(), 300ms);
  Answer answer;
  const auto start = std::chrono::steady_clock::now();
  fetcher.fetchYouTubeTitle("https://youtu.be/Ab3_-xYz789", recordInto(answer));
  ASSERT_TRUE(test::runMainLoopUntil([&] { return answer.calls > 0; }, 5s));
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the timeout ended the lookup, not an early connection error; the
  // upper one leaves room for a slow machine.
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3s);
  test::runMainLoopUntil([] { return false; }, 100ms);
  EXPECT_EQ(answer.calls, 1);
  EXPECT_EQ(answer.title, std::nullopt);
}

TEST(SoupTitleFetcherTest, NoServerAndNoValidAddressGiveNone) {
  std::string closedHost = SilentListener().host();  // the port is free again once it is closed
  // The second host opens a bracket as for an IPv6 address and never closes it, so no valid
  // address can be built from it.
  for (const std::string& host : {closedHost, std::string("[unclosed")}) {
    SCOPED_TRACE(host);
    SoupTitleFetcher fetcher(host);
    Answer answer;
    fetcher.fetchYouTubeTitle("https://youtu.be/Ab3_-xYz789", recordInto(answer));
    // Even a lookup that cannot start must report from the main loop, not from inside the call.
    EXPECT_EQ(answer.calls, 0);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return answer.calls > 0; }, 5s));
    EXPECT_EQ(answer.title, std::nullopt);
  }
}

// An oEmbed endpoint on loopback that misbehaves by the decoded "url" item: "huge" streams
// 10 MB of one JSON title, chunked, each chunk made only once the one before went out ("announced"
// with a Content-Length); "loop" redirects to itself for ever; "twice" redirects twice, then answers.
class HostileServer {
 public:
  static constexpr std::size_t hugeBytes = 10 << 20;

  HostileServer() { server_.handle("/oembed", handle, this); }

  std::string host() const { return server_.host(); }

  int redirects = 0;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
    auto* self = static_cast<HostileServer*>(data);
    const auto items = test::LoopbackServer::queryItems(message);
    const std::string link = items.empty() ? "" : items.front().second;
    // A first request carries two items, "url" and "format", and counts as hop 0. Each redirect of
    // "twice" appends another "hops" item, so the last one is current: 0 leads to hops=1, that to
    // hops=1&hops=2, and "2" is answered.
    const std::string hops = items.size() > 2 ? items.back().second : "0";
    if (link == "https://youtu.be/loop" || (link == "https://youtu.be/twice" && hops != "2")) {
      ++self->redirects;
      // The whole request address is reused, so "url" stays the first item on every hop.
      g_autofree char* again = g_uri_to_string(soup_server_message_get_uri(message));
      std::string next = again;
      if (link == "https://youtu.be/twice") next += "&hops=" + std::to_string(std::stoi(hops) + 1);
      soup_server_message_set_redirect(message, SOUP_STATUS_FOUND, next.c_str());
      return;
    }
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    soup_message_headers_set_content_type(headers, "application/json", nullptr);
    if (link == "https://youtu.be/twice") {
      static constexpr std::string_view answer = R"({"title":"After two hops"})";
      soup_server_message_set_response(message, "application/json", SOUP_MEMORY_STATIC, answer.data(), answer.size());
      return;
    }
    if (link == "https://youtu.be/announced")
      soup_message_headers_set_content_length(headers, hugeBytes);
    else
      soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    self->stream(message);
  }

  void stream(SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_response_body(message);
    // Without this the body would keep the chunks already sent, and the server's own 10 MB would
    // count in the peak that the test measures in this same process.
    soup_message_body_set_accumulate(body, FALSE);
    // Shared, because the signal handler holds a copy of `more` and both must advance the same
    // count.
    auto sent = std::make_shared<std::size_t>(0);
    auto more = [body, sent] {
      // 10,485,760 bytes in pieces of 65,536 make 160 chunks; the minimum keeps the total from
      // passing hugeBytes.
      std::string chunk(std::min<std::size_t>(64 << 10, hugeBytes - *sent), 'x');
      // The opening is exactly the 10 characters it replaces, so the chunk keeps its size and the
      // total still matches the announced length. The closing quote and brace replace the last two
      // bytes in the same way.
      if (*sent == 0) chunk.replace(0, 10, R"({"title":")");
      *sent += chunk.size();
      if (*sent == hugeBytes) chunk.replace(chunk.size() - 2, 2, R"("})");
      soup_message_body_append(body, SOUP_MEMORY_COPY, chunk.data(), chunk.size());
      if (*sent == hugeBytes) soup_message_body_complete(body);
    };
    // The first chunk has to be queued by hand, since "wrote-chunk" fires only after one has gone
    // out.
    more();
    streams_.push_back(connectSignal(message, "wrote-chunk", [more, sent](SoupServerMessage*) {
      if (*sent < hugeBytes) more();
    }));
  }

  test::LoopbackServer server_;
  std::vector<SignalConnection> streams_;
};

// The most memory the process has held since `resetPeak`, in kB.
long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The line reads like "VmHWM:   51200 kB": the first six characters are the label, and stol
  // skips the blanks and stops before the unit.
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  ADD_FAILURE() << "no VmHWM";
  return 0;
}

// Writing 5 makes Linux lower the recorded peak to what is resident now. The temporary stream
// flushes when the statement ends, so the reset is done on return.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST(SoupTitleFetcherTest, HugeAnswersAndEndlessRedirectsFailWithoutFillingMemory) {
  HostileServer server;
  SoupTitleFetcher fetcher(server.host());
  for (const std::string link : {"https://youtu.be/huge", "https://youtu.be/announced"}) {
    SCOPED_TRACE(link);
    resetPeak();
    const long before = peakKilobytes();
    Answer answer;
    fetcher.fetchYouTubeTitle(link, recordInto(answer));
    // The server answers on this thread's main loop: the lookup ends only while the loop runs.
    ASSERT_TRUE(test::runMainLoopUntil([&] { return answer.calls > 0; }, 20s));
    EXPECT_FALSE(answer.title.has_value()) << "a title of " << answer.title->size() << " bytes";
    // 4096 kB is well under the 10,240 kB of the body, so holding the whole answer would break the
    // limit, while ordinary buffers on both sides fit.
    EXPECT_LT(peakKilobytes() - before, 4096) << "the answer was held in memory";
  }

  Answer looped;
  fetcher.fetchYouTubeTitle("https://youtu.be/loop", recordInto(looped));
  ASSERT_TRUE(test::runMainLoopUntil([&] { return looped.calls > 0; }, 20s));
  EXPECT_EQ(looped.title, std::nullopt);
  // The first request is redirected too, so following maxRedirects of them makes one more redirect
  // served than followed.
  EXPECT_LE(server.redirects, TitleLookup::maxRedirects + 1);

  Answer hopped;
  fetcher.fetchYouTubeTitle("https://youtu.be/twice", recordInto(hopped));
  ASSERT_TRUE(test::runMainLoopUntil([&] { return hopped.calls > 0; }, 20s));
  // Two redirects stay within the limit, so the failure above comes from their number and not from
  // redirects as such.
  EXPECT_EQ(hopped.title, "After two hops");
}

}  // namespace
}  // namespace tavi
