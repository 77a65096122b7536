#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <gtest/gtest.h>

#include <functional>

#include "file_system/path.h"
#include "protocols/authentication_code.h"
#include "security/rsa.h"
#include "security/signature.h"
#include "service_message_interchange/client_protocol_reader.h"
#include "service_message_interchange/client_protocol_writer.h"
#include "service_message_interchange/privileged_service_interface.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange {
namespace {

namespace ps = protocols::privileged_service;
using Content = std::vector<char>;

const security::RsaPrivateKey& messageKey() {
  static const security::RsaPrivateKey key = security::makeRsaKey(1024).first;
  return key;
}

const security::RsaPrivateKey& otherKey() {
  static const security::RsaPrivateKey key = security::makeRsaKey(1024).first;
  return key;
}

bool logged(const std::string& text) { return test_support::recentLogs().find(text) != std::string::npos; }

struct ReadFrame {
  Header header;
  Content content;
};

// A writer and a reader on the two ends of a loopback TCP connection.
class ClientProtocol : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    sender.connect(listener.address());
    receiver = listener.acceptConnection();
    writer = std::make_unique<ClientProtocolWriter>(sender, messageKey());
    reader = std::make_unique<ClientProtocolReader>(receiver, messageKey());
  }

  ReadFrame nextFrame() {
    ReadFrame frame;
    std::uint32_t result = reader->frameReader().tryReadFromBuffer(frame.header, frame.content);
    while (result == internals::MoreDataNeeded)
      result = reader->frameReader().readWholePacket(frame.header, frame.content, 5);
    EXPECT_EQ(result, internals::FrameRead);
    return frame;
  }

  static Header signedHeader(ps::MessageType type, const std::string& content,
                             const security::RsaPrivateKey& key = messageKey()) {
    Header header;
    header.set_sort(ps::MESSAGE_SORT);
    header.set_type(type);
    header.set_oseq(3);
    header.set_size(static_cast<std::uint32_t>(content.size()));
    protocols::signHeader(header, key.pem(), std::string_view(content));
    return header;
  }

  static Content bytes(const std::string& text) { return Content(text.begin(), text.end()); }

  Poco::Net::StreamSocket sender;
  Poco::Net::StreamSocket receiver;
  std::unique_ptr<ClientProtocolWriter> writer;
  std::unique_ptr<ClientProtocolReader> reader;
};

struct SendCase {
  ps::MessageType type;
  std::function<bool(ClientProtocolWriter&, std::uint32_t)> send;
  // True when the reader gives back the values that were sent.
  std::function<bool(const ClientProtocolReader&, const ReadFrame&)> parsesBack;
};

ProcessInfoProto processRecord() { return {true, 42, "/usr/bin/game", false, "--fast "}; }

