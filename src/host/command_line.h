// The command lines of both programs: the desktop's way of handing a program its options and the
// documents to open (the Linux stand-in for the open-document requests a desktop sends).
//
// Every program answers "--help" and "--version" (on standard output, status 0), refuses an
// unknown option or an operand it does not take with its usage line on standard error (status
// 2), and takes "--" as the end of its options. Options are long options without values.
//
// Global records: none.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace host {

// Exit statuses shared by the programs.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the program ran, but something it was given failed
inline constexpr int kExitUsage = 2;    // the command line itself was refused

// One option a program accepts besides "--help" and "--version".
struct CommandOption {
  std::string name;   // with its dashes: "--headless"
  std::string help;   // one line for --help
  std::string value;  // the name of the value it takes ("FILE"), given as the next argument; empty: none
};

// What a program's command line looks like.
struct CommandLineSpec {
  std::string program;   // "melograver"
  std::string operands;  // the synopsis of its operands ("[FILE...]"); empty: it takes none
  std::string summary;   // one line saying what the program does
  std::vector<CommandOption> options;
  std::string details;  // further lines of --help (operands, exit statuses), may be empty
};

enum class CommandAction { kRun, kHelp, kVersion, kUsageError };

struct ParsedCommandLine {
  CommandAction action = CommandAction::kRun;
  std::vector<std::string> options;   // the accepted options given, in order
  std::vector<std::string> values;    // each option's value ("" for options without one)
  std::vector<std::string> operands;  // everything else, in order
  std::string error;                  // kUsageError: what was refused
  bool Has(const std::string& option) const;
  // The value given with the option's last use; empty when it was not given.
  std::string Value(const std::string& option) const;
};

// Makes a write beyond the process's file-size limit (`ulimit -f`) fail with EFBIG instead of
// ending the program with SIGXFSZ, so that the writer reports the failure and removes its
// temporary file. Idempotent; CommandLine_Parse calls it, so every program's main does.
void IgnoreFileSizeSignal();

// Calls IgnoreFileSizeSignal, then reads argv[1..argc-1] from left to right (an option that takes a value
// takes the next argument; a missing value is a usage error): the first "--help" or "--version" decides the
// action (later arguments are then not looked at); an unknown option, or an operand for a program that takes
// none, is a usage error. A lone "-" is an operand.
ParsedCommandLine CommandLine_Parse(const CommandLineSpec& spec, int argc, const char* const* argv);

// "usage: <program> [--help] [--version] [<option>]... <operands>" and a line end.
void CommandLine_PrintUsage(const CommandLineSpec& spec, std::FILE* stream);

// Answers what the program does not run for: --help and --version on `out` (status 0), a usage
// error as "<program>: <error>" and the usage line on `err` (status 2). -1 when the program is
// to run.
int CommandLine_Answer(const CommandLineSpec& spec, const ParsedCommandLine& parsed, std::FILE* out,
                       std::FILE* err);

// The version both programs report (the project's version).
const char* CommandLine_Version();

}  // namespace host
