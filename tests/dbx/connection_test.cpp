/*
 * Tests how the connection opens and closes sessions, mostly against an in-process FakeServer
 * whose handler scripts each reply and records every request it receives. Each test fills the
 * parameter list with ConsoleParams, often edits it the way the console does, and then toggles
 * SetConnected. The tests then check both sides: the connection's own state (Connected,
 * DBXConnection, the session handle) and the requests and sockets the server saw. CountingFactory
 * stands in for the transport factory, so a test can show that bad parameters are rejected before
 * any socket exists.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dbx/Errors.h"
#include "dbx/SqlConnection.h"
#include "dbx/WireConnection.h"
#include "tests/dbx/FakeServer.h"
#include "tests/dbx/TestSupport.h"

namespace tarnwick::testing {
namespace {

using ::testing::HasSubstr;

// Counts the transports a connection makes; nothing should be made when the
// parameter list is already wrong.
struct CountingFactory {
  // Incremented once for each transport the connection asks for; a count of zero shows the
  // connection failed before reaching the network.
  int made = 0;
  TransportFactory Get() {
    // The lambda captures this, so the factory must outlive the connection; every test declares
    // the factory first, which destroys it after the connection.
    return [this] {
      ++made;
      return NewTcpTransport();
    };
  }
};

// Flattens the connect request's properties into name/value pairs in wire order, so they can be
// compared directly with PairsOf of the parameter list.
std::vector<std::pair<std::string, std::string>> PropertiesOf(const wire::Request& request) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& p : request.connect().properties()) out.emplace_back(p.name(), p.value());
  return out;
}

// Splits each list entry at its first '=' into a pair, in list order, matching the shape
// PropertiesOf produces.
std::vector<std::pair<std::string, std::string>> PairsOf(const TStringList& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < list.Count(); ++i) out.emplace_back(list.Name(i), list.ValueFromIndex(i));
  return out;
}

// What the console's "Conn" does: close, write the four fields, open.
void ConnLikeTheConsole(TSQLConnection& connection, uint16_t port, const std::string& user,
                        const std::string& password) {
  // Closing first means a live session ends before its parameters change; when already open, this
  // is what produces the disconnect request seen in the second test.
  connection.SetConnected(false);
  connection.Params().SetValues("HostName", "127.0.0.1");
  connection.Params().SetValues("port", std::to_string(port));
  connection.Params().SetValues("User_Name", user);
  connection.Params().SetValues("Password", password);
  connection.SetConnected(true);
}

// Every parameter entry must reach the server in list order, with a value such as "pa=ss" kept
// whole. The session handle 42 and the product name are the values this test expects WellBehaved's
// connect reply to carry.
TEST(SqlConnection, ConnectRequestCarriesEveryEntryInOrderAndTheProtocolVersion) {
  FakeServer server(WellBehaved());
  TSQLConnection connection;
  connection.SetConnectionName("DataSnapCONNECTION");
  connection.SetDriverName("DataSnap");
  connection.SetLoginPrompt(false);
  connection.Params() = ConsoleParams(server.port());

  ConnLikeTheConsole(connection, server.port(), "operator", "pa=ss");

  ASSERT_TRUE(connection.Connected());
  ASSERT_NE(connection.DBXConnection(), nullptr);
  EXPECT_EQ(connection.SessionHandle(), 42u);
  EXPECT_EQ(connection.ServerProductName(), "Fake Server");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  ASSERT_TRUE(requests[0].has_connect());
  EXPECT_EQ(requests[0].connect().protocol_version(), wire::kProtocolVersion);
  EXPECT_EQ(PropertiesOf(requests[0]), PairsOf(connection.Params()));
  EXPECT_EQ(requests[0].connect().properties_size(), 10);
  // The test expects the password to sit tenth in ConsoleParams, so SetValues replaced it in place
  // rather than appending a new entry.
  EXPECT_EQ(requests[0].connect().properties(9).value(), "pa=ss");
}

// The second console-style connect must close the first session and open a new socket. Each name
// is replaced where it stands, so the list stays at ten entries and the user name stays at index
// 8.
TEST(SqlConnection, TwoConnectsKeepTenEntriesAndOpenANewSession) {
  FakeServer server(WellBehaved());
  TSQLConnection connection;
  connection.Params() = ConsoleParams(server.port());

  ConnLikeTheConsole(connection, server.port(), "u1", "p1");
  ConnLikeTheConsole(connection, server.port(), "u2", "p2");

  ASSERT_TRUE(connection.Connected());
  EXPECT_EQ(connection.Params().Count(), 10u);
  // Waits until the server has recorded all three requests (connect, disconnect, connect) before
  // the list is read.
  ASSERT_TRUE(server.WaitForRequests(3));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[1].has_disconnect());
  ASSERT_TRUE(requests[2].has_connect());
  EXPECT_EQ(PropertiesOf(requests[2]), PairsOf(connection.Params()));
  EXPECT_EQ(requests[2].connect().properties(8).value(), "u2");
  EXPECT_EQ(server.accepted_connections(), 2);
}

// The refusal text contains non-ASCII characters and embedded quotes; the error must carry it byte
// for byte along with the server's code.
TEST(SqlConnection, RefusalCarriesTheServersMessageUnchangedAndLeavesItClosed) {
  const std::string refusal = "用户名或密码错误: user \"x\"";
  // This handler answers every request, including the connect, with an authentication error.
  FakeServer server([&](const wire::Request&, FakePeer& peer) {
    wire::Response response;
    response.mutable_error()->set_code(wire::kErrorAuthentication);
    response.mutable_error()->set_message(refusal);
    peer.Reply(response);
  });
  TSQLConnection connection;
  connection.Params() = ConsoleParams(server.port());

  try {
    connection.SetConnected(true);
    // Reached only if SetConnected returned normally, which would mean the refusal was swallowed.
    FAIL() << "the refused connect did not throw";
  } catch (const TDBXError& e) {
    EXPECT_EQ(e.Message(), refusal);
    EXPECT_EQ(e.ErrorCode(), wire::kErrorAuthentication);
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.DBXConnection(), nullptr);
  // The socket is released, not kept for a session that never began.
  EXPECT_TRUE(server.WaitForClosedConnections(1));
}

// Binding to port 0 on loopback (sin_port stays zero from value-initialisation) lets the kernel
// pick a free port, and getsockname reads it back. Closing the socket leaves a port with no
// listener, so a connect to it is refused.
uint16_t UnusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The transport error must name both the system's cause and the host it tried.
TEST(SqlConnection, RefusedTcpConnectionGivesTheNetworksMessage) {
  TSQLConnection connection;
  connection.Params() = ConsoleParams(UnusedPort());
  try {
    connection.SetConnected(true);
    FAIL() << "connecting to a closed port did not throw";
  } catch (const ETransportError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Connection refused"));
    EXPECT_THAT(e.Message(), HasSubstr("127.0.0.1"));
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.DBXConnection(), nullptr);
}

// A peer that closes the socket instead of replying must surface as ETransportError, not as a
// server error, and leave the connection closed.
TEST(SqlConnection, AServerThatHangsUpOnConnectIsATransportError) {
  FakeServer server([](const wire::Request&, FakePeer& peer) { peer.Hangup(); });
  TSQLConnection connection;
  connection.Params() = ConsoleParams(server.port());
  EXPECT_THROW(connection.SetConnected(true), ETransportError);
  EXPECT_FALSE(connection.Connected());
}

// One bad port value paired with the exact EConvertError message it must produce.
struct BadPortCase {
  const char* text;
  const char* message;
};

class BadPortTest : public ::testing::TestWithParam<BadPortCase> {};

// The port passed to ConsoleParams is overwritten at once. A made count of zero proves the port is
// checked before any transport is created.
TEST_P(BadPortTest, FailsWithAConversionErrorBeforeAnySocketIsMade) {
  CountingFactory factory;
  TSQLConnection connection(factory.Get());
  connection.Params() = ConsoleParams(1);
  connection.Params().SetValues("port", GetParam().text);
  try {
    connection.SetConnected(true);
    FAIL() << "port '" << GetParam().text << "' was accepted";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(factory.made, 0);
}

// There are two message kinds. Text that is not an integer (letters, a leading space, a decimal
// point) gives the "not a valid integer" message. Integers outside 0..65535, including one too
// long for any 64-bit type, give the range message instead of a conversion error.
INSTANTIATE_TEST_SUITE_P(
    Ports, BadPortTest,
    ::testing::Values(
        BadPortCase{"abc", "'abc' is not a valid integer value"},
        BadPortCase{"88a", "'88a' is not a valid integer value"},
        BadPortCase{" 888", "' 888' is not a valid integer value"},
        BadPortCase{"8.5", "'8.5' is not a valid integer value"},
        BadPortCase{"65536", "'65536' is not a valid port number: it must lie between 0 and 65535"},
        BadPortCase{"-1", "'-1' is not a valid port number: it must lie between 0 and 65535"},
        BadPortCase{"99999999999999999999999",
                    "'99999999999999999999999' is not a valid port number: it must lie between 0 "
                    "and 65535"}));

// Both ends of the range are accepted, and so is a leading '+', although a leading space is
// rejected in the cases above.
TEST(ParsePort, AcceptsTheWholeRange) {
  EXPECT_EQ(ParsePort("0"), 0);
  EXPECT_EQ(ParsePort("888"), 888);
  EXPECT_EQ(ParsePort("+80"), 80);
  EXPECT_EQ(ParsePort("65535"), 65535);
}

// Three cases are tried: the host removed, the port removed, and the host removed and then
// re-added as "HOSTNAME=" with an empty value. Name matching ignores case, yet the message is
// expected to use the canonical spelling "HostName".
TEST(SqlConnection, MissingOrEmptyHostOrPortIsRefusedBeforeAnySocketIsMade) {
  struct Case {
    const char* remove;
    const char* add;
    const char* named;
  };
  for (const Case& c : {Case{"HostName", nullptr, "HostName"}, Case{"port", nullptr, "port"},
                        Case{"HostName", "HOSTNAME=", "HostName"}}) {
    SCOPED_TRACE(c.remove);
    CountingFactory factory;
    TSQLConnection connection(factory.Get());
    connection.Params() = ConsoleParams(1);
    // An empty value removes the entry rather than storing "Name=".
    connection.Params().SetValues(c.remove, "");
    // Add appends the raw text, bypassing SetValues' remove-on-empty rule, so an entry with a
    // present but empty value can be built.
    if (c.add != nullptr) connection.Params().Add(c.add);
    try {
      connection.SetConnected(true);
      FAIL() << "opened without " << c.named;
    } catch (const EInvalidOperation& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.named));
    }
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(factory.made, 0);
  }
}

// SetConnected only acts on a change of state. Closing a closed connection makes no transport,
// reopening an open one keeps the same DBXConnection, and a second close sends nothing. One
// transport and exactly two requests result, and the disconnect carries the handle returned by the
// connect.
TEST(SqlConnection, SettingTheCurrentStateDoesNothing) {
  FakeServer server(WellBehaved());
  CountingFactory factory;
  TSQLConnection connection(factory.Get());
  connection.Params() = ConsoleParams(server.port());

  connection.SetConnected(false);
  EXPECT_EQ(factory.made, 0);
  connection.SetConnected(true);
  TDBXConnection* live = connection.DBXConnection();
  connection.SetConnected(true);
  EXPECT_EQ(connection.DBXConnection(), live);
  connection.SetConnected(false);
  connection.SetConnected(false);
  EXPECT_EQ(connection.DBXConnection(), nullptr);

  ASSERT_TRUE(server.WaitForClosedConnections(1));
  EXPECT_EQ(factory.made, 1);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].has_connect());
  ASSERT_TRUE(requests[1].has_disconnect());
  EXPECT_EQ(requests[1].disconnect().session_handle(), 42u);
}

TEST(SqlConnection, AFailureToSendTheDisconnectIsIgnored) {
  FakeServer server(WellBehaved());
  // Under the transport built by WriteFailsAt(2), the server is expected to record only the
  // connect, so the disconnect's send fails.
  TSQLConnection connection([] { return std::make_unique<WriteFailsAt>(2); });
  connection.Params() = ConsoleParams(server.port());
  connection.SetConnected(true);

  // The failed send must be swallowed, and the connection must still drop its state.
  EXPECT_NO_THROW(connection.SetConnected(false));
  EXPECT_FALSE(connection.Connected());
  EXPECT_EQ(connection.DBXConnection(), nullptr);
  // The socket is released all the same.
  EXPECT_TRUE(server.WaitForClosedConnections(1));
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Leaving the scope destroys an open connection, which must send the disconnect itself.
TEST(SqlConnection, DestroyingAnOpenConnectionDisconnects) {
  FakeServer server(WellBehaved());
  {
    TSQLConnection connection;
    connection.Params() = ConsoleParams(server.port());
    connection.SetConnected(true);
  }
  ASSERT_TRUE(server.WaitForRequests(2));
  EXPECT_TRUE(server.Requests()[1].has_disconnect());
}

TEST(SqlConnection, ReachesTheServerByIpv6AddressAndByName) {
  std::unique_ptr<FakeServer> v6;
  try {
    // The FakeServer constructor throws when "::1" cannot be bound, and the test is then skipped
    // rather than failed.
    v6 = std::make_unique<FakeServer>(WellBehaved(), "::1");
  } catch (const std::exception& e) {
    GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
  }
  FakeServer v4(WellBehaved());
  // Covers a literal IPv6 address and a name that must be resolved, each against its own server.
  for (const auto& [host, port] :
       {std::pair<std::string, uint16_t>{"::1", v6->port()}, {"localhost", v4.port()}}) {
    SCOPED_TRACE(host);
    TSQLConnection connection;
    connection.Params() = ConsoleParams(port);
    connection.Params().SetValues("HostName", host);
    ASSERT_NO_THROW(connection.SetConnected(true));
    EXPECT_TRUE(connection.Connected());
  }
}

}  // namespace
}  // namespace tarnwick::testing