std::vector<SendCase> sendCases() {
  using W = ClientProtocolWriter;
  using R = const ClientProtocolReader;
  using F = const ReadFrame;
  return {
      {ps::LAUNCH_ELEVATED_REQUEST,
       [](W& w, auto id) { return w.sendLaunchElevatedRequest(id, "/bin/tool", "-a -b ", "/tmp", true, false); },
       [](R& r, F& f) {
         ps::LaunchElevatedRequest m;
         return r.ParseLaunchElevatedRequest(f.content, f.header, m) && m.executable_path() == "/bin/tool" &&
                m.arguments() == "-a -b " && m.working_directory() == "/tmp" && m.launch_option() &&
                m.has_wait_for_exit() && !m.wait_for_exit();
       }},
      {ps::LAUNCH_ELEVATED_RESPONSE, [](W& w, auto id) { return w.sendLaunchElevatedResponse(id, 300); },
       [](R& r, F& f) {
         ps::LaunchElevatedResponse m;
         return r.ParseLaunchElevatedResponse(f.content, f.header, m) && m.process_id() == 300u;
       }},
      {ps::FIX_DIRECTORY_PRIVILEGES_REQUEST,
       [](W& w, auto id) { return w.sendFixDirectoryPrivilegesRequest(id, "/d"); },
       [](R& r, F& f) {
         ps::FixDirectoryPrivilegesRequest m;
         return r.ParseFixDirectoryPrivilegesRequest(f.content, f.header, m) && m.path() == "/d";
       }},
      {ps::CREATE_DIRECTORY_REQUEST, [](W& w, auto id) { return w.sendCreateDirectoryRequest(id, "/new"); },
       [](R& r, F& f) {
         ps::CreateDirectoryRequest m;
         return r.ParseCreateDirectoryRequest(f.content, f.header, m) && m.path() == "/new";
       }},
      {ps::QUERY_PROCESSES_INFO_REQUEST,
       [](W& w, auto id) {
         return w.sendQueryProcessesInfoRequest(id, {5, 1, 9});
       },
       [](R& r, F& f) {
         ps::QueryProcessesInfoRequest m;
         return r.ParseQueryProcessesInfoRequest(f.content, f.header, m) &&
                std::vector<std::uint32_t>(m.process_ids().begin(), m.process_ids().end()) ==
                    std::vector<std::uint32_t>{5, 1, 9};
       }},
      {ps::QUERY_PROCESSES_INFO_RESPONSE,
       [](W& w, auto id) {
         return w.sendQueryProcessesInfoResponse(id, {processRecord(), {false, 7, "", true, ""}});
       },
       [](R& r, F& f) {
         ps::QueryProcessesInfoResponse m;
         if (!r.ParseQueryProcessesInfoResponse(f.content, f.header, m) || m.processes_size() != 2) return false;
         const auto& first = m.processes(0);
         return first.first_flag() && first.process_id() == 42u && first.first_text() == "/usr/bin/game" &&
                !first.second_flag() && first.second_text() == "--fast " && m.processes(1).process_id() == 7u &&
                m.processes(1).second_flag();
       }},
      {ps::DELETE_SERVICE_REQUEST, [](W& w, auto id) { return w.sendDeleteServiceRequest(id, "svc"); },
       [](R& r, F& f) {
         ps::DeleteServiceRequest m;
         return r.ParseDeleteServiceRequest(f.content, f.header, m) && m.service_name() == "svc";
       }},
      {ps::DELETE_SERVICE_RESPONSE, [](W& w, auto id) { return w.sendDeleteServiceResponse(id, false); },
       [](R& r, F& f) {
         ps::DeleteServiceResponse m;
         return r.ParseDeleteServiceResponse(f.content, f.header, m) && m.has_success() && !m.success();
       }},
      {ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_REQUEST,
       [](W& w, auto id) {
         return w.sendMoveAndVerifyGlobalDependencyRequest(id, "dep", "detail", security::Signature("QUJD"));
       },
       [](R& r, F& f) {
         auto m = r.ParseMoveAndVerifyGlobalDependencyRequest(f.content, f.header);
         return m && m->dependency_id() == "dep" && m->dependency_detail() == "detail" && m->signature() == "QUJD";
       }},
      {ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE,
       [](W& w, auto id) {
         return w.sendMoveAndVerifyGlobalDependencyResponse(id, MoveAndVerifyResult::VerificationFailure);
       },
       [](R& r, F& f) {
         auto m = r.ParseMoveAndVerifyGlobalDependencyResponse(f.content, f.header);
         return m && m->result() == ps::MoveAndVerifyGlobalDependencyResponse::VERIFICATION_FAILURE;
       }},
      {ps::KILL_PROCESS_REQUEST, [](W& w, auto id) { return w.sendKillProcessRequest(id, 77); },
       [](R& r, F& f) {
         auto m = r.ParseKillProcessRequest(f.content, f.header);
         return m && m->process_id() == 77u;
       }},
      {ps::KILL_PROCESS_RESPONSE, [](W& w, auto id) { return w.sendKillProcessResponse(id, true); },
       [](R& r, F& f) {
         auto m = r.ParseKillProcessResponse(f.content, f.header);
         return m && m->success();
       }},
      {ps::WRITE_VULKAN_REGISTRY_KEYS_REQUEST, [](W& w, auto id) { return w.sendWriteVulkanRegistryKeysRequest(id); },
       [](R&, F& f) { return f.content.empty(); }},
      {ps::WAIT_FOR_EXIT_REQUEST, [](W& w, auto id) { return w.sendWaitForExitRequest(id, 8); },
       [](R& r, F& f) {
         auto m = r.ParseWaitForExitRequest(f.content, f.header);
         return m && m->process_id() == 8u;
       }},
      {ps::WAIT_FOR_EXIT_RESPONSE, [](W& w, auto id) { return w.sendWaitForExitResponse(id, -1); },
       [](R& r, F& f) {
         auto m = r.ParseWaitForExitResponse(f.content, f.header);
         return m && m->has_exit_code() && m->exit_code() == -1;
       }},
      {ps::WAIT_FOR_EXIT_RESPONSE, [](W& w, auto id) { return w.sendWaitForExitResponse(id, std::nullopt); },
       [](R& r, F& f) {
         auto m = r.ParseWaitForExitResponse(f.content, f.header);
         return m && !m->has_exit_code();
       }},
      {ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST,
       [](W& w, auto id) { return w.sendSetUpTavrelFilesAndDirectoriesRequest(id); },
       [](R& r, F& f) { return r.ParseSetUpTavrelFilesAndDirectoriesRequest(f.content, f.header); }},
      {ps::UPDATE_VERSION_IN_REGISTRY_REQUEST, [](W& w, auto id) { return w.sendUpdateVersionInRegistryRequest(id); },
       [](R&, F& f) { return f.content.empty(); }},
      {ps::DELETE_LOCK_FILES_REQUEST,
       [](W& w, auto id) {
         return w.sendDeleteLockFilesRequest(id, {"b", "a"});
       },
       [](R& r, F& f) {
         auto m = r.ParseDeleteLockFilesRequest(f.content, f.header);
         return m && m->targets_size() == 2 && m->targets(0) == "b" && m->targets(1) == "a";
       }},
      {ps::DELETE_STALE_LOCK_FILES_REQUEST, [](W& w, auto id) { return w.sendDeleteStaleLockFilesRequest(id); },
       [](R& r, F& f) { return r.ParseDeleteStaleLockFilesRequest(f.content, f.header); }},
      {ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST, [](W& w, auto id) { return w.sendRemoveCompatibilityFlagsRequest(id); },
       [](R& r, F& f) { return r.ParseRemoveCompatibilityFlagsRequest(f.content, f.header); }},
      {ps::REMOVE_COMPATIBILITY_FLAGS_RESPONSE,
       [](W& w, auto id) {
         return w.sendRemoveCompatibilityFlagsResponse(id, {file_system::Path("/b"), file_system::Path("/a")});
       },
       [](R& r, F& f) {
         auto m = r.ParseRemoveCompatibilityFlagsResponse(f.content, f.header);
         return m && m->paths_size() == 2 && m->paths(0) == "/a" && m->paths(1) == "/b";
       }},
  };
}

