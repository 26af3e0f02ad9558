// Command-line parsing, the answers to --help, --version and refused command lines, and the
// file-size signal that every program ignores.
#include "host/command_line.h"

#include <algorithm>
#include <csignal>

namespace host {
namespace {

constexpr const char* kHelp = "--help";
constexpr const char* kVersion = "--version";

// A lone "-" and an empty argument are not options, so they count as operands.
bool IsOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Matches the whole name, so "--size=3" does not find "--size". The pointer leads into `spec` and
// is valid as long as its option list is unchanged.
const CommandOption* Accepted(const CommandLineSpec& spec, const std::string& option) {
  auto found = std::find_if(spec.options.begin(), spec.options.end(),
                            [&option](const CommandOption& accepted) { return accepted.name == option; });
  return found == spec.options.end() ? nullptr : &*found;
}

// Builds a fresh result, so options and operands gathered before the error are dropped.
ParsedCommandLine Refuse(std::string error) {
  ParsedCommandLine parsed;
  parsed.action = CommandAction::kUsageError;
  parsed.error = std::move(error);
  return parsed;
}

}  // namespace

bool ParsedCommandLine::Has(const std::string& option) const {
  return std::find(options.begin(), options.end(), option) != options.end();
}

// The last occurrence wins: "--size 3 --size 5" gives "5". An absent option and one without a
// value both give an empty string.
std::string ParsedCommandLine::Value(const std::string& option) const {
  std::string value;
  for (std::size_t i = 0; i < options.size() && i < values.size(); ++i) {
    if (options[i] == option) value = values[i];
  }
  return value;
}

// With the signal ignored, a write past the file-size limit fails with an error the caller can
// handle, instead of ending the process.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

ParsedCommandLine CommandLine_Parse(const CommandLineSpec& spec, int argc, const char* const* argv) {
  // Every program's main parses its command line first: the earliest common point.
  IgnoreFileSizeSignal();
  ParsedCommandLine parsed;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i] != nullptr ? argv[i] : "";
    // Later arguments are operands even with a leading dash, including a second "--".
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && IsOption(argument)) {
      // Ends parsing at once, so later mistakes go unnoticed, but an unknown option earlier on the
      // line is refused first.
      if (argument == kHelp || argument == kVersion) {
        parsed.action = argument == kHelp ? CommandAction::kHelp : CommandAction::kVersion;
        return parsed;
      }
      const CommandOption* option = Accepted(spec, argument);
      if (option == nullptr) return Refuse("unknown option '" + argument + "'");
      std::string value;
      if (!option->value.empty()) {
        if (i + 1 >= argc || argv[i + 1] == nullptr)
          return Refuse("option '" + argument + "' needs " + option->value);
        // Takes the next argument whatever it looks like: after an option that needs a value,
        // "--help" is that value.
        value = argv[++i];
      }
      parsed.options.push_back(argument);
      // Pushed even when empty, to keep both lists in step for Value.
      parsed.values.push_back(value);
      continue;
    }
    if (spec.operands.empty()) return Refuse("takes no arguments ('" + argument + "' given)");
    parsed.operands.push_back(argument);
  }
  return parsed;
}

void CommandLine_PrintUsage(const CommandLineSpec& spec, std::FILE* stream) {
  std::string line = "usage: " + spec.program + " [--help] [--version]";
  for (const CommandOption& option : spec.options) {
    line += " [" + option.name + (option.value.empty() ? "" : " " + option.value) + "]";
  }
  if (!spec.operands.empty()) line += " " + spec.operands;
  std::fprintf(stream, "%s\n", line.c_str());
}

// Returns -1 when the program should go on and run, otherwise its exit code. Errors go to `err`,
// requested answers to `out`.
int CommandLine_Answer(const CommandLineSpec& spec, const ParsedCommandLine& parsed, std::FILE* out,
                       std::FILE* err) {
  switch (parsed.action) {
    case CommandAction::kRun:
      return -1;
    case CommandAction::kVersion:
      std::fprintf(out, "%s %s\n", spec.program.c_str(), CommandLine_Version());
      return kExitOk;
    case CommandAction::kUsageError:
      std::fprintf(err, "%s: %s\n", spec.program.c_str(), parsed.error.c_str());
      CommandLine_PrintUsage(spec, err);
      return kExitUsage;
    case CommandAction::kHelp:
      break;
  }
  CommandLine_PrintUsage(spec, out);
  std::fprintf(out, "%s\n\n", spec.summary.c_str());
  const auto row = [out](const std::string& name, const std::string& help) {
    // Names are padded to 12 characters; longer ones are not cut but push their help text right.
    std::fprintf(out, "  %-12s %s\n", name.c_str(), help.c_str());
  };
  row(kHelp, "show this help and exit");
  row(kVersion, "show the version and exit");
  for (const CommandOption& option : spec.options) {
    row(option.name + (option.value.empty() ? "" : " " + option.value), option.help);
  }
  if (!spec.details.empty()) std::fprintf(out, "\n%s", spec.details.c_str());
  return kExitOk;
}

const char* CommandLine_Version() { return MELO_VERSION; }

}  // namespace host
