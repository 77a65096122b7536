#pragma once
// Installer stand-ins: small shell programs that append how they were started (program, working
// folder, each argument on its own line) to a record file and exit with a given code.
//
//   writeRecordingProgram(folder / "setup.sh", record, 0);
//   runInstallers();
//   EXPECT_EQ(readRecord(record).front().arguments, (std::vector<std::string>{"--install", ...}));

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "product_modification/tests/installation_fixture.h"

namespace tavrel::product_modification::test_fixtures {

struct ProgramRun {
  std::string program;
  std::string folder;
  std::vector<std::string> arguments;
};

// Returns the program's text (for its MD5).
inline std::string writeRecordingProgram(const std::filesystem::path& path, const std::filesystem::path& record,
                                         int exitCode) {
  const std::string text =
      "#!/bin/sh\n{ echo \"program=$0\"; echo \"folder=$(pwd)\"; for argument in \"$@\"; do "
      "echo \"argument=$argument\"; done; echo end; } >> '" +
      record.string() + "'\nexit " + std::to_string(exitCode) + "\n";
  writeText(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return text;
}

inline std::vector<ProgramRun> readRecord(const std::filesystem::path& record) {
  std::vector<ProgramRun> runs;
  std::ifstream stream(record);
  ProgramRun run;
  for (std::string line; std::getline(stream, line);) {
    if (line.rfind("program=", 0) == 0) {
      run.program = line.substr(8);
    } else if (line.rfind("folder=", 0) == 0) {
      run.folder = line.substr(7);
    } else if (line.rfind("argument=", 0) == 0) {
      run.arguments.push_back(line.substr(9));
    } else if (line == "end") {
      runs.push_back(std::move(run));
      run = ProgramRun();
    }
  }
  return runs;
}

}  // namespace tavrel::product_modification::test_fixtures
