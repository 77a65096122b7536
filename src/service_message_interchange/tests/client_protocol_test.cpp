#include <sys/socket.h>

#include <functional>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "protocols/authentication_code.h"
#include "protocols/frame.h"
#include "service_message_interchange/client_protocol_reader.h"
#include "service_message_interchange/client_protocol_writer.h"
#include "service_message_interchange/stream_socket.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange {
namespace {

namespace ps = protocols::privileged_service;
using Header = zarn::protocols::pb::Header;

constexpr const char* kKey = "channel-secret-for-tests";

bool logged(const std::string& text) { return test_support::recentLogs().find(text) != std::string::npos; }

class ClientProtocol : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    writerSocket = std::make_unique<StreamSocket>(fds[0]);
    readerSocket = std::make_unique<StreamSocket>(fds[1]);
    writer = std::make_unique<ClientProtocolWriter>(*writerSocket, kKey);
    reader = std::make_unique<ClientProtocolReader>(*readerSocket, kKey);
  }

  protocols::Frame nextFrame() {
    auto frame = reader->readFrame();
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(protocols::Frame{});
  }

  static Header signedHeader(ps::MessageType type, const std::string& content, const std::string& key = kKey) {
    Header header;
    header.set_sort(ps::MESSAGE_SORT);
    header.set_type(type);
    header.set_oseq(3);
    header.set_size(static_cast<std::uint32_t>(content.size()));
    protocols::signHeader(header, key, std::string_view(content));
    return header;
  }

  std::unique_ptr<StreamSocket> writerSocket;
  std::unique_ptr<StreamSocket> readerSocket;
  std::unique_ptr<ClientProtocolWriter> writer;
  std::unique_ptr<ClientProtocolReader> reader;
};

struct SendCase {
  ps::MessageType type;
  std::function<bool(ClientProtocolWriter&, std::uint32_t)> send;
  // True when the reader gives back the values that were sent.
  std::function<bool(const ClientProtocolReader&, const protocols::Frame&)> parsesBack;
};

ps::ProcessInfo processInfo() {
  ps::ProcessInfo info;
  info.set_first_flag(true);
  info.set_process_id(42);
  info.set_first_text("/usr/bin/game");
  info.set_second_flag(false);
  info.set_second_text("--fast ");
  return info;
}

