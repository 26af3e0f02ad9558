// The command-line walk that the developer tools reading options and files by hand share:
// "--help" (and, where the tool takes it, "-h"), options with a value in the next argument,
// flags, and up to a number of files. Each tool keeps its own usage and help texts and says what
// a refused line prints.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

// One option: with `take`, it takes the next argument as its value, and `take` returning false
// refuses that value; without, it is a flag that sets `*flag`.
struct ToolOption {
  const char* name;  // with its dashes: "--midi"
  std::function<bool(const char* value)> take;
  bool* flag = nullptr;
};

// Which arguments name files.
enum class ToolFileArgs {
  kPlain,            // a non-empty argument that does not start with '-'
  kPlainOrLoneDash,  // one that does not start with '-' (the empty one too), or "-"
};

struct ToolCommandLine {
  std::vector<ToolOption> options;
  std::size_t maxFiles = 0;
  ToolFileArgs fileArgs = ToolFileArgs::kPlain;
  bool shortHelp = true;  // "-h" asks for the help as "--help" does
};

enum class ToolArgsAction { kRun, kHelp, kRefused };

struct ToolArgs {
  ToolArgsAction action = ToolArgsAction::kRun;
  std::vector<const char*> files;  // in order
  const char* refused = nullptr;   // kRefused: the argument refused
};

// Reads argv[1..argc-1] from left to right. Help ends the walk at once. An option whose value is
// missing or refused, an unknown option, and a file beyond `maxFiles` refuse the line there.
inline ToolArgs ReadToolArgs(const ToolCommandLine& line, int argc, char** argv) {
  ToolArgs args;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || (line.shortHelp && std::strcmp(arg, "-h") == 0)) {
      args.action = ToolArgsAction::kHelp;
      return args;
    }
    bool taken = false;
    for (const ToolOption& option : line.options) {
      if (std::strcmp(arg, option.name) != 0) continue;
      if (!option.take) {
        *option.flag = true;
        taken = true;
      } else if (i + 1 < argc && option.take(argv[i + 1])) {
        ++i;
        taken = true;
      }
      break;
    }
    if (taken) continue;
    const bool file =
        line.fileArgs == ToolFileArgs::kPlain ? arg[0] != 0 && arg[0] != '-' : arg[0] != '-' || arg[1] == 0;
    if (file && args.files.size() < line.maxFiles) {
      args.files.push_back(arg);
      continue;
    }
    args.action = ToolArgsAction::kRefused;
    args.refused = arg;
    return args;
  }
  return args;
}

// The answer of a tool whose help is its usage line: -1 when the tool is to run; otherwise the
// usage line (`usage` writes it to the stream given) on standard output for help (status 0), or
// on standard error for a refused line or fewer than `minFiles` files (status 2).
inline int AnswerToolArgs(const ToolArgs& args, std::size_t minFiles,
                          const std::function<void(std::FILE*)>& usage) {
  if (args.action == ToolArgsAction::kHelp) {
    usage(stdout);
    return 0;
  }
  if (args.action == ToolArgsAction::kRefused || args.files.size() < minFiles) {
    usage(stderr);
    return 2;
  }
  return -1;
}