TEST_F(ClientProtocol, EverySendWritesAnAuthenticatedFrameThatTheReaderParsesBack) {
  std::uint32_t id = 0;  // the first request goes out with oseq 0, present
  for (const auto& c : sendCases()) {
    SCOPED_TRACE(ps::MessageType_Name(c.type));
    ASSERT_TRUE(c.send(*writer, id));
    const auto frame = nextFrame();
    const Header& header = frame.header;
    EXPECT_EQ(header.sort(), 4u);
    EXPECT_EQ(header.type(), static_cast<std::uint32_t>(c.type));
    ASSERT_TRUE(header.has_size());
    EXPECT_EQ(header.size(), frame.content.size());
    EXPECT_FALSE(header.has_description());
    EXPECT_EQ(
        header.authentication_code().hmac(),
        protocols::authenticationCode(messageKey().pem(), std::string(frame.content.begin(), frame.content.end())));
    if (c.type % 2 == 1) {
      EXPECT_TRUE(header.has_oseq());
      EXPECT_EQ(header.oseq(), id);
      EXPECT_FALSE(header.has_rseq());
      EXPECT_FALSE(header.has_code());
    } else {
      EXPECT_FALSE(header.has_oseq());
      EXPECT_EQ(header.rseq(), id);
      EXPECT_TRUE(header.has_code());
      EXPECT_EQ(header.code(), Header::OK);
    }
    EXPECT_TRUE(c.parsesBack(*reader, frame));
    ++id;
  }
}

