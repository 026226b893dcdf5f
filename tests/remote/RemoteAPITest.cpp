/*
 * Feeds hand-built requests straight into RemoteAPI::handle, with the time passed as a number, so
 * neither a socket nor a real clock takes part. A table of cases covers authorization, routing,
 * command parsing and body size; each row is checked against the answer and against what the fake
 * desk recorded. The tests after it use the fixture's one api over several calls, since the token
 * and the rate limits they look at last from one request to the next. One token, made at start-up,
 * serves the table and the fixture alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/RemoteAPI.h"
#include "remote/RemoteToken.h"
#include "tests/support/FakeRemoteDesk.h"
#include "tests/support/RemotePageFiles.h"
#include "tests/support/TempDir.h"

using namespace tavi;

namespace {

// Must stay above rightAuth: objects of one file are initialised in the order they are defined,
// and rightAuth is built from this value.
const std::string token = RemoteToken::make();
const std::string rightAuth = "Bearer " + token;

// The name has to match exactly, letter case included, and the first match wins. An absent header
// gives nullopt, which a test can tell from a header with an empty value.
std::optional<std::string> header(const RemoteResponse& response, const std::string& name) {
  const auto found = std::ranges::find(response.headers, name, [](const auto& h) { return h.first; });
  return found == response.headers.end() ? std::nullopt : std::optional(found->second);
}

// Calls that leave the client out share one address and so draw on the same rate limits; a test
// that needs a second phone passes another.
RemoteRequest post(std::string body, std::string client = "192.168.1.20") {
  return {"POST", "/api/command", rightAuth, std::move(body), std::move(client)};
}

// The order of the members matters. The initialiser of api writes the pages into folder_ and hands
// over desk, so both have to exist before it and outlive it.
class RemoteAPITest : public testing::Test {
 protected:
  RemoteAPITest() { api.setToken(token); }

  // The phone page's files, written before the API reads them.
  static RemotePages pages(const test::TempDir& folder) {
    test::writeRemotePages(folder.path());
    return RemotePages::load(folder.path(), "ko");
  }

  test::TempDir folder_;
  test::FakeRemoteDesk desk;
  RemoteAPI api{desk, pages(folder_)};
};

// A row that lists no commands and no music expects that nothing reached the desk, so every
// refused request is also checked for having no effect.
struct Case {
  const char* what;
  RemoteRequest request;
  int status;
  std::vector<Command> commands = {};
  std::vector<bool> music = {};
};

// Puts the spaces before the last character, the closing brace, so the text remains valid JSON and
// is exactly `size` bytes long. For the 28 bytes of start10 and a size of 4096 that is 4068
// spaces. The size must not be below the body's own, or the unsigned subtraction wraps round.
std::string padded(std::string body, std::size_t size) {
  body.insert(body.size() - 1, size - body.size(), ' ');
  return body;
}

// Minutes of a start are cut to whole ones and held within 1 to 180: 10.9 gives 10, 0.5 and -5
// give 1, 5000 gives 180. An adjustment out of range is refused instead, as 181 and 0 show. A long
// label is cut to 20 characters, not bytes: 14 Korean syllables leave room for "abcdef". The token
// in the query gives 404 rather than 401, because the query counts as part of the path and no such
// path exists.
std::vector<Case> cases() {
  const auto get = [](std::string path, std::optional<std::string> auth = rightAuth) {
    return RemoteRequest{"GET", std::move(path), std::move(auth), "", "192.168.1.20"};
  };
  // Only the last character differs, so the length is right and the refusal has to come from the
  // content.
  std::string wrongToken = token;
  wrongToken.back() = wrongToken.back() == 'A' ? 'B' : 'A';
  const std::string start10 = R"({"a":"start","v":{"min":10}})";
  return {
      {"the right token", get("/api/state"), 200},
      {"no token", get("/api/state", std::nullopt), 401},
      {"another token", get("/api/state", "Bearer " + wrongToken), 401},
      {"the token cut short", get("/api/state", rightAuth.substr(0, rightAuth.size() - 1)), 401},
      {"the token and more", get("/api/state", rightAuth + "x"), 401},
      {"the scheme alone", get("/api/state", "Bearer "), 401},
      {"another scheme", get("/api/state", "Basic " + token), 401},
      {"the token without a scheme", get("/api/state", token), 401},
      {"the token in the query", get("/api/state?token=" + token, std::nullopt), 404},
      {"a command with another token", {"POST", "/api/command", "Bearer " + wrongToken, start10, "c"}, 401},
      {"a command without a token", {"POST", "/api/command", std::nullopt, start10, "c"}, 401},
      {"the event stream", get("/api/events"), 200},
      {"the event stream without a token", get("/api/events", std::nullopt), 401},
      {"the page without a token", get("/", std::nullopt), 200},
      {"the script", get("/remote.js", std::nullopt), 200},
      {"the style", get("/remote.css", std::nullopt), 200},

      {"start", post(start10), 200, {command::Start{10, std::nullopt}}},
      {"start with a label", post(R"({"a":"start","v":{"min":10.9,"label":"토론"}})"), 200,
       {command::Start{10, "토론"}}},
      {"start below one minute", post(R"({"a":"start","v":{"min":0.5}})"), 200, {command::Start{1, std::nullopt}}},
      {"start below zero", post(R"({"a":"start","v":{"min":-5}})"), 200, {command::Start{1, std::nullopt}}},
      {"start beyond 180", post(R"({"a":"start","v":{"min":5000}})"), 200, {command::Start{180, std::nullopt}}},
      {"start with a long label", post(R"({"a":"start","v":{"min":3,"label":"가나다라마바사아자차카타파하abcdefghij"}})"),
       200, {command::Start{3, "가나다라마바사아자차카타파하abcdef"}}},
      {"start with minutes as text", post(R"({"a":"start","v":{"min":"10"}})"), 400},
      {"start without minutes", post(R"({"a":"start","v":{"label":"x"}})"), 400},
      {"start with infinite minutes", post(R"({"a":"start","v":{"min":1e400}})"), 400},
      {"start without a value", post(R"({"a":"start"})"), 400},
      {"start with a number", post(R"({"a":"start","v":10})"), 400},
      {"start with a number label", post(R"({"a":"start","v":{"min":10,"label":5}})"), 400},
      {"start with a null label", post(R"({"a":"start","v":{"min":10,"label":null}})"), 400},
      {"start with an empty label", post(R"({"a":"start","v":{"min":10,"label":""}})"), 400},
      {"adjust", post(R"({"a":"adjust","v":2})"), 200, {command::Adjust{2}}},
      {"adjust down", post(R"({"a":"adjust","v":-3})"), 200, {command::Adjust{-3}}},
      {"adjust by 180", post(R"({"a":"adjust","v":-180})"), 200, {command::Adjust{-180}}},
      {"adjust by a whole 2.0", post(R"({"a":"adjust","v":2.0})"), 200, {command::Adjust{2}}},
      {"adjust beyond 180", post(R"({"a":"adjust","v":181})"), 400},
      {"adjust by zero", post(R"({"a":"adjust","v":0})"), 400},
      {"adjust by a fraction", post(R"({"a":"adjust","v":1.5})"), 400},
      {"adjust by text", post(R"({"a":"adjust","v":"2"})"), 400},
      {"adjust by a boolean", post(R"({"a":"adjust","v":true})"), 400},
      {"adjust without a value", post(R"({"a":"adjust"})"), 400},
      {"finish", post(R"({"a":"finish"})"), 200, {command::Finish{}}},
      {"finish with a value", post(R"({"a":"finish","v":[1]})"), 200, {command::Finish{}}},
      {"the test", post(R"({"a":"test"})"), 200, {command::StartTest{60}}},
      {"music on", post(R"({"a":"musicOn","v":true})"), 200, {}, {true}},
      {"music off", post(R"({"a":"musicOn","v":false})"), 200, {}, {false}},
      {"music by a number", post(R"({"a":"musicOn","v":1})"), 400},
      {"music by text", post(R"({"a":"musicOn","v":"true"})"), 400},
      {"music without a value", post(R"({"a":"musicOn"})"), 400},

      {"an unknown action", post(R"({"a":"quit"})"), 400},
      {"an action that is not text", post(R"({"a":5})"), 400},
      {"no action", post(R"({"v":2})"), 400},
      {"broken JSON", post(R"({"a":"finish")"), 400},
      {"an empty body", post(""), 400},
      {"an array", post(R"([{"a":"finish"}])"), 400},
      {"a text", post(R"("finish")"), 400},
      {"bytes that are not UTF-8", post("{\"a\":\"start\",\"v\":{\"min\":5,\"label\":\"\xff\"}}"), 400},
      {"deep JSON", post(R"({"a":"finish","v":[[[[[[[[1]]]]]]]]})"), 400},
      {"deep JSON to the limit of the body", post(R"({"a":"finish","v":)" + std::string(2000, '[') + std::string(2000, ']') + "}"), 400},
      {"a body of 4096 bytes", post(padded(start10, RemoteAPI::maxBody)), 200, {command::Start{10, std::nullopt}}},
      {"a body over 4096 bytes", post(padded(start10, RemoteAPI::maxBody + 1)), 413},

      {"an unknown path", get("/api/nothing"), 404},
      {"an unknown page", get("/index.html", std::nullopt), 404},
      {"the folder above", get("/../x", std::nullopt), 404},
      {"api without a slash", get("/api"), 404},
      {"the state by POST", {"POST", "/api/state", rightAuth, "", "c"}, 405},
      {"a command by GET", get("/api/command"), 405},
      {"the page by POST", {"POST", "/", std::nullopt, "", "c"}, 405},
      {"the page by DELETE", {"DELETE", "/", std::nullopt, "", "c"}, 405},
  };
}

}  // namespace

TEST_F(RemoteAPITest, AnswersEachRequestAndRunsOnlyWhatItAllows) {
  // Each row gets its own desk and API. Nearly all rows come from one client at time 0, so a
  // shared API would soon answer 429, and a shared desk would mix the commands of different rows.
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    test::FakeRemoteDesk desk;
    RemoteAPI fresh{desk, RemotePages::load(folder_.path(), "ko")};
    fresh.setToken(token);
    const RemoteResponse response = fresh.handle(c.request, 0);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(desk.commands, c.commands);
    EXPECT_EQ(desk.music, c.music);
    EXPECT_EQ(header(response, "Cache-Control"), "no-store");
    // The stream flag may be set only on an accepted request for the events; a 401 on the same
    // path is an ordinary answer.
    EXPECT_EQ(response.stream, c.request.path == "/api/events" && c.status == 200);
    if (c.status != 200) {
      EXPECT_EQ(response.contentType, "application/json");
      // With exceptions turned off, a body that is not JSON gives a discarded value. That is no
      // object, so the check below stops before it looks for the key.
      const auto body = nlohmann::json::parse(response.body, nullptr, false);
      EXPECT_TRUE(body.is_object() && body.size() == 1 && body["error"].is_string()) << response.body;
    } else if (c.request.path.starts_with("/api/") && !response.stream) {
      EXPECT_EQ(response.contentType, "application/json");
      // This also covers accepted commands, which answer with the desk's state just as /api/state
      // does.
      EXPECT_EQ(nlohmann::json::parse(response.body), desk.shown);
    }
    // Both headers are checked in both directions: present with their own status and absent with
    // any other.
    EXPECT_EQ(header(response, "WWW-Authenticate"), c.status == 401 ? std::optional("Bearer") : std::nullopt);
    EXPECT_EQ(header(response, "Allow").has_value(), c.status == 405);
  }
}

// The two API requests carry the right token, so a 401 cannot hide the 405 that is wanted here.
TEST_F(RemoteAPITest, WrongMethodsNameTheOneAllowed) {
  EXPECT_EQ(header(api.handle({"GET", "/api/command", rightAuth, "", "c"}, 0), "Allow"), "POST");
  EXPECT_EQ(header(api.handle({"PUT", "/api/events", rightAuth, "", "c"}, 0), "Allow"), "GET");
  EXPECT_EQ(header(api.handle({"POST", "/remote.css", std::nullopt, "", "c"}, 0), "Allow"), "GET");
}

TEST_F(RemoteAPITest, PagesCarryTheirTypeAndAPolicyThatKeepsThemToTheirOrigin) {
  const RemoteResponse page = api.handle({"GET", "/", std::nullopt, "", "c"}, 0);
  EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("lang=\"ko\""), std::string::npos);
  // Compared as a whole, so loosening or reordering a single directive in the policy fails here
  // and has to be repeated in this text.
  EXPECT_EQ(header(page, "Content-Security-Policy"),
            "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
            "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  EXPECT_EQ(header(page, "Referrer-Policy"), "no-referrer");
  EXPECT_EQ(header(page, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(api.handle({"GET", "/remote.js", std::nullopt, "", "c"}, 0).body, test::remoteScript);
}

TEST_F(RemoteAPITest, TheEventStreamStartsWithTheStateNowOnOneLine) {
  // The label holds a real line break. In an event stream a raw one would end the data field
  // early; dump() writes it as a backslash and an n, so the only two line breaks left are those
  // that close the event.
  desk.shown = {{"phase", "run"}, {"remain", 9}, {"label", "두 줄\n토론"}};
  const RemoteResponse stream = api.handle({"GET", "/api/events", rightAuth, "", "c"}, 0);
  EXPECT_EQ(stream.contentType, "text/event-stream");
  EXPECT_EQ(stream.body, "data: " + desk.shown.dump() + "\n\n");
  EXPECT_EQ(api.event(), stream.body);
  EXPECT_EQ(std::ranges::count(stream.body, '\n'), 2);
}

// The bytes 0xFF and 0xFE never occur in UTF-8, and nlohmann's dump() throws on such text unless
// told to replace or skip it. The test asks only that the answer parses, not what becomes of the
// bytes.
TEST_F(RemoteAPITest, AStateWithBytesThatAreNotUTF8StillAnswers) {
  desk.shown = {{"phase", "run"}, {"label", "\xff\xfe"}};
  const RemoteResponse state = api.handle({"GET", "/api/state", rightAuth, "", "c"}, 0);
  EXPECT_EQ(state.status, 200);
  EXPECT_FALSE(nlohmann::json::parse(state.body, nullptr, false).is_discarded());
  EXPECT_NE(api.event().find("data: {"), std::string::npos);
}

// An empty token means that none is set. A plain comparison would let "Bearer " through, since
// nothing follows the scheme and nothing equals the empty token. The page itself needs no token
// and is still served.
TEST_F(RemoteAPITest, WithoutATokenEveryRequestOfTheAPIIsRefused) {
  api.setToken("");
  for (const auto& auth : {std::optional<std::string>(), std::optional<std::string>("Bearer "),
                           std::optional<std::string>(rightAuth)})
    EXPECT_EQ(api.handle({"GET", "/api/state", auth, "", "c"}, 0).status, 401);
  EXPECT_EQ(api.handle({"GET", "/", std::nullopt, "", "c"}, 0).status, 200);
}

// The five commands at second 100 use up the allowance and the sixth is refused without reaching
// the desk.
TEST_F(RemoteAPITest, ABurstOfCommandsIsCutAtFiveAndRecoversAtThreeASecond) {
  const std::string plus = R"({"a":"adjust","v":1})";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(api.handle(post(plus), 100).status, 200) << i;
  const RemoteResponse refused = api.handle(post(plus), 100);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(header(refused, "Retry-After"), "1");
  EXPECT_EQ(desk.commands.size(), 5u);
  // Another phone is not held back by this one, and this one may still read the state.
  EXPECT_EQ(api.handle(post(plus, "192.168.1.21"), 100).status, 200);
  EXPECT_EQ(api.handle({"GET", "/api/state", rightAuth, "", "192.168.1.20"}, 100).status, 200);

  // At three a second, 0.34 seconds bring back 1.02 commands: enough for one, not for a second at
  // the same instant. The desk then holds seven: five, one from the other phone and this one.
  EXPECT_EQ(api.handle(post(plus), 100.34).status, 200);
  EXPECT_EQ(api.handle(post(plus), 100.34).status, 429);
  EXPECT_EQ(desk.commands.size(), 7u);
}

// Pages and API calls draw on one allowance per client, which is why the loop alternates between
// them.
TEST_F(RemoteAPITest, ABurstOfRequestsIsCutAtThirtyAndRecoversAtTenASecond) {
  const RemoteRequest state{"GET", "/api/state", rightAuth, "", "fd00::20"};
  const RemoteRequest page{"GET", "/", std::nullopt, "", "fd00::20"};
  for (int i = 0; i < 30; ++i) EXPECT_EQ(api.handle(i % 2 ? state : page, 50).status, 200) << i;
  EXPECT_EQ(api.handle(page, 50).status, 429);
  // This client has sent no command yet, so the refusal comes from the limit on requests, and the
  // command must not run.
  const RemoteResponse refused = api.handle(post(R"({"a":"finish"})", "fd00::20"), 50);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(header(refused, "Retry-After"), "1");
  EXPECT_TRUE(desk.commands.empty());
  // Wrong tokens count as well: guessing is held to the same pace.
  EXPECT_EQ(api.handle({"GET", "/api/state", "Bearer x", "", "fd00::20"}, 50).status, 429);

  // At ten a second, 0.11 seconds bring back 1.1 requests, so one passes and the next does not.
  // The three refusals at second 50 have therefore cost nothing.
  EXPECT_EQ(api.handle(state, 50.11).status, 200);
  EXPECT_EQ(api.handle(state, 50.11).status, 429);
  EXPECT_EQ(api.handle(state, 60).status, 200);
}
