/*
 * Runs a SoupRemoteServer on the loopback addresses and talks to it from the same process and
 * thread, so both sides move only while the main loop runs. Ordinary requests go through fetch,
 * which uses libsoup's client; whatever needs raw bytes, a half-sent body or an idle connection
 * goes through RawClient. Each wait is a condition given to runMainLoopUntil, bounded by a time
 * limit. The fixture starts a server for each test, and socketsOnPort asks the kernel which of its
 * sockets are still open.
 */
#include "remote/SoupRemoteServer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/GObjectPtr.h"
#include "remote/RemoteAPI.h"
#include "tests/support/FakeRemoteDesk.h"
#include "tests/support/MainLoop.h"
#include "tests/support/RemotePageFiles.h"
#include "tests/support/TempDir.h"

namespace tavi {
namespace {

using namespace std::chrono_literals;

constexpr const char* token = "aG9uZXN0LXRva2VuLWZvci10aGUtc2VydmVyLXRlc3Q";
// An upper bound, not a pause: a wait ends as soon as its condition holds, so only a failing test
// takes this long.
constexpr auto patience = 20s;

std::string bearer() { return std::string("Bearer ") + token; }

// One TCP connection to the server, driven by the main loop: it sends `request` once connected and
// keeps everything it receives until the server closes the connection. `from`: the local address
// it connects from, as another machine would.
class RawClient {
 public:
  // Only starts the connection. Nothing is connected or sent until a test runs the main loop.
  RawClient(const char* host, int port, std::string request, const char* from = nullptr)
      : request_(std::move(request)) {
    if (from) {
      auto local = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new_from_string(from, 0));
      g_socket_client_set_local_address(client_.get(), local.get());
    }
    // Raised before each asynchronous call and lowered first thing in its callback, so the count
    // is right on every early return. The destructor relies on it.
    ++pending_;
    g_socket_client_connect_to_host_async(client_.get(), host, static_cast<guint16>(port), cancellable_.get(),
                                          &RawClient::connected, this);
  }
  // The callbacks hold a bare pointer to this object, so it must not go while one is outstanding.
  // Cancelling makes the pending calls finish early, and the loop then runs until each has
  // reported back.
  ~RawClient() {
    g_cancellable_cancel(cancellable_.get());
    test::runMainLoopUntil([this] { return pending_ == 0; }, patience);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  const std::string& received() const { return received_; }
  // Stays true once the connection was made, even after it closed; test closed() for that.
  bool connected() const { return connection_.get() != nullptr; }
  // Also true when the connection could not be made at all, so a test that counts closed clients
  // includes those turned away at once.
  bool closed() const { return closed_; }
  // Searches the raw bytes, with the HTTP head and the chunk sizes among them.
  bool got(const std::string& text) const { return received_.find(text) != std::string::npos; }

  // Gone as a phone that leaves the page: the server reads the end of the stream.
  void hangUp() {
    // Shuts down both directions but keeps the object, so a test can go on asking what was
    // received.
    if (connection_) g_socket_shutdown(g_socket_connection_get_socket(connection_.get()), TRUE, TRUE, nullptr);
  }

 private:
  static void connected(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<RawClient*>(data);
    --self->pending_;
    self->connection_ = GObjectPtr<GSocketConnection>::adopt(
        g_socket_client_connect_to_host_finish(G_SOCKET_CLIENT(source), result, nullptr));
    if (!self->connection_) {
      self->closed_ = true;
      return;
    }
    // An empty request makes an idle client: it sends nothing but still reads, which is how it
    // notices that the server closed the connection.
    if (!self->request_.empty()) {
      ++self->pending_;
      // The call does not copy the request, so the text has to live in a member until written() is
      // called.
      g_output_stream_write_all_async(g_io_stream_get_output_stream(G_IO_STREAM(self->connection_.get())),
                                      self->request_.data(), self->request_.size(), G_PRIORITY_DEFAULT,
                                      self->cancellable_.get(), &RawClient::written, self);
    }
    // Reading does not wait for the request to be sent whole, as the server may answer and close
    // before that.
    self->readMore();
  }

  // The result of the write is ignored: a broken connection shows up in the read that runs beside
  // it.
  static void written(GObject*, GAsyncResult*, gpointer data) { --static_cast<RawClient*>(data)->pending_; }

  // Only one read may be under way at a time, because they all fill the same buffer. The next one
  // starts from the callback, after the bytes were copied out.
  void readMore() {
    ++pending_;
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection_.get())), buffer_, sizeof buffer_,
                              G_PRIORITY_DEFAULT, cancellable_.get(), &RawClient::read, this);
  }

  static void read(GObject* stream, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<RawClient*>(data);
    --self->pending_;
    const gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
    // Zero is the end of the stream and a negative value an error or a cancellation. Either way no
    // further read is started, so the count can fall to zero.
    if (got <= 0) {
      self->closed_ = true;
      return;
    }
    self->received_.append(self->buffer_, static_cast<std::size_t>(got));
    self->readMore();
  }

  std::string request_;
  GObjectPtr<GSocketClient> client_ = GObjectPtr<GSocketClient>::adopt(g_socket_client_new());
  GObjectPtr<GCancellable> cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GObjectPtr<GSocketConnection> connection_;
  int pending_ = 0;
  bool closed_ = false;
  std::string received_;
  char buffer_[4096];
};