std::vector<SendCase> sendCases() {
  using W = ClientProtocolWriter;
  using R = const ClientProtocolReader;
  using F = const protocols::Frame;
  return {
      {ps::LAUNCH_ELEVATED_REQUEST,
       [](W& w, auto seq) { return w.sendLaunchElevatedRequest(seq, "/bin/tool", "-a -b ", "/tmp", true, true); },
       [](R& r, F& f) {
         auto m = r.ParseLaunchElevatedRequest(f.content, f.header);
         return m && m->executable_path() == "/bin/tool" && m->arguments() == "-a -b " &&
                m->working_directory() == "/tmp" && m->launch_option() && m->wait_for_exit();
       }},
      {ps::LAUNCH_ELEVATED_RESPONSE, [](W& w, auto seq) { return w.sendLaunchElevatedResponse(seq, 300); },
       [](R& r, F& f) {
         auto m = r.ParseLaunchElevatedResponse(f.content, f.header);
         return m && m->process_id() == 300u;
       }},
      {ps::FIX_DIRECTORY_PRIVILEGES_REQUEST,
       [](W& w, auto seq) { return w.sendFixDirectoryPrivilegesRequest(seq, "/d"); },
       [](R& r, F& f) {
         auto m = r.ParseFixDirectoryPrivilegesRequest(f.content, f.header);
         return m && m->path() == "/d";
       }},
      {ps::CREATE_DIRECTORY_REQUEST, [](W& w, auto seq) { return w.sendCreateDirectoryRequest(seq, "/new"); },
       [](R& r, F& f) {
         auto m = r.ParseCreateDirectoryRequest(f.content, f.header);
         return m && m->path() == "/new";
       }},
      {ps::QUERY_PROCESSES_INFO_REQUEST,
       [](W& w, auto seq) {
         return w.sendQueryProcessesInfoRequest(seq, {5, 1, 9});
       },
       [](R& r, F& f) {
         auto m = r.ParseQueryProcessesInfoRequest(f.content, f.header);
         return m && std::vector<std::uint32_t>(m->process_ids().begin(), m->process_ids().end()) ==
                         std::vector<std::uint32_t>{5, 1, 9};
       }},
      {ps::QUERY_PROCESSES_INFO_RESPONSE,
       [](W& w, auto seq) {
         return w.sendQueryProcessesInfoResponse(seq, {processInfo(), processInfo()});
       },
       [](R& r, F& f) {
         auto m = r.ParseQueryProcessesInfoResponse(f.content, f.header);
         return m && m->processes_size() == 2 &&
                m->processes(1).SerializeAsString() == processInfo().SerializeAsString();
       }},
      {ps::DELETE_SERVICE_REQUEST, [](W& w, auto seq) { return w.sendDeleteServiceRequest(seq, "svc"); },
       [](R& r, F& f) {
         auto m = r.ParseDeleteServiceRequest(f.content, f.header);
         return m && m->service_name() == "svc";
       }},
      {ps::DELETE_SERVICE_RESPONSE, [](W& w, auto seq) { return w.sendDeleteServiceResponse(seq, false); },
       [](R& r, F& f) {
         auto m = r.ParseDeleteServiceResponse(f.content, f.header);
         return m && m->has_success() && !m->success();
       }},
      {ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_REQUEST,
       [](W& w, auto seq) { return w.sendMoveAndVerifyGlobalDependencyRequest(seq, "dep", "detail", "QUJD=="); },
       [](R& r, F& f) {
         auto m = r.ParseMoveAndVerifyGlobalDependencyRequest(f.content, f.header);
         return m && m->dependency_id() == "dep" && m->dependency_detail() == "detail" && m->signature() == "QUJD==";
       }},
      {ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE,
       [](W& w, auto seq) {
         return w.sendMoveAndVerifyGlobalDependencyResponse(
             seq, ps::MoveAndVerifyGlobalDependencyResponse::VERIFICATION_FAILURE);
       },
       [](R& r, F& f) {
         auto m = r.ParseMoveAndVerifyGlobalDependencyResponse(f.content, f.header);
         return m && m->result() == ps::MoveAndVerifyGlobalDependencyResponse::VERIFICATION_FAILURE;
       }},
      {ps::KILL_PROCESS_REQUEST, [](W& w, auto seq) { return w.sendKillProcessRequest(seq, 77); },
       [](R& r, F& f) {
         auto m = r.ParseKillProcessRequest(f.content, f.header);
         return m && m->process_id() == 77u;
       }},
      {ps::KILL_PROCESS_RESPONSE, [](W& w, auto seq) { return w.sendKillProcessResponse(seq, true); },
       [](R& r, F& f) {
         auto m = r.ParseKillProcessResponse(f.content, f.header);
         return m && m->success();
       }},
      {ps::WRITE_VULKAN_REGISTRY_KEYS_REQUEST, [](W& w, auto seq) { return w.sendWriteVulkanRegistryKeysRequest(seq); },
       [](R& r, F& f) { return r.ParseWriteVulkanRegistryKeysRequest(f.content, f.header); }},
      {ps::WAIT_FOR_EXIT_REQUEST, [](W& w, auto seq) { return w.sendWaitForExitRequest(seq, 8); },
       [](R& r, F& f) {
         auto m = r.ParseWaitForExitRequest(f.content, f.header);
         return m && m->process_id() == 8u;
       }},
      {ps::WAIT_FOR_EXIT_RESPONSE, [](W& w, auto seq) { return w.sendWaitForExitResponse(seq, -1); },
       [](R& r, F& f) {
         auto m = r.ParseWaitForExitResponse(f.content, f.header);
         return m && m->exit_code() == -1;
       }},
      {ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST,
       [](W& w, auto seq) { return w.sendSetUpTavrelFilesAndDirectoriesRequest(seq); },
       [](R& r, F& f) { return r.ParseSetUpTavrelFilesAndDirectoriesRequest(f.content, f.header); }},
      {ps::UPDATE_VERSION_IN_REGISTRY_REQUEST, [](W& w, auto seq) { return w.sendUpdateVersionInRegistryRequest(seq); },
       [](R& r, F& f) { return r.ParseUpdateVersionInRegistryRequest(f.content, f.header); }},
      {ps::DELETE_LOCK_FILES_REQUEST,
       [](W& w, auto seq) {
         return w.sendDeleteLockFilesRequest(seq, {"b", "a"});
       },
       [](R& r, F& f) {
         auto m = r.ParseDeleteLockFilesRequest(f.content, f.header);
         return m && m->targets_size() == 2 && m->targets(0) == "b" && m->targets(1) == "a";
       }},
      {ps::DELETE_STALE_LOCK_FILES_REQUEST, [](W& w, auto seq) { return w.sendDeleteStaleLockFilesRequest(seq); },
       [](R& r, F& f) { return r.ParseDeleteStaleLockFilesRequest(f.content, f.header); }},
      {ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST,
       [](W& w, auto seq) { return w.sendRemoveCompatibilityFlagsRequest(seq); },
       [](R& r, F& f) { return r.ParseRemoveCompatibilityFlagsRequest(f.content, f.header); }},
      {ps::REMOVE_COMPATIBILITY_FLAGS_RESPONSE,
       [](W& w, auto seq) {
         return w.sendRemoveCompatibilityFlagsResponse(seq, {"/a", "/b"});
       },
       [](R& r, F& f) {
         auto m = r.ParseRemoveCompatibilityFlagsResponse(f.content, f.header);
         return m && m->paths_size() == 2 && m->paths(1) == "/b";
       }},
  };
}

