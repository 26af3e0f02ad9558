// The dialog forms' helpers, the scripted answers to coming dialogs and the records of the dialogs
// run (dialog_forms.h).
#include "host/dialog_forms.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <mutex>

namespace host::ui {
namespace {

// Turns scripted text into dialog field values and keeps the record behind it: queued answers,
// queued screenshots, finished runs and refusals. ParseDialogAnswer splits a line into values and
// a button. Once queued and taken, ApplyDialogAnswerValues passes each value through
// DialogField_ValueFromText, stores it in the form and then tells the controller. The functions
// that touch the record take its lock themselves, while the form helpers work only on what they
// are passed.
struct DialogState {
  std::mutex lock;
  std::deque<DialogAnswer> answers;
  std::map<std::string, std::deque<std::string>> screenshots;
  std::vector<DialogRecord> records;
  std::size_t refusals = 0;
  std::string lastRefusal;
};

// Built on first use and returned unlocked: callers must hold `lock` before touching the other
// members.
DialogState& State() {
  static DialogState state;
  return state;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes of
// UTF-8 text can be.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether the whole of `text` is a decimal number (an optional minus sign); its value in `number`.
bool WholeNumber(const std::string& text, long* number) {
  // Nine characters, the minus sign included, always fit a long, so std::stol below cannot throw
  // for range. Longer text is refused, even "0000000001".
  if (text.empty() || text.size() > 9) return false;
  std::size_t start = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits.
  if (start == text.size()) return false;
  for (std::size_t i = start; i < text.size(); ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  *number = std::stol(text);
  return true;
}

// Takes the lock itself, so it must not be called with the lock held: the mutex is not recursive.
void NoteRefusal(const std::string& why) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  ++state.refusals;
  state.lastRefusal = why;
}

}  // namespace

DialogField* DialogForm::Find(const std::string& fieldName) {
  for (DialogField& field : fields)
    if (field.name == fieldName) return &field;
  return nullptr;
}

const DialogField* DialogForm::Find(const std::string& fieldName) const {
  for (const DialogField& field : fields)
    if (field.name == fieldName) return &field;
  return nullptr;
}

// Only computes the text to store; the caller changes the field. `value` is written only on
// success.
bool DialogField_ValueFromText(const DialogField& field, const std::string& text, std::string* value,
                               std::string* why) {
  if (!field.shown || !field.enabled) {
    *why = "the field " + field.name + " is " + (field.shown ? "disabled" : "hidden");
    return false;
  }
  switch (field.kind) {
    case DialogFieldKind::Check: {
      const std::string word = Lower(text);
      if (word == "on" || word == "true" || word == "yes" || word == "1") {
        *value = "1";
      } else if (word == "off" || word == "false" || word == "no" || word == "0") {
        *value = "0";
      } else {
        *why = "the check box " + field.name + " is on or off, not " + text;
        return false;
      }
      return true;
    }
    case DialogFieldKind::List:
    case DialogFieldKind::Choice: {
      long row = -1;
      // An index wins over a row's text: with rows "2", "1", "0", the text "2" picks row 2, which
      // reads "0". A number outside the range falls through to the text search, so with rows "50"
      // and "100", "100" gives "1".
      if (WholeNumber(text, &row) && row >= 0 && row < static_cast<long>(field.rows.size())) {
        *value = std::to_string(row);
        return true;
      }
      // Of rows with equal text the first is found; the others can be reached only by index.
      const auto found = std::find(field.rows.begin(), field.rows.end(), text);
      if (found == field.rows.end()) {
        *why = "the list " + field.name + " has no row " + text;
        return false;
      }
      *value = std::to_string(found - field.rows.begin());
      return true;
    }
    case DialogFieldKind::Label:
      *why = "the field " + field.name + " cannot be changed";
      return false;
    case DialogFieldKind::Text:
      *value = text;
      return true;
    // Success without a new value still counts as a press, because ApplyDialogAnswerValues then
    // calls FieldChanged.
    case DialogFieldKind::Button:
    case DialogFieldKind::Image:
      *value = field.value;
      return true;
    case DialogFieldKind::Stepper: {
      long number = 0;
      if (!WholeNumber(text, &number) || number < field.lowest || number > field.highest) {
        *why = "the stepper " + field.name + " takes a whole number from " + std::to_string(field.lowest) +
               " to " + std::to_string(field.highest) + ", not " + text;
        return false;
      }
      *value = std::to_string(number);
      return true;
    }
    case DialogFieldKind::Drawing: {
      // Splits at the first comma; a second one lands in the Y part and fails WholeNumber. The
      // size is exclusive: a view 100 wide takes X from 0 to 99.
      const std::size_t comma = text.find(',');
      long x = -1, y = -1;
      if (comma == std::string::npos || !WholeNumber(text.substr(0, comma), &x) ||
          !WholeNumber(text.substr(comma + 1), &y) || x < 0 || y < 0 || x >= field.widthPx ||
          y >= field.heightPx) {
        *why = "the view " + field.name + " takes a point X,Y within " + std::to_string(field.widthPx) + "x" +
               std::to_string(field.heightPx) + ", not " + text;
        return false;
      }
      *value = std::to_string(x) + "," + std::to_string(y);
      return true;
    }
  }
  return false;
}

// For example, `title="My song" ok` becomes the words `title=My song` and `ok`: one value and the
// button. `answer` is untouched on failure.
bool ParseDialogAnswer(const std::string& text, DialogAnswer* answer) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      // Quotes are dropped and may open mid-word. Marking the word as begun lets "" yield an empty
      // word.
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return false;
  if (inWord) words.push_back(word);
  if (words.empty() || words.back().find('=') != std::string::npos) return false;
  DialogAnswer parsed;
  parsed.button = words.back();
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    // Only the first "=" splits, so "a=b=c" sets a to "b=c"; "=b" has no name and is refused.
    const std::size_t equals = words[i].find('=');
    if (equals == std::string::npos || equals == 0) return false;
    parsed.values.emplace_back(words[i].substr(0, equals), words[i].substr(equals + 1));
  }
  *answer = parsed;
  return true;
}