// Asks the server to close the connection after the answer, so the end of the stream can be seen
// as closed().
std::string eventsRequest() {
  return "GET /api/events HTTP/1.1\r\nHost: phone\r\nAuthorization: " + bearer() + "\r\nConnection: close\r\n\r\n";
}

// Frames data for chunked transfer, with the length in hexadecimal: 1000 bytes start with "3e8".
// Empty data gives "0" and two line ends, which is the chunk that ends a body.
std::string chunk(const std::string& data) {
  std::ostringstream text;
  text << std::hex << data.size() << "\r\n" << data << "\r\n";
  return text.str();
}

struct Answer {
  guint status = 0;
  std::string contentType;
  std::string body;
  std::optional<std::string> authenticate;
  std::optional<std::string> cacheControl;
};

// Asks over libsoup's own client; 0 as the status when nothing answered in time.
Answer fetch(SoupSession* session, const char* method, const std::string& url,
             const std::optional<std::string>& authorization = std::nullopt, const std::string& body = {}) {
  auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new(method, url.c_str()));
  // A URL that libsoup cannot parse gives no message; the empty answer then has status 0.
  if (!message) return {};
  if (authorization)
    soup_message_headers_append(soup_message_get_request_headers(message.get()), "Authorization",
                                authorization->c_str());
  if (!body.empty()) {
    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(message.get(), "application/json", bytes);
  }
  // Lives on the stack while the callback writes into it, so fetch must not return before the
  // callback has run.
  struct Pending {
    GBytes* bytes = nullptr;
    bool done = false;
  } pending;
  auto cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  soup_session_send_and_read_async(
      session, message.get(), G_PRIORITY_DEFAULT, cancellable.get(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* waiting = static_cast<Pending*>(data);
        waiting->bytes = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
        waiting->done = true;
      },
      &pending);
  // After a time-out the request is cancelled and the loop runs again, to let the callback finish
  // with `pending` while it still exists.
  if (!test::runMainLoopUntil([&] { return pending.done; }, patience)) {
    g_cancellable_cancel(cancellable.get());
    test::runMainLoopUntil([&] { return pending.done; }, patience);
  }
  if (!pending.bytes) return {};
  Answer answer{.status = soup_message_get_status(message.get())};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(pending.bytes, &size));
  // GLib may return null as the data of an empty body, and a string must not be built from that.
  answer.body.assign(data ? data : "", size);
  g_bytes_unref(pending.bytes);
  SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
  const char* type = soup_message_headers_get_one(headers, "Content-Type");
  answer.contentType = type ? type : "";
  if (const char* value = soup_message_headers_get_one(headers, "WWW-Authenticate")) answer.authenticate = value;
  if (const char* value = soup_message_headers_get_one(headers, "Cache-Control")) answer.cacheControl = value;
  return answer;
}

