#include "app/start_request.h"

#include <gtest/gtest.h>

#include <sstream>

namespace sembrix::app {
namespace {

TEST(ParseStart, HelpAndVersionAnswerWhereverTheyStandAndOneFolderAtMost) {
  using Kind = StartRequest::Kind;
  struct Case {
    std::vector<std::string> args;
    Kind kind;
    std::optional<std::string> folder;
    const char* error;  // a part of the error, for Kind::Error
  };
  const Case cases[] = {
      {{}, Kind::Window, std::nullopt, ""},
      {{"C:\\Games\\FS9"}, Kind::Window, "C:\\Games\\FS9", ""},
      {{"--help"}, Kind::Help, std::nullopt, ""},
      {{"-h"}, Kind::Help, std::nullopt, ""},
      {{"FS9", "--help"}, Kind::Help, std::nullopt, ""},
      {{"--version"}, Kind::Version, std::nullopt, ""},
      {{"--bogus", "--version"}, Kind::Version, std::nullopt, ""},
      {{"--", "--help"}, Kind::Window, "--help", ""},
      {{"-"}, Kind::Window, "-", ""},
      {{"--bogus"}, Kind::Error, std::nullopt, "--bogus"},
      {{"one", "two"}, Kind::Error, std::nullopt, "one host folder"},
  };
  for (const Case& c : cases) {
    std::ostringstream args;
    for (const std::string& a : c.args) args << a << ' ';
    SCOPED_TRACE(args.str());
    const StartRequest got = parse_start(c.args);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.host_folder, c.folder);
    if (c.kind == Kind::Error) {
      EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
    }
  }
}

TEST(HelpText, FitsEightyColumnsAndNamesEveryOption) {
  std::istringstream lines(help_text());
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  for (const char* option : {"--help", "--version", "HOSTFOLDER"})
    EXPECT_NE(help_text().find(option), std::string::npos) << option;
  const std::string version = version_text();
  ASSERT_EQ(version.rfind("sembrix ", 0), 0u);
  EXPECT_EQ(version.substr(8).find_first_not_of("0123456789."), version.size() - 9) << version;
}

}  // namespace
}  // namespace sembrix::app
