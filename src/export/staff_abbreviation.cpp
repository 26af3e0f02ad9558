// The exports' per-staff cache of abbreviated staff names, refreshed when a staff's name
// changes.
#include "export/staff_abbreviation.h"

#include <memory>
#include <string>
#include <vector>

#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_abbreviation.h"

namespace {

struct StaffAbbreviationEntry {
  std::unique_ptr<std::u16string> name;  // the name the abbreviation was made from
  std::unique_ptr<std::u16string> abbreviation;
};

// Sized once and never resized, so entry references and the returned text pointers do not move.
std::vector<StaffAbbreviationEntry> StaffAbbreviationCache(kStaffAbbreviationSlots);

}  // namespace

const TCHAR* GetStaffAbbreviation(int staff) {
  // A negative staff becomes a huge index after the cast, so at() throws for it as well.
  StaffAbbreviationEntry& entry = StaffAbbreviationCache.at(static_cast<size_t>(staff));
  const std::u16string current = staff >= 0 && staff < kScoreStreamCount
                                     ? std::u16string(g_ScoreDocument.staffNames[staff])
                                     : std::u16string();
  // A null name marks an entry not yet filled, so even an empty current name gets its abbreviation
  // made before it is returned.
  if (entry.name == nullptr || *entry.name != current) {
    entry.name = std::make_unique<std::u16string>(current);
    entry.abbreviation = std::make_unique<std::u16string>(AbbreviateStaffName(current.c_str()));
  }
  return entry.abbreviation->c_str();
}

// Frees the cached texts, so pointers handed out earlier by GetStaffAbbreviation become invalid.
void ResetStaffAbbreviationCache() {
  for (StaffAbbreviationEntry& entry : StaffAbbreviationCache) entry = StaffAbbreviationEntry();
}