// Socket inodes this process holds open whose local end is `port` (listening or accepted).
std::vector<std::string> socketsOnPort(int port) {
  std::set<std::string> ours;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With an error_code, an entry that has gone by now gives an empty path instead of an
    // exception.
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // Cuts the number out of the link: "socket:[12345]" has 14 characters, so 5 are taken from
    // position 8.
    if (target.starts_with("socket:[")) ours.insert(target.substr(8, target.size() - 9));
  }
  char portText[8];
  // The kernel's tables write ports as four upper-case hexadecimal digits, so 47230 is looked for
  // as ":B87E".
  std::snprintf(portText, sizeof portText, ":%04X", static_cast<unsigned>(port));
  std::vector<std::string> found;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    // Skips the line of column titles.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      // The inode keeps out sockets of other processes. The test's own clients are in this process
      // too, but they have the port at their remote end and do not count.
      if (local.ends_with(portText) && ours.contains(inode)) found.push_back(std::string(table) + " " + line);
    }
  }
  return found;
}

bool canBindIPv6Loopback() {
  auto socket = GObjectPtr<GSocket>::adopt(
      g_socket_new(G_SOCKET_FAMILY_IPV6, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr));
  if (!socket) return false;
  auto loopback = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV6));
  auto address = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(loopback.get(), 0));
  // Binding to port 0 is enough to learn whether the address exists; the socket closes again when
  // the function returns.
  return g_socket_bind(socket.get(), address.get(), TRUE, nullptr);
}

// Returns the folder so that the files can be written inside the initialiser of api_, just before
// they are loaded.
std::filesystem::path writtenPages(const test::TempDir& folder) {
  test::writeRemotePages(folder.path());
  return folder.path();
}

// The server is declared after the API and the desk and so is destroyed before them, as it is
// given api_ in SetUp and may use it while it runs.
class SoupRemoteServerTest : public testing::Test {
 protected:
  void SetUp() override {
    api_.setToken(token);
    // A failed listen becomes 0, which the next line turns into a failure before a test body runs.
    port_ = server_.listen(api_, 0).value_or(0);
    ASSERT_GT(port_, 0);
  }

  std::string url(const std::string& path, int port = 0) const {
    return "http://127.0.0.1:" + std::to_string(port ? port : port_) + path;
  }

  // Retries, a little apart, until the server answers "/" with 200 again.
  bool servesAgain() {
    auto next = std::chrono::steady_clock::now();
    // The condition calls fetch, which runs the main loop itself. The gap of 200 ms limits the
    // tries to about five a second, below the pace of ten at which the API refills its request
    // allowance.
    return test::runMainLoopUntil(
        [&] {
          if (std::chrono::steady_clock::now() < next) return false;
          next = std::chrono::steady_clock::now() + 200ms;
          return fetch(session_.get(), "GET", url("/")).status == 200;
        },
        patience);
  }

  test::TempDir folder_;
  test::FakeRemoteDesk desk_;
  RemoteAPI api_{desk_, RemotePages::load(writtenPages(folder_), "en")};
  SoupRemoteServer server_;
  int port_ = 0;
  GObjectPtr<SoupSession> session_ = GObjectPtr<SoupSession>::adopt(soup_session_new());
};

