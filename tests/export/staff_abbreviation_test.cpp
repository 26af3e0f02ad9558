// The staff abbreviation cache: one abbreviation per name, made again after a rename.
#include "export/staff_abbreviation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/score_fixture.h"
#include "score/files/score_file.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/staff_abbreviation.h"

namespace {

TEST(StaffAbbreviation, CachedUntilTheNameChanges) {
  ResetStaffAbbreviationCache();
  score_test::ScoreFixture().Staff(u"Violoncello", "").Staff(u"Flute", "").Apply();
  const TCHAR* first = GetStaffAbbreviation(1);
  EXPECT_EQ(std::u16string(first), u"Vc.");
  AbbreviateStaffName(u"Something else");  // the shared buffer changes, the cached text does not
  const TCHAR* again = GetStaffAbbreviation(1);
  EXPECT_EQ(again, first);
  EXPECT_EQ(std::u16string(again), u"Vc.");
  EXPECT_EQ(std::u16string(GetStaffAbbreviation(2)), u"Fl.");

  const std::u16string renamed = u"Double Bass";
  std::copy(renamed.begin(), renamed.end() + 1, g_ScoreDocument.staffNames[1]);
  EXPECT_EQ(std::u16string(GetStaffAbbreviation(1)), u"Cb.");
  EXPECT_EQ(std::u16string(GetStaffAbbreviation(66)), u"");
  EXPECT_THROW(GetStaffAbbreviation(67), std::out_of_range);
  ResetStaffAbbreviationCache();
}

}  // namespace
