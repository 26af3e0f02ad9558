// Abbreviating staff names from the instrument-name lists of the message texts, or by
// cutting every word to three characters.
#include "score/staff/staff_abbreviation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/text/text.h"
#include "score/score_document.h"
#include "score/theory/chord_symbols.h"

namespace {

// Room for one list as the message table gives it; a longer one is read up to here.
constexpr int kListUnits = 32768;
constexpr const char* kListKeys[] = {"instrtext", "instrtextD", "instrtextI"};

struct InstrumentName {
  std::u16string name;  // lowered
  std::u16string abbreviation;
  bool hasAbbreviation = false;
};

struct InstrumentNameLists {
  bool loaded = false;
  std::vector<std::vector<InstrumentName>> lists;
};

InstrumentNameLists g_InstrumentNameLists;

// Reads the records of one list; stops at the list's end mark or at a record cut off by the end
// of the units.
std::vector<InstrumentName> ParseList(const TCHAR* units, size_t count) {
  std::vector<InstrumentName> records;
  size_t at = 0;
  const auto readText = [&](std::u16string* out) {
    while (at < count && units[at] != 0) out->push_back(units[at++]);
    if (at >= count) return false;
    ++at;  // the 0
    return true;
  };
  while (at < count && units[at] != 0) {
    InstrumentName record;
    if (!readText(&record.name)) break;
    if (at < count && units[at] == 1) {
      ++at;
    } else {
      if (!readText(&record.abbreviation)) break;
      record.hasAbbreviation = true;
      while (at < count && units[at] != 1) ++at;
      if (at >= count) break;
      ++at;
    }
    if (at < count && (units[at] == 2 || units[at] == 3)) at += 2;
    LowerCaseText(record.name.data());
    if (!record.name.empty()) records.push_back(std::move(record));
  }
  return records;
}

void EnsureLoaded() {
  if (!g_InstrumentNameLists.loaded) LoadInstrumentNameLists();
}

bool IsRuleSpace(TCHAR c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

TCHAR g_Abbreviation[kStaffNameUnits * 2];
constexpr size_t kAbbreviationLimit = sizeof g_Abbreviation / sizeof g_Abbreviation[0] - 1;

// Every word cut to three characters, "." when it went on.
void AbbreviateByRule(const TCHAR* fullName) {
  size_t out = 0;
  size_t inWord = 0;
  for (size_t i = 0; fullName[i] != 0 && out < kAbbreviationLimit; ++i) {
    const TCHAR c = fullName[i];
    if (IsRuleSpace(c) || c == u'-') {
      g_Abbreviation[out++] = c;
      inWord = 0;
      continue;
    }
    ++inWord;
    if (inWord <= 3) g_Abbreviation[out++] = c;
    if (inWord == 3) {
      const TCHAR next = fullName[i + 1];
      if (next != 0 && !IsRuleSpace(next) && out < kAbbreviationLimit) g_Abbreviation[out++] = u'.';
    }
  }
  g_Abbreviation[out] = 0;
}

}  // namespace

bool IsWordChar(TCHAR unit) { return Char_IsAlnum(unit) || Char_IsIdeogram(unit); }

void LoadInstrumentNameLists() {
  g_InstrumentNameLists.lists.clear();
  std::vector<TCHAR> units(kListUnits);
  for (const char* key : kListKeys) {
    std::fill(units.begin(), units.end(), 0);
    Msg_LookupKey(key, units.data(), kListUnits);
    // A key the tables do not hold comes back as its own text: no list.
    const std::u16string keyText(key, key + std::char_traits<char>::length(key));
    if (std::u16string(units.data()) == keyText) continue;
    g_InstrumentNameLists.lists.push_back(ParseList(units.data(), units.size()));
  }
  g_InstrumentNameLists.loaded = true;
}

void ResetInstrumentNameListsForTests() { g_InstrumentNameLists = InstrumentNameLists(); }

const TCHAR* AbbreviateStaffName(const TCHAR* fullName) {
  g_Abbreviation[0] = 0;
  if (fullName == nullptr || fullName[0] == 0) return g_Abbreviation;
  EnsureLoaded();
  std::u16string lowered(fullName);
  LowerCaseText(lowered.data());
  const size_t length = lowered.size();
  // Word starts: 0, then the first word character after each run of other characters.
  std::vector<size_t> starts = {0};
  for (size_t i = 1; i < length; ++i) {
    if (IsWordChar(lowered[i]) && !IsWordChar(lowered[i - 1])) starts.push_back(i);
  }
  const InstrumentName* best = nullptr;
  size_t bestAt = 0;
  for (const std::vector<InstrumentName>& list : g_InstrumentNameLists.lists) {
    for (const InstrumentName& record : list) {
      const size_t bestLength = best != nullptr ? best->name.size() : 0;
      if (record.name.size() <= bestLength) continue;
      for (const size_t at : starts) {
        if (at + record.name.size() > length) break;
        if (lowered.compare(at, record.name.size(), record.name) != 0) continue;
        if (record.hasAbbreviation) {
          best = &record;
          bestAt = at;
        }
        break;
      }
    }
  }
  if (best == nullptr) {
    AbbreviateByRule(fullName);
    return g_Abbreviation;
  }
  std::u16string result(fullName, bestAt);
  result += best->abbreviation;
  result += std::u16string(fullName + bestAt + best->name.size());
  const size_t units = std::min(result.size(), kAbbreviationLimit);
  std::copy_n(result.data(), units, g_Abbreviation);
  g_Abbreviation[units] = 0;
  return g_Abbreviation;
}