TEST_F(SoupRemoteServerTest, ServesThePageToAnyoneAndTheStateOnlyWithTheToken) {
  struct Case {
    const char* path;
    std::optional<std::string> authorization;
    guint status;
    const char* contentType;
  };
  const Case cases[] = {
      {"/", std::nullopt, 200, "text/html"},
      {"/remote.js", std::nullopt, 200, "text/javascript"},
      {"/api/state", std::nullopt, 401, "application/json"},
      {"/api/state", "Bearer wrong", 401, "application/json"},
      {"/api/state", bearer(), 200, "application/json"},
      {"/elsewhere", std::nullopt, 404, "application/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.authorization.value_or("no token"));
    const Answer answer = fetch(session_.get(), "GET", url(c.path), c.authorization);
    EXPECT_EQ(answer.status, c.status);
    // Only the start is compared, since the text types go on with a charset.
    EXPECT_TRUE(answer.contentType.starts_with(c.contentType)) << answer.contentType;
    EXPECT_EQ(answer.authenticate.has_value(), c.status == 401);
  }
  EXPECT_NE(fetch(session_.get(), "GET", url("/")).body.find("<html lang=\"en\">"), std::string::npos);
  const Answer state = fetch(session_.get(), "GET", url("/api/state"), bearer());
  EXPECT_EQ(nlohmann::json::parse(state.body, nullptr, false), desk_.shown);
  EXPECT_EQ(state.cacheControl, "no-store");
}

TEST_F(SoupRemoteServerTest, ACommandReachesTheDeskAndAnswersTheStateAfterIt) {
  desk_.shown["phase"] = "run";
  const Answer answer = fetch(session_.get(), "POST", url("/api/command"), bearer(), R"({"a":"finish"})");
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(nlohmann::json::parse(answer.body, nullptr, false), desk_.shown);
  EXPECT_EQ(desk_.commands, std::vector<Command>{command::Finish{}});
  EXPECT_EQ(fetch(session_.get(), "POST", url("/api/command"), std::nullopt, R"({"a":"finish"})").status, 401u);
  // Still one command: the request without a token did not get through to the desk.
  EXPECT_EQ(desk_.commands.size(), 1u);
}

TEST_F(SoupRemoteServerTest, AnEventStreamStartsWithTheStateCarriesEachBroadcastAndEndsWhenClosed) {
  RawClient phone("127.0.0.1", port_, eventsRequest());
  const std::string first = api_.event();
  ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.got(first); }, patience)) << phone.received();
  EXPECT_TRUE(phone.received().starts_with("HTTP/1.1 200")) << phone.received();
  EXPECT_TRUE(phone.got("Content-Type: text/event-stream")) << phone.received();
  EXPECT_TRUE(phone.got("Transfer-Encoding: chunked")) << phone.received();

  // broadcast() is given the finished event, with its "data: " prefix and closing blank line.
  const std::string next = "data: {\"phase\":\"run\"}\n\n";
  server_.broadcast(next);
  ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.got(next); }, patience)) << phone.received();
  EXPECT_LT(phone.received().find(first), phone.received().find(next));
  EXPECT_FALSE(phone.closed());

  server_.closeStreams();
  ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.closed(); }, patience));
  // The chunk of length zero shows that the stream was ended properly and not just cut off.
  EXPECT_TRUE(phone.received().ends_with("\r\n0\r\n\r\n")) << phone.received();
}

TEST_F(SoupRemoteServerTest, AQuietStreamGetsAKeepAliveComment) {
  RawClient phone("127.0.0.1", port_, eventsRequest());
  // Nothing is broadcast here, so the wait has to cover a whole keep-alive period before the usual
  // patience begins.
  const auto period = std::chrono::seconds(static_cast<int>(SoupEventStreams::keepAliveSeconds));
  EXPECT_TRUE(test::runMainLoopUntil([&] { return phone.got(SoupEventStreams::keepAlive); }, period + patience))
      << phone.received();
  EXPECT_TRUE(phone.got(api_.event()));
}