TEST_F(ClientProtocol, LaunchAnswerWithoutAnIdCarriesNoRseq) {
  ASSERT_TRUE(writer->sendLaunchElevatedResponse(std::nullopt, 12));
  const auto frame = nextFrame();
  EXPECT_FALSE(frame.header.has_rseq());
  EXPECT_FALSE(frame.header.has_oseq());
  ps::LaunchElevatedResponse m;
  EXPECT_TRUE(reader->ParseLaunchElevatedResponse(frame.content, frame.header, m));
}

TEST_F(ClientProtocol, EmptyProcessListGoesOutAsEmptyContent) {
  ASSERT_TRUE(writer->sendQueryProcessesInfoRequest(1, {}));
  const auto frame = nextFrame();
  EXPECT_TRUE(frame.content.empty());
  ps::QueryProcessesInfoRequest m;
  ASSERT_TRUE(reader->ParseQueryProcessesInfoRequest(frame.content, frame.header, m));
  EXPECT_EQ(m.process_ids_size(), 0);
}

TEST_F(ClientProtocol, GenericResponseIsTypedByTheAnswerTableAndAuthenticated) {
  struct Case {
    std::uint32_t requestType;
    std::optional<std::uint32_t> oseq;
    Header::Code code;
    std::string description;
    std::uint32_t answerType;
  };
  const std::vector<Case> cases = {
      {ps::FIX_DIRECTORY_PRIVILEGES_REQUEST, 7, Header::OK, "", ps::FIX_DIRECTORY_PRIVILEGES_RESPONSE},
      {ps::DELETE_LOCK_FILES_REQUEST, 8, Header::UNAVAILABLE, "busy", ps::DELETE_LOCK_FILES_RESPONSE},
      {ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST, std::nullopt, Header::BAD_REQUEST, "bad",
       ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_RESPONSE},
      // No answer type is listed for a kill request.
      {ps::KILL_PROCESS_REQUEST, 10, Header::INTERNAL_ERROR, "", ps::UNKNOWN_MESSAGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requestType);
    Header request;
    request.set_sort(ps::MESSAGE_SORT);
    request.set_type(c.requestType);
    if (c.oseq) request.set_oseq(*c.oseq);
    ASSERT_TRUE(writer->sendGenericResponse(request, c.code, c.description));
    const auto frame = nextFrame();
    const Header& header = frame.header;
    EXPECT_EQ(header.sort(), 4u);
    EXPECT_EQ(header.type(), c.answerType);
    EXPECT_EQ(header.has_rseq(), c.oseq.has_value());
    EXPECT_EQ(header.code(), c.code);
    EXPECT_EQ(header.description(), c.description);
    EXPECT_EQ(header.has_retry_after(), c.code == Header::UNAVAILABLE);
    EXPECT_TRUE(frame.content.empty());
  }
  EXPECT_TRUE(logged("Unknown privileged_service header type: 15."));
  Header request;
  request.set_type(ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST);
  ASSERT_TRUE(writer->sendGenericResponse(request, Header::OK, ""));
  const auto frame = nextFrame();
  EXPECT_TRUE(reader->ParseSetUpTavrelFilesAndDirectoriesResponse(frame.content, frame.header));
}

