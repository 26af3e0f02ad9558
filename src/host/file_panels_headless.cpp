// The scripted user's answers to the open and save panels (file_panels.h): a queue of chosen
// paths with their pop-up formats and a queue of option clicks, and the record of each panel
// answered.
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <mutex>

#include "host/file_panels.h"
#include "host/ui.h"

namespace host::ui {
namespace {

struct QueuedAnswer {
  std::string path;
  std::string format;
};
struct QueuedOption {
  std::string name;
  bool on = false;
};

struct PanelState {
  std::mutex lock;
  std::deque<QueuedAnswer> answers;
  std::vector<QueuedOption> options;
  std::vector<PanelRecord> records;
};

PanelState& Panels() {
  static PanelState state;
  return state;
}

bool SameExtension(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The extension of the path's file name, without the dot; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

int FormatIndex(const std::vector<PanelFormat>& formats, const std::string& extension) {
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (SameExtension(formats[i].extension, extension)) return static_cast<int>(i);
  }
  return -1;
}

bool Allowed(const std::vector<std::string>& allowed, const std::string& extension) {
  return allowed.empty() || std::any_of(allowed.begin(), allowed.end(),
                                        [&](const std::string& e) { return SameExtension(e, extension); });
}

std::vector<std::string> Extensions(const FilePanelRequest& request) {
  std::vector<std::string> extensions;
  for (const PanelFormat& format : request.formats) extensions.push_back(format.extension);
  return extensions;
}

// Clicks the queued buttons in order; a button not shown or disabled is named on the echo stream.
void ClickOptions(FilePanelClient& client, const std::vector<QueuedOption>& clicks) {
  for (const QueuedOption& click : clicks) {
    const std::vector<PanelOption> shown = client.Options();
    const auto button = std::find_if(shown.begin(), shown.end(),
                                     [&](const PanelOption& option) { return option.name == click.name; });
    if (button == shown.end()) {
      Headless_EchoLine("the save panel shows no option " + click.name);
    } else if (!button->enabled) {
      Headless_EchoLine("the save panel's option " + click.name + " is disabled");
    } else if (button->kind == PanelOptionKind::kChoice && !click.on) {
      Headless_EchoLine("the save panel's choice " + click.name + " can only be turned on");
    } else if (button->on != click.on || button->kind == PanelOptionKind::kChoice) {
      client.PressOption(click.name, click.on);
    }
  }
}

}  // namespace

void Headless_QueuePanelAnswer(const std::string& path, const std::string& format) {
  PanelState& state = Panels();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.push_back({path, format});
}

void Headless_QueuePanelOption(const std::string& name, bool on) {
  PanelState& state = Panels();
  std::lock_guard<std::mutex> guard(state.lock);
  state.options.push_back({name, on});
}

std::size_t Headless_QueuedPanelAnswers() {
  PanelState& state = Panels();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.answers.size();
}

FilePanelResult Headless_AnswerPanel(const FilePanelRequest& request) {
  PanelState& state = Panels();
  QueuedAnswer answer;
  std::vector<QueuedOption> clicks;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.answers.empty()) {
      answer = state.answers.front();
      state.answers.pop_front();
    }
    // The clicks queued before this panel belong to it, answered or not.
    if (!request.open) clicks.swap(state.options);
  }
  PanelRecord record;
  record.open = request.open;
  record.folder = request.folder;
  record.formats = request.formats;
  record.formatPopup = request.formatPopup;
  FilePanelClient* client = request.client;
  if (client != nullptr) {
    record.nameField = client->NameField();
    record.optionsShown = client->Options();
  }
  FilePanelResult result;
  if (!answer.path.empty()) {
    int index = answer.format.empty() ? FormatIndex(request.formats, ExtensionOf(answer.path))
                                      : FormatIndex(request.formats, answer.format);
    if (!answer.format.empty() && index < 0) {
      Headless_EchoLine("the panel offers no format " + answer.format);
    } else {
      index = std::max(index, 0);
      if (request.formatPopup && client != nullptr) client->SelectFormat(index);
      if (client != nullptr) ClickOptions(*client, clicks);
      const std::string path = std::filesystem::absolute(answer.path).lexically_normal().string();
      // An open panel cannot choose a file of a type it does not offer; what a save panel's name
      // lacks is its owner's to mend (the name as typed is handed over).
      result.ok =
          !request.open ||
          Allowed(client != nullptr ? client->AllowedExtensions() : Extensions(request), ExtensionOf(path));
      if (result.ok) result.paths.push_back(path);
      result.formatIndex = index;
    }
  }
  if (client != nullptr) record.optionsAnswered = client->Options();
  record.result = result;
  std::lock_guard<std::mutex> guard(state.lock);
  state.records.push_back(record);
  return result;
}

std::vector<PanelRecord> Headless_Panels() {
  PanelState& state = Panels();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.records;
}

void Headless_ResetPanels() {
  PanelState& state = Panels();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.clear();
  state.options.clear();
  state.records.clear();
}

}  // namespace host::ui