TEST_F(SoupRemoteServerTest, StreamsPastTheLimitAreRefusedUntilAPhoneHangsUp) {
  const std::string first = api_.event();
  std::vector<std::unique_ptr<RawClient>> phones;
  for (int i = 0; i < RemoteServer::maxStreams; ++i)
    phones.push_back(std::make_unique<RawClient>("127.0.0.1", port_, eventsRequest()));
  // Every stream has to have started before the extra one connects, or that one could take a place
  // still free.
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] { return std::ranges::all_of(phones, [&](const auto& phone) { return phone->got(first); }); }, patience));

  RawClient refused("127.0.0.1", port_, eventsRequest());
  ASSERT_TRUE(test::runMainLoopUntil([&] { return refused.closed(); }, patience));
  EXPECT_TRUE(refused.received().starts_with("HTTP/1.1 503")) << refused.received();
  EXPECT_FALSE(refused.got(first));

  phones.front()->hangUp();
  std::unique_ptr<RawClient> next;
  // The server learns of the hang-up only when the loop runs, so the first new phone may still be
  // refused. Another is tried once the last was closed, at least 200 ms after it began.
  auto retry = std::chrono::steady_clock::now();
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] {
        if (next && next->got(first)) return true;
        if ((!next || next->closed()) && std::chrono::steady_clock::now() >= retry) {
          retry = std::chrono::steady_clock::now() + 200ms;
          next = std::make_unique<RawClient>("127.0.0.1", port_, eventsRequest());
        }
        return false;
      },
      patience));
}

TEST_F(SoupRemoteServerTest, ABodyPastTheLimitIsRefusedWithoutBeingRead) {
  const std::string head = "POST /api/command HTTP/1.1\r\nHost: phone\r\nAuthorization: " + bearer() + "\r\n";
  const std::string finish = R"({"a":"finish"})";
  std::string fiveThousand;
  // Five chunks of 1000 bytes pass the limit of 4096 with the fifth. The closing chunk is left
  // out, so a server that waited for the end of the body would never answer.
  for (int i = 0; i < 5; ++i) fiveThousand += chunk(std::string(1000, 'x'));
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  // Neither refused body is sent whole: the answer cannot wait for its end.
  const Case cases[] = {
      {"announced as 1 MB", head + "Content-Length: 1048576\r\n\r\n", "HTTP/1.1 413"},
      {"chunked past 4 KB", head + "Transfer-Encoding: chunked\r\n\r\n" + fiveThousand, "HTTP/1.1 413"},
      {"chunked within the limit",
       head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunk(finish) + chunk(""),
       "HTTP/1.1 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client("127.0.0.1", port_, c.request);
    ASSERT_TRUE(test::runMainLoopUntil([&] { return client.closed(); }, patience)) << client.received();
    EXPECT_TRUE(client.received().starts_with(c.status)) << client.received();
  }
  // Exactly one command, from the body within the limit; the two refused requests left nothing
  // behind.
  EXPECT_EQ(desk_.commands, std::vector<Command>{command::Finish{}});
  EXPECT_TRUE(servesAgain());
}

TEST_F(SoupRemoteServerTest, ConnectionsPastTheLimitAreClosedAndTheServerKeepsServing) {
  // With 36 more than the limit, at least 36 have to be closed. The test accepts more, since they
  // all come from one address and the limit per client applies too.
  constexpr int many = RemoteServer::maxConnections + 36;
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < many; ++i) idle.push_back(std::make_unique<RawClient>("127.0.0.1", port_, ""));
  const auto closed = [&] { return std::ranges::count_if(idle, [](const auto& client) { return client->closed(); }); };
  EXPECT_TRUE(test::runMainLoopUntil([&] { return closed() >= many - RemoteServer::maxConnections; }, patience))
      << closed() << " closed";
  idle.clear();
  EXPECT_TRUE(servesAgain());
}