TEST_F(ClientProtocol, EverySendWritesASignedFrameThatTheReaderParsesBack) {
  std::uint32_t seq = 100;
  for (const auto& c : sendCases()) {
    SCOPED_TRACE(ps::MessageType_Name(c.type));
    ++seq;
    ASSERT_TRUE(c.send(*writer, seq));
    const auto frame = nextFrame();
    const Header& header = frame.header;
    EXPECT_EQ(header.sort(), 4u);
    EXPECT_EQ(header.type(), static_cast<std::uint32_t>(c.type));
    ASSERT_TRUE(header.has_size());
    EXPECT_EQ(header.size(), frame.content.size());
    EXPECT_EQ(header.authentication_code().hmac(), protocols::authenticationCode(kKey, frame.content));
    if (c.type % 2 == 1) {
      EXPECT_EQ(header.oseq(), seq);
      EXPECT_FALSE(header.has_rseq());
      EXPECT_FALSE(header.has_code());
    } else {
      EXPECT_EQ(header.rseq(), seq);
      EXPECT_TRUE(header.has_code());
      EXPECT_EQ(header.code(), Header::OK);
    }
    EXPECT_TRUE(c.parsesBack(*reader, frame));
  }
}

TEST_F(ClientProtocol, GenericResponseAnswersTheRequestWithAHeaderOnly) {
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
      {ps::LAUNCH_ELEVATED_REQUEST, std::nullopt, Header::BAD_REQUEST, "bad", ps::LAUNCH_ELEVATED_RESPONSE},
      {ps::REMOVE_COMPATIBILITY_FLAGS_REQUEST, 9, Header::INTERNAL_ERROR, "", ps::REMOVE_COMPATIBILITY_FLAGS_RESPONSE},
      {ps::KILL_PROCESS_RESPONSE, 10, Header::BAD_REQUEST, "", ps::UNKNOWN_MESSAGE},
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
    EXPECT_EQ(header.rseq(), c.oseq.value_or(0));
    EXPECT_EQ(header.code(), c.code);
    EXPECT_EQ(header.has_description(), !c.description.empty());
    EXPECT_EQ(header.description(), c.description);
    EXPECT_EQ(header.has_retry_after(), c.code == Header::UNAVAILABLE);
    EXPECT_EQ(header.retry_after(), c.code == Header::UNAVAILABLE ? 1u : 0u);
    EXPECT_FALSE(header.has_size());
    EXPECT_TRUE(frame.content.empty());
  }
}

TEST_F(ClientProtocol, ReaderAcceptsEveryAnswerWithoutContent) {
  using Parse = bool (ClientProtocolReader::*)(std::string_view, const Header&) const;
  const std::vector<std::pair<ps::MessageType, Parse>> cases = {
      {ps::FIX_DIRECTORY_PRIVILEGES_REQUEST, &ClientProtocolReader::ParseFixDirectoryPrivilegesResponse},
      {ps::CREATE_DIRECTORY_REQUEST, &ClientProtocolReader::ParseCreateDirectoryResponse},
      {ps::WRITE_VULKAN_REGISTRY_KEYS_REQUEST, &ClientProtocolReader::ParseWriteVulkanRegistryKeysResponse},
      {ps::SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST,
       &ClientProtocolReader::ParseSetUpTavrelFilesAndDirectoriesResponse},
      {ps::UPDATE_VERSION_IN_REGISTRY_REQUEST, &ClientProtocolReader::ParseUpdateVersionInRegistryResponse},
      {ps::DELETE_LOCK_FILES_REQUEST, &ClientProtocolReader::ParseDeleteLockFilesResponse},
      {ps::DELETE_STALE_LOCK_FILES_REQUEST, &ClientProtocolReader::ParseDeleteStaleLockFilesResponse},
  };
  for (const auto& [requestType, parse] : cases) {
    SCOPED_TRACE(ps::MessageType_Name(requestType));
    Header request;
    request.set_sort(ps::MESSAGE_SORT);
    request.set_type(requestType);
    request.set_oseq(4);
    ASSERT_TRUE(writer->sendGenericResponse(request, Header::OK, ""));
    const auto frame = nextFrame();
    EXPECT_EQ(frame.header.type(), static_cast<std::uint32_t>(requestType) + 1);
    EXPECT_TRUE(((*reader).*parse)(frame.content, frame.header));
  }
}