TEST_F(ClientProtocol, ReaderRefusesIncompleteBadOrUnauthenticatedMessages) {
  ps::KillProcessRequest kill;
  kill.set_process_id(300);
  const std::string content = kill.SerializeAsString();
  ps::ProcessInfo partial;
  partial.set_first_flag(true);
  partial.set_process_id(1);
  partial.set_first_text("x");
  partial.set_second_flag(true);  // the fifth field is missing
  ps::QueryProcessesInfoResponse processes;
  *processes.add_processes() = partial;
  const std::string partialList = processes.SerializePartialAsString();

  struct Case {
    const char* what;
    std::function<bool(const ClientProtocolReader&)> parses;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"short content",
       [&](auto& r) {
         Header header = signedHeader(ps::KILL_PROCESS_REQUEST, content);
         header.set_size(4);
         return r.ParseKillProcessRequest(bytes(content), header).has_value();
       },
       "Failed parsing KillProcessRequest because header.size()==4 and contentBuffer.size()==3"},
      {"a record lacking one field",
       [&](auto& r) {
         ps::QueryProcessesInfoResponse m;
         return r.ParseQueryProcessesInfoResponse(bytes(partialList),
                                                  signedHeader(ps::QUERY_PROCESSES_INFO_RESPONSE, partialList), m);
       },
       "Failed parsing in 'QueryProcessesInfoResponse'."},
      {"missing required field",
       [&](auto& r) {
         ps::DeleteServiceRequest m;
         return r.ParseDeleteServiceRequest({}, signedHeader(ps::DELETE_SERVICE_REQUEST, ""), m);
       },
       "Failed parsing in 'DeleteServiceRequest'."},
      {"missing authentication code",
       [&](auto& r) {
         Header header = signedHeader(ps::WAIT_FOR_EXIT_REQUEST, content);
         header.clear_authentication_code();
         return r.ParseWaitForExitRequest(bytes(content), header).has_value();
       },
       "Failed missing 'authentication_code' in 'WaitForExitRequest'."},
      {"code under another key",
       [&](auto& r) {
         return r.ParseKillProcessResponse(bytes(content), signedHeader(ps::KILL_PROCESS_RESPONSE, content, otherKey()))
             .has_value();
       },
       "Failed verification in message 'KillProcessResponse'."},
      {"code of other content on an empty message",
       [&](auto& r) {
         Header header = signedHeader(ps::DELETE_STALE_LOCK_FILES_RESPONSE, content);
         header.set_size(0);
         return r.ParseDeleteStaleLockFilesResponse({}, header);
       },
       "Failed verification in message 'DeleteStaleLockFilesResponse'."},
      {"content on a message without content",
       [&](auto& r) {
         return r.ParseRemoveCompatibilityFlagsRequest(bytes(content),
                                                       signedHeader(ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST, content));
       },
       "Failed to parse message 'RemoveCompatibilityFlags' because it has non-empty content (length=3)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.parses(*reader));
    EXPECT_TRUE(logged(c.log));
  }
  EXPECT_TRUE(
      reader->ParseKillProcessRequest(bytes(content), signedHeader(ps::KILL_PROCESS_REQUEST, content)).has_value());
}

TEST_F(ClientProtocol, ResultOutsideTheProtocolIsRefusedBeforeAnythingIsSent) {
  EXPECT_FALSE(writer->sendMoveAndVerifyGlobalDependencyResponse(5, MoveAndVerifyResult::NotInstalled));
  EXPECT_TRUE(logged("Unrecognized MoveAndVerifyResult: 3"));
  ASSERT_TRUE(writer->sendKillProcessResponse(6, true));
  EXPECT_EQ(nextFrame().header.type(), static_cast<std::uint32_t>(ps::KILL_PROCESS_RESPONSE));
}

TEST_F(ClientProtocol, SendOnAClosedSocketGivesFalseWithTheOperationsText) {
  sender.close();
  EXPECT_FALSE(writer->sendDeleteLockFilesRequest(1, {"lock"}));
  EXPECT_TRUE(logged("Error sending DeleteClientLockFileRequest."));
  EXPECT_FALSE(writer->sendGenericResponse(Header(), Header::OK, ""));
  EXPECT_TRUE(logged("Error sending reply: "));
  EXPECT_FALSE(logged(messageKey().pem()));
}

}  // namespace
}  // namespace tavrel::service_message_interchange