void Headless_QueueDialogAnswer(const DialogAnswer& answer) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.push_back(answer);
}

std::size_t Headless_QueuedDialogAnswers() {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.answers.size();
}

// Test and removal share one lock, so two callers cannot take the same answer.
bool Headless_TakeDialogAnswer(DialogAnswer* answer) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.answers.empty()) return false;
  *answer = state.answers.front();
  state.answers.pop_front();
  return true;
}

// Nothing is rolled back on failure: earlier values stay set and the controller has already heard
// of them.
bool ApplyDialogAnswerValues(DialogForm& form, DialogController& controller, const DialogAnswer& answer,
                             std::string* why) {
  for (const auto& [name, text] : answer.values) {
    const DialogField* field = form.Find(name);
    if (field == nullptr) {
      *why = "the dialog " + form.name + " has no field " + name;
      return false;
    }
    std::string value;
    if (!DialogField_ValueFromText(*field, text, &value, why)) return false;
    DialogField* changed = form.Find(name);
    changed->value = value;
    if (changed->kind == DialogFieldKind::Text) changed->selectionStart = -1;  // typed: the caret after it
    // Reset before FieldChanged, so that a selection the controller sets there survives.
    changed->selectionLength = 0;
    controller.FieldChanged(form, name);
    // Returns true with values left unset; callers check `closeRequested` before pressing a
    // button.
    if (form.closeRequested) return true;
  }
  return true;
}

void Headless_QueueDialogScreenshot(const std::string& dialogName, const std::string& path) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.screenshots[dialogName].push_back(path);
}

bool Headless_TakeDialogScreenshot(const std::string& dialogName, std::string* path) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  auto found = state.screenshots.find(dialogName);
  // A name's queue stays in the map after its last path is taken, hence the second test.
  if (found == state.screenshots.end() || found->second.empty()) return false;
  *path = found->second.front();
  found->second.pop_front();
  return true;
}

std::vector<DialogRecord> Headless_Dialogs() {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.records;
}

void Headless_RecordDialog(const DialogRecord& record) {
  // Must come before the guard below: NoteRefusal locks the same mutex and would deadlock.
  if (!record.refusal.empty()) NoteRefusal(record.refusal);
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.records.push_back(record);
}

std::size_t Headless_DialogRefusals(std::string* last) {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (last != nullptr) *last = state.lastRefusal;
  return state.refusals;
}

std::string DialogForm_Dump(const DialogForm& form) {
  std::string text = "dialog " + form.name + ": " + form.title + "\n";
  for (const DialogField& field : form.fields) {
    if (!field.shown || field.kind == DialogFieldKind::Button || field.kind == DialogFieldKind::Image ||
        field.kind == DialogFieldKind::Drawing)
      continue;
    std::string value = field.value;
    if (field.kind == DialogFieldKind::List || field.kind == DialogFieldKind::Choice) {
      long row = -1;
      // An index of "-1", or one outside the rows, prints as empty text.
      value = WholeNumber(field.value, &row) && row >= 0 && row < static_cast<long>(field.rows.size())
                  ? field.rows[static_cast<std::size_t>(row)]
                  : "";
    }
    // Keeps each field on one line of the dump.
    std::replace(value.begin(), value.end(), '\n', ' ');
    text += field.name + ": " + value + (field.enabled ? "" : " (disabled)") + "\n";
  }
  return text;
}

void Headless_ResetDialogAnswers() {
  DialogState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers.clear();
  state.screenshots.clear();
  state.records.clear();
  state.refusals = 0;
  state.lastRefusal.clear();
}

}  // namespace host::ui