TEST_F(ClientProtocol, ReaderRefusesIncompleteBadOrUnauthenticatedFrames) {
  ps::KillProcessRequest kill;
  kill.set_process_id(300);
  const std::string content = kill.SerializeAsString();
  ps::MoveAndVerifyGlobalDependencyResponse success;
  success.set_result(ps::MoveAndVerifyGlobalDependencyResponse::SUCCESS);
  std::string resultThree = success.SerializeAsString();
  resultThree[1] = 3;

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
         return r.ParseKillProcessRequest(content, header).has_value();
       },
       "Failed parsing KillProcessRequest because header.size()==4 and contentBuffer.size()==3"},
      {"content that does not parse",
       [&](auto& r) {
         const std::string truncated = content.substr(0, 2);
         return r.ParseKillProcessRequest(truncated, signedHeader(ps::KILL_PROCESS_REQUEST, truncated)).has_value();
       },
       "Failed parsing in 'KillProcessRequest'."},
      {"missing required field",
       [&](auto& r) {
         return r.ParseDeleteServiceRequest("", signedHeader(ps::DELETE_SERVICE_REQUEST, "")).has_value();
       },
       "Failed parsing in 'DeleteServiceRequest'."},
      {"result outside the enumeration",
       [&](auto& r) {
         return r
             .ParseMoveAndVerifyGlobalDependencyResponse(
                 resultThree, signedHeader(ps::MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE, resultThree))
             .has_value();
       },
       "Failed parsing in 'MoveAndVerifyGlobalDependencyResponse'."},
      {"missing authentication code",
       [&](auto& r) {
         Header header = signedHeader(ps::WAIT_FOR_EXIT_REQUEST, content);
         header.clear_authentication_code();
         return r.ParseWaitForExitRequest(content, header).has_value();
       },
       "Failed missing 'authentication_code' in 'WaitForExitRequest'."},
      {"missing hmac",
       [&](auto& r) {
         Header header = signedHeader(ps::LAUNCH_ELEVATED_RESPONSE, content);
         header.mutable_authentication_code()->clear_hmac();
         return r.ParseLaunchElevatedResponse(content, header).has_value();
       },
       "Failed missing 'hmac' value in 'LaunchElevatedResponse'."},
      {"code under another key",
       [&](auto& r) {
         return r.ParseKillProcessResponse(content, signedHeader(ps::KILL_PROCESS_RESPONSE, content, "other-key"))
             .has_value();
       },
       "Failed verification in message 'KillProcessResponse'."},
      {"code over other content",
       [&](auto& r) {
         Header header = signedHeader(ps::DELETE_STALE_LOCK_FILES_RESPONSE, content);
         header.set_size(0);
         return r.ParseDeleteStaleLockFilesResponse("", header);
       },
       "Failed verification in message 'DeleteStaleLockFilesResponse'."},
      {"content on a type without content",
       [&](auto& r) {
         Header header = signedHeader(ps::DELETE_STALE_LOCK_FILES_REQUEST, content);
         return r.ParseDeleteStaleLockFilesRequest(content, header);
       },
       "Failed to parse message 'DeleteStaleLockFilesRequest' because it has non-empty content (length=3)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.parses(*reader));
    EXPECT_TRUE(logged(c.log));
  }
  EXPECT_TRUE(reader->ParseKillProcessRequest(content, signedHeader(ps::KILL_PROCESS_REQUEST, content)).has_value());
}

TEST_F(ClientProtocol, SendOnAFailedSocketGivesFalseAndLogsWithoutTheKey) {
  readerSocket->close();
  EXPECT_FALSE(writer->sendKillProcessRequest(1, 2));
  EXPECT_TRUE(logged("Failed sending 'KillProcessRequest'"));
  EXPECT_FALSE(writer->sendGenericResponse(Header(), Header::OK, ""));
  EXPECT_FALSE(logged(kKey));
}

TEST_F(ClientProtocol, MoveAndVerifyResultOutsideTheEnumerationIsRefusedUnsent) {
  const auto unknown = static_cast<ps::MoveAndVerifyGlobalDependencyResponse_Result>(3);
  try {
    writer->sendMoveAndVerifyGlobalDependencyResponse(5, unknown);
    FAIL() << "no error";
  } catch (const error_handling::TracedError& e) {
    EXPECT_EQ(e.message(), "Unrecognized MoveAndVerifyResult: 3");
  }
  ASSERT_TRUE(writer->sendKillProcessResponse(6, true));
  EXPECT_EQ(nextFrame().header.type(), static_cast<std::uint32_t>(ps::KILL_PROCESS_RESPONSE));
}

TEST(ClientProtocolChannel, RefusesAnEmptyKey) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  StreamSocket first(fds[0]);
  StreamSocket second(fds[1]);
  EXPECT_THROW(ClientProtocolWriter(first, ""), error_handling::TracedError);
  EXPECT_THROW(ClientProtocolReader(second, ""), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::service_message_interchange