TEST_F(SoupRemoteServerTest, OneClientCannotTakeEveryConnectionFromTheOthers) {
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < RemoteServer::maxConnections; ++i)
    idle.push_back(std::make_unique<RawClient>("127.0.0.1", port_, ""));
  const auto closed = [&] { return std::ranges::count_if(idle, [](const auto& client) { return client->closed(); }); };
  // Queued before the phone's, each is taken by the server before it.
  ASSERT_TRUE(test::runMainLoopUntil(
      [&] {
        return std::ranges::all_of(idle, [](const auto& client) { return client->connected() || client->closed(); });
      },
      patience));
  RawClient phone("127.0.0.1", port_, "GET / HTTP/1.1\r\nHost: phone\r\n\r\n", "127.0.0.2");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.closed(); }, patience));
  EXPECT_TRUE(phone.received().starts_with("HTTP/1.1 200")) << phone.received();
  EXPECT_TRUE(test::runMainLoopUntil(
      [&] { return closed() >= RemoteServer::maxConnections - RemoteServer::maxConnectionsPerClient; }, patience))
      << closed() << " closed";
}

// A phone's browser keeps its connections for more requests, then drops them: each must be let go,
// or the phone soon finds no place left.
TEST_F(SoupRemoteServerTest, AConnectionIsLetGoAfterItsAnswer) {
  // Two rounds more than one client may have connections: if the server held on to them, the last
  // rounds would find no place and time out.
  for (int i = 0; i < RemoteServer::maxConnectionsPerClient + 2; ++i) {
    SCOPED_TRACE(i);
    RawClient phone("127.0.0.1", port_, "GET / HTTP/1.1\r\nHost: phone\r\n\r\n");
    ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.got("</script>"); }, patience)) << phone.received();
    phone.hangUp();
  }
  EXPECT_TRUE(test::runMainLoopUntil([&] { return socketsOnPort(port_).size() <= 2; }, patience))
      << socketsOnPort(port_).size() << " sockets: only the two listeners should be left";
}

TEST_F(SoupRemoteServerTest, ATakenPortMovesOnToTheNextFreeOne) {
  auto taken = GObjectPtr<GSocket>::adopt(
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr));
  auto any = GObjectPtr<GInetAddress>::adopt(g_inet_address_new_any(G_SOCKET_FAMILY_IPV4));
  auto address = GObjectPtr<GSocketAddress>::adopt(g_inet_socket_address_new(any.get(), 0));
  // The system picks a free port, and listening on it keeps it taken for the whole test. It is
  // read back below and then asked for on purpose.
  ASSERT_TRUE(g_socket_bind(taken.get(), address.get(), FALSE, nullptr));
  ASSERT_TRUE(g_socket_listen(taken.get(), nullptr));
  auto bound = GObjectPtr<GSocketAddress>::adopt(g_socket_get_local_address(taken.get(), nullptr));
  const int takenPort = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound.get()));

  SoupRemoteServer second;
  const auto port = second.listen(api_, takenPort);
  ASSERT_TRUE(port.has_value());
  EXPECT_GT(*port, takenPort);
  EXPECT_LT(*port, takenPort + RemoteServer::portTries);
  EXPECT_EQ(fetch(session_.get(), "GET", url("/", *port)).status, 200u);
}

TEST_F(SoupRemoteServerTest, AnswersOnIPv6Loopback) {
  if (!canBindIPv6Loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback";
  const Answer answer = fetch(session_.get(), "GET", "http://[::1]:" + std::to_string(port_) + "/");
  EXPECT_EQ(answer.status, 200u);
}

TEST_F(SoupRemoteServerTest, StopClosesEverySocketOfOurs) {
  RawClient phone("127.0.0.1", port_, eventsRequest());
  RawClient idle("127.0.0.1", port_, "");
  ASSERT_TRUE(test::runMainLoopUntil([&] { return phone.got(api_.event()); }, patience));
  EXPECT_GE(socketsOnPort(port_).size(), 2u);  // a listener and the stream at least

  server_.stop();
  EXPECT_FALSE(server_.listening());
  // Taken right after stop(), with no main loop in between, so the sockets have to be closed by
  // the time it returns.
  const auto left = socketsOnPort(port_);
  // The message after << is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_TRUE(test::runMainLoopUntil([&] { return phone.closed() && idle.closed(); }, patience));
}

}  // namespace
}  // namespace tavi
