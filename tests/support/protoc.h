#pragma once
// protoc as an independent reader and writer of protocol-buffer bytes, for tests that check
// the wire form of the generated classes: `--decode_raw`, and `--encode`/`--decode` with the
// schemas of the tree.
//
//   auto raw = tavrel::test_support::runProtoc({"--decode_raw"}, bytes);              // "1: 1\n2: 3\n"
//   auto made = tavrel::test_support::runProtoc(
//       {"--proto_path=" + tavrel::test_support::sourceFolder("src/protocols"),
//        "--encode=zarn.protocols.pb.Header", "header.proto"}, "sort: 1 type: 3");
//
// Bytes travel as "08 01 10 03" texts in expectations (upper-case digits, one blank between).

#include <string>
#include <string_view>
#include <vector>

namespace tavrel::test_support {

struct ProtocResult {
  int exitCode = -1;
  std::string output;
};

// Runs protoc in a child process with `input` on its standard input and returns its standard
// output.
ProtocResult runProtoc(const std::vector<std::string>& arguments, std::string_view input);

// A folder of the source tree, given relative to its root.
std::string sourceFolder(const std::string& relative);

std::string toHex(std::string_view bytes);
std::string fromHex(std::string_view hex);

}  // namespace tavrel::test_support
