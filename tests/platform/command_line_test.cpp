// The programs' command lines: what is run, answered or refused, and the answers' texts and exit
// statuses; and the one-line form in which the headless host echoes message boxes.
#include "host/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/captured_stream.h"
#include "host/ui.h"

namespace {

// Command line shared by the parsing and answering tests. The empty third text of "--quiet" makes
// it a plain flag, whereas "--script" further down names SCRIPT there and so takes a value. The
// static is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const host::CommandLineSpec& Spec() {
  static const host::CommandLineSpec spec{
      "prog", "[FILE...]", "Does things.", {{"--quiet", "say less", ""}}, "Exit status: 0.\n"};
  return spec;
}

// The empty operand text is what makes the parser refuse "file" here, while "[FILE...]" in Spec()
// lets files through.
const host::CommandLineSpec& NoOperandsSpec() {
  static const host::CommandLineSpec spec{"worker", "", "Works.", {}, ""};
  return spec;
}

// Builds an argument array shaped like main's, with the program name at index 0, so {"a.wav"} is
// passed with a count of 2. The vector is taken by value, so the insertion leaves the caller's
// case table as it was. The inserted pointer borrows the spec's string, which must outlive the
// call.
host::ParsedCommandLine Parse(const host::CommandLineSpec& spec, std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), spec.program.c_str());
  return host::CommandLine_Parse(spec, static_cast<int>(arguments.size()), arguments.data());
}

using Captured = melo_test::CapturedStream;

TEST(CommandLineTest, ParsesOptionsOperandsAndTheirEnd) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    host::CommandAction action;
    std::vector<std::string> options;
    std::vector<std::string> operands;
  };
  using A = host::CommandAction;
  const std::vector<Case> cases = {
      {"nothing", {}, A::kRun, {}, {}},
      {"option and files", {"a.wav", "--quiet", "b.wav"}, A::kRun, {"--quiet"}, {"a.wav", "b.wav"}},
      {"dash alone is a file", {"-"}, A::kRun, {}, {"-"}},
      {"after --, dashes are files", {"--", "--help", "-x"}, A::kRun, {}, {"--help", "-x"}},
      {"help wins over what follows", {"a.wav", "--help", "--bogus"}, A::kHelp, {}, {}},
      {"version", {"--version"}, A::kVersion, {}, {}},
      {"unknown option", {"a.wav", "--bogus", "--help"}, A::kUsageError, {}, {}},
      {"short option", {"-h"}, A::kUsageError, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const host::ParsedCommandLine parsed = Parse(Spec(), c.arguments);
    EXPECT_EQ(parsed.action, c.action);
    // Options and operands are compared for runs only, so the empty lists in the help, version and
    // error rows check nothing.
    if (c.action == A::kRun) {
      EXPECT_EQ(parsed.options, c.options);
      EXPECT_EQ(parsed.operands, c.operands);
    }
  }
  EXPECT_TRUE(Parse(Spec(), {"--quiet"}).Has("--quiet"));
  EXPECT_FALSE(Parse(Spec(), {}).Has("--quiet"));
  // An option with a value takes the next argument, even one that looks like an option.
  static const host::CommandLineSpec valued{
      "prog", "[FILE...]", "Does things.", {{"--script", "play a script", "SCRIPT"}}, ""};
  const host::ParsedCommandLine withValue = Parse(valued, {"a.wav", "--script", "--odd name", "b.wav"});
  EXPECT_EQ(withValue.action, A::kRun);
  EXPECT_EQ(withValue.Value("--script"), "--odd name");
  EXPECT_EQ(withValue.operands, (std::vector<std::string>{"a.wav", "b.wav"}));
  // With "--script" last there is no next argument to take, and the error names the missing value
  // by the spec's own word for it.
  const host::ParsedCommandLine missing = Parse(valued, {"--script"});
  EXPECT_EQ(missing.action, A::kUsageError);
  EXPECT_EQ(missing.error, "option '--script' needs SCRIPT");
  const host::ParsedCommandLine extra = Parse(NoOperandsSpec(), {"file"});
  EXPECT_EQ(extra.action, A::kUsageError);
  EXPECT_EQ(extra.error, "takes no arguments ('file' given)");
}

// --help and --version answer on standard output with status 0; a refused command line says
// what was wrong and gives the usage line on standard error with status 2; a run is not answered.
TEST(CommandLineTest, AnswersWithTextsAndExitStatuses) {
  struct Case {
    std::vector<const char*> arguments;
    // -1 stands for a command line that is not answered, as in the "a.wav" row, where both streams
    // must stay empty.
    int status;
    std::string out;
    std::string err;
  };
  // The same line opens the help text on standard output and closes a refusal on standard error.
  const std::string usage = "usage: prog [--help] [--version] [--quiet] [FILE...]\n";
  const std::vector<Case> cases = {
      {{"--version"}, 0, std::string("prog ") + host::CommandLine_Version() + "\n", ""},
      {{"--help"},
       0,
       usage + "Does things.\n\n"
               "  --help       show this help and exit\n"
               "  --version    show the version and exit\n"
               "  --quiet      say less\n\n"
               "Exit status: 0.\n",
       ""},
      {{"--bogus"}, 2, "", "prog: unknown option '--bogus'\n" + usage},
      {{"a.wav"}, -1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
    // New captures for each case keep one answer's text out of the next comparison.
    Captured out;
    Captured err;
    EXPECT_EQ(host::CommandLine_Answer(Spec(), Parse(Spec(), c.arguments), out.stream(), err.stream()),
              c.status);
    EXPECT_EQ(out.Text(), c.out);
    EXPECT_EQ(err.Text(), c.err);
  }
  // The version row builds its expected text from this same function, so it would still pass if
  // the version were empty; this check would not.
  EXPECT_STRNE(host::CommandLine_Version(), "");
}

// Each alert the headless host shows becomes one line on the echo stream, with its title.
TEST(CommandLineTest, HeadlessAlertsEchoAsOneLineEach) {
  // Alerts recorded by earlier tests would upset the count of three at the end.
  host::ui::UI_ResetForTests();
  Captured echo;
  host::ui::Headless_EchoAlerts(echo.stream());
  host::ui::Alert alert;
  alert.title = u"Melograver Error";
  alert.message = u"Could not open the file /x/ä.wav";
  alert.informativeText = u"First line\nsecond line";
  alert.buttons = {u"OK"};
  host::ui::RunAlert(alert);
  // Without a title and informative text, the second line must hold the message alone, with no
  // leading ": " and no trailing space.
  alert.title.clear();
  alert.informativeText.clear();
  host::ui::RunAlert(alert);
  // Detaching the stream stops the echo but not the recording: the third alert adds no line, yet
  // three are counted. It also ends the host's use of a stream that belongs to this test's local
  // capture.
  host::ui::Headless_EchoAlerts(nullptr);
  host::ui::RunAlert(alert);
  EXPECT_EQ(echo.Text(),
            "Melograver Error: Could not open the file /x/ä.wav First line second line\n"
            "Could not open the file /x/ä.wav\n");
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 3u);
  host::ui::UI_ResetForTests();
}

}  // namespace
