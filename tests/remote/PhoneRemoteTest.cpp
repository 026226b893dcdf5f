/*
 * Tests the switch, pairing link, token and event stream of PhoneRemote against a fake desk,
 * server and address list, with a real settings file in a temporary directory. The fixture counts
 * onChange calls, and the tests use that count to check that each step reports just once. Tokens
 * are read back out of the pairing link, as a phone would get them, and tried on the API object
 * the server holds, without a network.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/JsonSettingsStore.h"
#include "remote/PhoneRemote.h"
#include "tests/support/DiagCapture.h"
#include "tests/support/FakeNetworkAddresses.h"
#include "tests/support/FakeRemoteDesk.h"
#include "tests/support/FakeRemoteServer.h"
#include "tests/support/RemotePageFiles.h"
#include "tests/support/TempDir.h"

using namespace tavi;

namespace {

class PhoneRemoteTest : public testing::Test {
 protected:
  PhoneRemoteTest() {
    remote.onChange = [this] { ++changes; };
  }

  // The token in the link the phone opens.
  std::string token() const {
    // Gives an empty string while there is no link, so callers turn the remote on first.
    const auto link = remote.pairingLink();
    return link ? link->substr(link->find('#') + 1) : "";
  }
  // What the server's API answers a phone that carries `token`.
  int stateStatus(const std::string& token) const {
    // Calls the API directly and keeps only the status: 200 for the current token, 401 for a
    // replaced one.
    return server.api->handle({"GET", "/api/state", "Bearer " + token, "", "192.168.1.20"}, 0).status;
  }

  test::TempDir dir;
  JsonSettingsStore settings{dir / "settings.json"};
  test::FakeRemoteDesk desk;
  test::FakeRemoteServer server;
  test::FakeNetworkAddresses addresses{{"192.168.1.5"}};
  // Declared after the desk, server, addresses and settings it works with, so it is built after
  // them and destroyed before them.
  PhoneRemote remote{desk, server, addresses, settings, RemotePages::load(dir.path(), "ko")};
  int changes = 0;
};

}  // namespace

TEST_F(PhoneRemoteTest, IsOffUntilTurnedOn) {
  EXPECT_FALSE(remote.on());
  EXPECT_EQ(remote.port(), std::nullopt);
  EXPECT_EQ(remote.pairingLink(), std::nullopt);
  EXPECT_TRUE(server.asked.empty());
}

TEST_F(PhoneRemoteTest, OnListensFromThePreferredPortAndIsKeptInTheSettings) {
  // The fake then settles two ports further on. The remote asks just once, with the preferred
  // port, and has to report the port really obtained.
  server.taken = 2;
  ASSERT_TRUE(remote.setOn(true));
  EXPECT_TRUE(remote.on());
  EXPECT_EQ(server.asked, std::vector{PhoneRemote::preferredPort});
  EXPECT_EQ(remote.port(), PhoneRemote::preferredPort + 2);
  EXPECT_EQ(settings.boolean(PhoneRemote::onKey), true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(stateStatus(token()), 200);

  ASSERT_TRUE(remote.setOn(false));
  EXPECT_FALSE(remote.on());
  EXPECT_EQ(server.stops, 1);
  EXPECT_EQ(settings.boolean(PhoneRemote::onKey), false);
  EXPECT_EQ(remote.pairingLink(), std::nullopt);
  EXPECT_EQ(changes, 2);
}

TEST_F(PhoneRemoteTest, KeepsItsTokenWhileTheProgramRuns) {
  ASSERT_TRUE(remote.setOn(true));
  const std::string first = token();
  remote.setOn(false);
  // The link is gone while the remote is off, so the token can be compared only after turning it
  // on again.
  remote.setOn(true);
  EXPECT_EQ(token(), first);
}

TEST_F(PhoneRemoteTest, AServerThatCannotListenLeavesItOff) {
  server.refuse = true;
  EXPECT_FALSE(remote.setOn(true));
  EXPECT_FALSE(remote.on());
  EXPECT_EQ(remote.pairingLink(), std::nullopt);
  EXPECT_NE(settings.boolean(PhoneRemote::onKey), true);
  // The faces are told, so the window can say why.
  EXPECT_TRUE(remote.failed());
  EXPECT_EQ(changes, 1);

  // A launch that could not listen keeps the switch on for the next one, until it is turned off.
  settings.set(PhoneRemote::onKey, true);
  remote.restore();
  EXPECT_FALSE(remote.on());
  EXPECT_TRUE(remote.failed());
  EXPECT_EQ(settings.boolean(PhoneRemote::onKey), true);
  EXPECT_TRUE(remote.setOn(false));
  EXPECT_FALSE(remote.failed());
  // One each for the refused setOn(true), the refused restore() and the setOn(false) that clears
  // the failure.
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(settings.boolean(PhoneRemote::onKey), false);
  // The server never got to listen, so turning off has nothing to stop.
  EXPECT_EQ(server.stops, 0);
  EXPECT_TRUE(remote.setOn(false));
  EXPECT_EQ(changes, 3) << "nothing new to tell";

  // Listening at last clears it.
  server.refuse = false;
  // Going on and off once leaves no failure behind, so the one seen below comes from the new
  // refusal. The last setOn(true) must then clear it without a setOn(false) in between.
  remote.setOn(true);
  server.refuse = true;
  remote.setOn(false);
  EXPECT_FALSE(remote.setOn(true));
  EXPECT_TRUE(remote.failed());
  server.refuse = false;
  EXPECT_TRUE(remote.setOn(true));
  EXPECT_FALSE(remote.failed());
}

TEST_F(PhoneRemoteTest, RestoreTurnsItOnOnlyAsTheSettingsLeftIt) {
  remote.restore();
  EXPECT_FALSE(remote.on());
  EXPECT_TRUE(server.asked.empty());

  settings.set(PhoneRemote::onKey, true);
  // A second store on the same file stands for the next launch: it sees the switch only if set()
  // has already written it to disk.
  JsonSettingsStore reread{dir / "settings.json"};
  PhoneRemote next{desk, server, addresses, reread, RemotePages::load(dir.path(), "ko")};
  next.restore();
  EXPECT_TRUE(next.on());
  EXPECT_EQ(server.asked, std::vector{PhoneRemote::preferredPort});
}

TEST_F(PhoneRemoteTest, ANewCodeRefusesTheOldTokenAndEndsTheStreams) {
  ASSERT_TRUE(remote.setOn(true));
  const std::string old = token();
  remote.newCode();
  EXPECT_NE(token(), old);
  EXPECT_EQ(token().size(), 43u);
  EXPECT_EQ(stateStatus(old), 401);
  EXPECT_EQ(stateStatus(token()), 200);
  // Streams opened with the old token would otherwise go on receiving state, as the token is
  // checked when a request comes in.
  EXPECT_EQ(server.streamsClosed, 1);
  EXPECT_EQ(changes, 2);
}

TEST_F(PhoneRemoteTest, FollowersGetOnlyWhatChanged) {
  remote.changed();
  EXPECT_TRUE(server.events.empty());
  ASSERT_TRUE(remote.setOn(true));
  // Turning on does not count as a change: the state is still the one the desk showed at that
  // moment, so nothing is sent.
  remote.changed();
  EXPECT_TRUE(server.events.empty());

  desk.shown["phase"] = "run";
  remote.changed();
  // The second call finds the same state as the first and adds no event, which leaves one in
  // total.
  remote.changed();
  ASSERT_EQ(server.events.size(), 1u);
  EXPECT_EQ(server.events[0], "data: " + desk.shown.dump() + "\n\n");

  desk.shown["remain"] = 4;
  remote.changed();
  EXPECT_EQ(server.events.size(), 2u);
  // Once off, a changed state is no longer sent, so the count stays at two.
  remote.setOn(false);
  desk.shown["remain"] = 3;
  remote.changed();
  EXPECT_EQ(server.events.size(), 2u);
}

// IPv6 needs the brackets because its colons would run into the one before the port. With no
// address at all the link falls back to 127.0.0.1.
TEST_F(PhoneRemoteTest, TheLinkNamesTheFirstReachableAddressWithIPv6InBrackets) {
  const struct {
    std::vector<std::string> addresses;
    std::string host;
  } cases[] = {
      {{"192.168.1.5", "fd00::5"}, "192.168.1.5"},
      {{"2001:db8::7"}, "[2001:db8::7]"},
      {{}, "127.0.0.1"},
  };
  ASSERT_TRUE(remote.setOn(true));
  for (const auto& c : cases) {
    // Replaced while the remote is on: the link must follow the current list, not the one from
    // when it was turned on.
    addresses.list = c.addresses;
    const std::string tail = ":47230/#" + token();
    EXPECT_EQ(remote.pairingLink(), "http://" + c.host + tail);
    EXPECT_EQ(remote.addresses(), c.addresses);
  }
}

TEST_F(PhoneRemoteTest, NoDiagnosticLineHoldsTheToken) {
  test::DiagCapture diag;
  ASSERT_TRUE(remote.setOn(true));
  const std::string first = token();
  remote.newCode();
  const std::string second = token();
  remote.setOn(false);
  const std::string written = diag.written();
  // Finding the on and off lines shows that the capture works; without that, the missing tokens
  // below would prove nothing.
  EXPECT_NE(written.find("리모컨 켬 포트 47230"), std::string::npos) << written;
  EXPECT_NE(written.find("리모컨 끔"), std::string::npos) << written;
  EXPECT_EQ(written.find(first), std::string::npos);
  EXPECT_EQ(written.find(second), std::string::npos);
}
