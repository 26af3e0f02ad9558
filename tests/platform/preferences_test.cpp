/*
 * Checks the preference store from its calls down to the bytes on disk. Values are written through
 * the Reg_ setters into a key file under the domain's folder, and read back through getters that
 * take a fallback. Reg_ResetForTests drops what is in memory, so a read after it must come from
 * the file; tests that write the file directly need that reset before the store sees the new text.
 * The later tests damage the file or make writes fail, and check that stored values and the user's
 * bytes survive.
 */
#include "platform/files/preferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/written_files.h"
#include "host/preference_files.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;

fs::path OwnFile() { return fs::path(Reg_DomainFolder(kRegApplicationDomain)) / kRegFileName; }
fs::path SiblingFile() { return fs::path(Reg_DomainFolder(kRegSiblingDomain)) / kRegFileName; }

// Binary mode keeps line ends as they are, so that comparisons are byte for byte. A missing file
// reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Goes round the store: it replaces the whole file, and the store's memory knows nothing of it.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Copies the result into a string of its own, because the getter's buffer is overwritten by the
// next call. The default fallback is a text the tests don't store, so seeing it means that nothing
// was found.
std::u16string Get(const TCHAR* name, const TCHAR* fallback = u"default") {
  return Reg_GetString(1, name, fallback, 1);
}

// Each test starts with an empty store and without the folders of the program and its sibling. The
// worker's folder is not cleared here; the test that uses it clears it itself.
class PreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    Reg_ResetForTests();
    std::error_code ignored;
    fs::remove_all(fs::path(Reg_DomainFolder(kRegApplicationDomain)), ignored);
    fs::remove_all(fs::path(Reg_DomainFolder(kRegSiblingDomain)), ignored);
  }
  void TearDown() override { Reg_ResetForTests(); }
};

TEST_F(PreferencesTest, SettingsReadTheirDefaultUntilWrittenThenSurviveARestart) {
  const RegHandle section = Reg_OpenSection(u"General settings", 1);
  EXPECT_EQ(section, 1);
  EXPECT_EQ(Get(u"TL Default Instrument", u"Piano"), u"Piano");
  EXPECT_EQ(Reg_GetInt(section, u"Auto save period", 5, 1), 5);
  EXPECT_FALSE(fs::exists(OwnFile())) << "reading never creates the file";

  ASSERT_TRUE(Reg_SetString(section, u"TL Default Instrument", u"Cello", 1));
  ASSERT_TRUE(Reg_SetInt(section, u"Auto save period", -12, 1));
  EXPECT_EQ(Get(u"TL Default Instrument"), u"Cello");
  EXPECT_EQ(Reg_GetInt(section, u"Auto save period", 5, 1), -12);
  Reg_OpenSection(nullptr, 0);

  Reg_ResetForTests();  // a restart: only the file remains
  EXPECT_EQ(Get(u"TL Default Instrument"), u"Cello");
  EXPECT_EQ(Reg_GetInt(1, u"Auto save period", 5, 1), -12);
  const std::string text = ReadText(OwnFile());
  EXPECT_NE(text.find("[Preferences]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAuto save period.=-12\n"), std::string::npos) << text;
  // A finished write leaves no temporary file beside the real one.
  EXPECT_TRUE(melo_test::TemporariesIn(OwnFile().parent_path()).empty());
}

TEST_F(PreferencesTest, TheKeyIsTheNameAndOneFullStopWhateverSectionWasOpened) {
  Reg_OpenSection(u"General settings", 1);
  ASSERT_TRUE(Reg_SetInt(1, u"Output Drag Mode", 2, 1));
  Reg_OpenSection(u"Global settings", 1);
  // The fallback 1 differs from the stored 2, so a key that depended on the section would show up
  // as 1.
  EXPECT_EQ(Reg_GetInt(1, u"Output Drag Mode", 1, 1), 2);
  EXPECT_NE(ReadText(OwnFile()).find("\nOutput Drag Mode.=2\n"), std::string::npos);

  // Settings stored earlier by the program are found under the same form of key.
  WriteText(OwnFile(), "[Preferences]\nSplash screen.=False\nSplash screen=True\n");
  Reg_ResetForTests();
  // Both forms of the key are in the file, and the one with the full stop is the one read.
  EXPECT_EQ(Get(u"Splash screen"), u"False");
}

TEST_F(PreferencesTest, TheResultBufferIsSharedAndOverwrittenByTheNextCall) {
  ASSERT_TRUE(Reg_SetString(1, u"A", u"first", 1));
  ASSERT_TRUE(Reg_SetString(1, u"B", u"second", 1));
  const TCHAR* first = Reg_GetString(1, u"A", u"", 1);
  const TCHAR* second = Reg_GetString(1, u"B", u"", 1);
  // Compares the pointers, not the texts: both calls hand out the same buffer, which is why the
  // first result now reads "second".
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::u16string(first), u"second");
  // An earlier result passed back as the default is copied before the buffer is reused.
  const TCHAR* again = Reg_GetString(1, u"Missing", Reg_GetString(1, u"A", u"", 1), 1);
  EXPECT_EQ(std::u16string(again), u"first");
  EXPECT_EQ(std::u16string(Reg_GetString(1, u"Missing", nullptr, 1)), u"");
  EXPECT_EQ(std::u16string(Reg_GetString(1, nullptr, u"dflt", 1)), u"dflt");
}

TEST_F(PreferencesTest, TextsOfEveryKindComeBackUnchanged) {
  const std::u16string values[] = {
      u"",
      u"  leading and trailing spaces  ",
      u"line one\nline two\r\n\ttabbed",
      u"back\\slash = [bracket] # not a comment ; semicolon",
      u"Cl\u00e9 de sol \u266F \U0001D11E",
      std::u16string(kRegResultUnits - 1, u'x'),
  };
  int index = 0;
  for (const std::u16string& value : values) {
    const std::u16string name = u"Text " + Str_Utf8ToUtf16(std::to_string(index++));
    ASSERT_TRUE(Reg_SetString(1, name.c_str(), value.c_str(), 1));
  }
  // Without this reset the values could come from memory, and their escaping in the file would go
  // untested.
  Reg_ResetForTests();
  index = 0;
  for (const std::u16string& value : values) {
    const std::u16string name = u"Text " + Str_Utf8ToUtf16(std::to_string(index++));
    EXPECT_EQ(Get(name.c_str()), value) << index;
  }
  // A text longer than the result buffer is cut to fit, never past a character.
  const std::u16string longText = std::u16string(kRegResultUnits - 2, u'y') + u"\U0001D11E";
  // The last character takes two UTF-16 units, so the text is kRegResultUnits long, one more than
  // fits beside the terminator. Cutting only one unit would leave half a surrogate pair, so the
  // whole character goes and kRegResultUnits - 2 letters remain.
  ASSERT_TRUE(Reg_SetString(1, u"Long", longText.c_str(), 1));
  EXPECT_EQ(Get(u"Long"), std::u16string(kRegResultUnits - 2, u'y'));
}

TEST_F(PreferencesTest, BooleansAreTrueOnlyForTrueInAnyCase) {
  struct Case {
    const char* stored;
    bool expected;
  };
  const Case cases[] = {{"True", true}, {"TRUE", true}, {"true", true},   {"False", false},
                        {"yes", false}, {"1", false},   {"True.", false}, {"", false}};
  std::string file = "[Preferences]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    file += "Flag " + std::to_string(i) + ".=" + cases[i].stored + "\n";
  }
  WriteText(OwnFile(), file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::u16string name = Str_Utf8ToUtf16("Flag " + std::to_string(i));
    // The fallback is the opposite of the expected value, so falling back by mistake fails. A
    // stored "yes" therefore reads as false even with a fallback of true: the fallback is for
    // settings that are missing.
    EXPECT_EQ(Reg_GetBool(1, name.c_str(), !cases[i].expected, 1), cases[i].expected) << cases[i].stored;
  }
  EXPECT_TRUE(Reg_GetBool(1, u"Missing flag", true, 1));
  EXPECT_FALSE(Reg_GetBool(1, u"Missing flag", false, 1));

  ASSERT_TRUE(Reg_SetBool(1, u"Show attachment", true, 1));
  ASSERT_TRUE(Reg_SetBool(1, u"Show bad timing", false, 1));
  EXPECT_EQ(Get(u"Show attachment"), u"True");
  EXPECT_EQ(Get(u"Show bad timing"), u"False");
}

TEST_F(PreferencesTest, IntegersOutsideTheNumberFormOrRangeReadAsTheDefault) {
  struct Case {
    const char* stored;
    int32_t expected;
  };
  // The two ends of the 32-bit range are read as they are, while 2147483648, one past the top,
  // gives the fallback -1 instead of wrapping. Digits followed by other text are refused whole:
  // "12abc" is not read as 12.
  const Case cases[] = {{"42", 42},
                        {"-7", -7},
                        {" 12 ", 12},
                        {"+5", 5},
                        {"2147483647", 2147483647},
                        {"-2147483648", INT32_MIN},
                        {"2147483648", -1},
                        {"12abc", -1},
                        {"", -1},
                        {"0x10", -1},
                        {"+-3", -1},
                        {"1.5", -1}};
  std::string file = "[Preferences]\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    file += "Number " + std::to_string(i) + ".=" + cases[i].stored + "\n";
  }
  WriteText(OwnFile(), file);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::u16string name = Str_Utf8ToUtf16("Number " + std::to_string(i));
    EXPECT_EQ(Reg_GetInt(1, name.c_str(), -1, 1), cases[i].expected) << "'" << cases[i].stored << "'";
  }
}

TEST_F(PreferencesTest, KeysTheFileCannotHoldAreRefused) {
  // These names hold characters with a meaning in the key file, such as the equals sign that ends
  // a key. Reading one gives the fallback, just as for a setting that was never stored.
  for (const TCHAR* name : {u"a=b", u"list[0]", u"#comment", u" leading", u"two\nlines"}) {
    SCOPED_TRACE(Str_Utf16ToUtf8(name));
    EXPECT_FALSE(Reg_SetString(1, name, u"value", 1));
    EXPECT_EQ(Get(name), u"default");
  }
  EXPECT_FALSE(Reg_SetString(1, nullptr, u"value", 1));
  // A refused write stops before the disk, so the file has not even been created.
  EXPECT_FALSE(fs::exists(OwnFile()));

  // The key holds at most 255 units: a longer name loses its full stop and its tail.
  const std::u16string longName(300, u'n');
  ASSERT_TRUE(Reg_SetString(1, longName.c_str(), u"kept", 1));
  EXPECT_NE(ReadText(OwnFile()).find("\n" + std::string(255, 'n') + "=kept\n"), std::string::npos);
  // 280 letters and the full stop are cut to the same 255 letters as the name of 300, so two long
  // names that differ only in their tails share one setting.
  EXPECT_EQ(Get(std::u16string(280, u'n').c_str()), u"kept");
}

TEST_F(PreferencesTest, TheSiblingSuiteAnswersKeysThisProgramNeverStored) {
  WriteText(SiblingFile(), "[Preferences]\nPage width.=210\nStaff size.=7\nPaper.=A4\n");
  ASSERT_TRUE(Reg_SetString(1, u"Paper", u"Letter", 1));
  // The sibling's file is already there, but it is not consulted until its suite has been added.
  EXPECT_EQ(Reg_GetInt(1, u"Page width", 0, 1), 0) << "no suite yet";

  Reg_AddSiblingSuite();
  Reg_AddSiblingSuite();
  // Adding the suite a second time changes nothing.
  ASSERT_EQ(g_RegStore.suites.size(), 1u);
  EXPECT_EQ(Reg_GetInt(1, u"Page width", 0, 1), 210);
  EXPECT_EQ(Get(u"Paper"), u"Letter") << "this program's own value comes first";

  // Writes go to this program's file only; the suite is read only.
  const std::string siblingBefore = ReadText(SiblingFile());
  ASSERT_TRUE(Reg_SetInt(1, u"Staff size", 9, 1));
  // The sibling's 7 is now hidden by this program's own 9.
  EXPECT_EQ(Reg_GetInt(1, u"Staff size", 0, 1), 9);
  EXPECT_EQ(ReadText(SiblingFile()), siblingBefore);
  EXPECT_NE(ReadText(OwnFile()).find("Staff size.=9"), std::string::npos);
}

// Another program's setting, as the worker reads the application's: from that domain's file at
// each call, with no value for a missing file, a missing setting or no name.
TEST_F(PreferencesTest, ASettingOfAnotherDomainIsReadFromItsFileAtEachCall) {
  const fs::path workerFile = fs::path(Reg_DomainFolder(kRegWorkerDomain)) / kRegFileName;
  std::error_code ignored;
  // The fixture doesn't clear this domain, so a file left from an earlier run would spoil the "no
  // file" check.
  fs::remove_all(workerFile.parent_path(), ignored);
  EXPECT_FALSE(Reg_GetDomainString(kRegWorkerDomain, u"Rip Folder")) << "no file";

  WriteText(workerFile, "[Preferences]\nRip Folder.=/music/rips \u00e9\nRip Folder=no stop\n");
  EXPECT_EQ(Reg_GetDomainString(kRegWorkerDomain, u"Rip Folder"), std::u16string(u"/music/rips \u00e9"));
  EXPECT_FALSE(Reg_GetDomainString(kRegWorkerDomain, u"Rip Speed")) << "no such setting";
  EXPECT_FALSE(Reg_GetDomainString(kRegWorkerDomain, nullptr));
  EXPECT_FALSE(Reg_GetDomainString("", u"Rip Folder"));
  EXPECT_EQ(Get(u"Rip Folder"), u"default") << "this program's own store is not the other domain";

  // No reset comes before the next read: unlike the store, this call must notice a changed file by
  // itself.
  WriteText(workerFile, "[Preferences]\nRip Folder.=/elsewhere\n");
  EXPECT_EQ(Reg_GetDomainString(kRegWorkerDomain, u"Rip Folder"), std::u16string(u"/elsewhere"))
      << "read again, never kept";
  fs::remove_all(workerFile.parent_path(), ignored);
}

// Takes the place of the rename call and fails as the real one does, with -1 and errno set.
int FailingRename(const char*, const char*) {
  errno = EIO;
  return -1;
}

TEST_F(PreferencesTest, ACrashOrAFailureDuringAWriteLeavesTheOldFileReadable) {
  ASSERT_TRUE(Reg_SetString(1, u"Paper", u"A4", 1));
  const std::string before = ReadText(OwnFile());
  const std::string leftover = ".~melo-0123456789abcdef.tmp";
  const std::vector<std::string> onlyLeftover = {leftover};

  // A crash after the temporary file was begun: the leftover is ignored, and later writes use
  // fresh temporaries of their own (the start-up sweep removes it).
  WriteText(OwnFile().parent_path() / leftover, "[Preferences]\nPaper.=half written");
  Reg_ResetForTests();
  EXPECT_EQ(Get(u"Paper"), u"A4");
  ASSERT_TRUE(Reg_SetString(1, u"Margins", u"Wide", 1));
  // The list must hold the old leftover and nothing else: the write neither reused it nor left a
  // temporary of its own.
  EXPECT_EQ(melo_test::TemporariesIn(OwnFile().parent_path()), onlyLeftover);
  Reg_ResetForTests();
  EXPECT_EQ(Get(u"Paper"), u"A4");
  EXPECT_EQ(Get(u"Margins"), u"Wide");
  const std::string withMargins = ReadText(OwnFile());

  // The rename fails: the write is refused, the old file stands, memory still matches it.
  host::SetPreferenceRenameForTests(&FailingRename);
  EXPECT_FALSE(Reg_SetString(1, u"Paper", u"Letter", 1));
  EXPECT_FALSE(Reg_SetInt(1, u"Count", 3, 1));
  // A failed write must not stay in memory, or the program would show a value that is gone after
  // the next start.
  EXPECT_EQ(Get(u"Paper"), u"A4");
  EXPECT_EQ(Reg_GetInt(1, u"Count", -1, 1), -1);
  EXPECT_EQ(ReadText(OwnFile()), withMargins);
  EXPECT_EQ(melo_test::TemporariesIn(OwnFile().parent_path()), onlyLeftover);
  host::SetPreferenceRenameForTests(nullptr);

  // The temporary file cannot be written whole (a file-size limit).
  {
    // The header line "[Preferences]" alone takes 14 bytes, so no setting fits within 16. The
    // limit ends with this block, and the write after it succeeds again.
    const melo_test::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.Set());
    EXPECT_FALSE(Reg_SetString(1, u"Paper", u"Letter", 1));
  }
  EXPECT_EQ(ReadText(OwnFile()), withMargins);
  EXPECT_EQ(melo_test::TemporariesIn(OwnFile().parent_path()), onlyLeftover);
  EXPECT_TRUE(Reg_SetString(1, u"Paper", u"Letter", 1));
  EXPECT_NE(before, ReadText(OwnFile()));
}

TEST_F(PreferencesTest, AnUnreadableFileGivesTheDefaults) {
  const std::string texts[] = {"not a key file at all", "[Preferences]\nPaper.=\xff\xfe\n",
                               std::string("\x00\x01garbage", 9), "[Preferences\nPaper.=A4\n"};
  for (const std::string& text : texts) {
    WriteText(OwnFile(), text);
    Reg_ResetForTests();
    EXPECT_EQ(Get(u"Paper"), u"default");
  }
}

// A line GLib cannot parse makes it refuse the whole file; the store still reads the good lines
// and reports the file once. An entry with an escape GLib does not know ("C:\Music" holds
// "\M") is left out rather than read half-decoded.
TEST_F(PreferencesTest, TheGoodLinesOfADamagedFileAreReadAndTheFileReportedOnce) {
  struct Case {
    const char* name;
    std::string text;
    const char16_t* paper;
    int32_t margin;
  };
  const Case cases[] = {
      {"a line that is not a setting", "[Preferences]\nPaper.=A4\nnot a setting\nMargin.=3\n", u"A4", 3},
      {"a setting before any group", "Orphan.=x\n[Preferences]\nPaper.=A4\nMargin.=3\n", u"A4", 3},
      {"the lines under a broken group header",
       "[Preferences]\nPaper.=A4\n[Broken\nMargin.=9\n[Preferences]\nMargin.=3\n", u"A4", 3},
      {"a value that is not UTF-8", "[Preferences]\nPaper.=\xff\xfe\nMargin.=3\n", u"default", 3},
      {"a bad escape", "[Preferences]\nPaper.=C:\\Music\\new\nMargin.=3\n", u"default", 3},
      {"a bad escape and a broken line", "[Preferences]\nPaper.=C:\\Music\\new\n=\nMargin.=3\n", u"default",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(OwnFile(), c.text);
    Reg_ResetForTests();
    // Starts after the reset and spans all three reads, so a report repeated by a later read would
    // add a second line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Get(u"Paper"), c.paper);
    EXPECT_EQ(Reg_GetInt(1, u"Margin", 0, 1), c.margin);
    EXPECT_EQ(Get(u"Paper"), c.paper);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
    EXPECT_NE(report.find(OwnFile().string()), std::string::npos) << report;
    EXPECT_EQ(report.find("GError"), std::string::npos) << report;
  }
  // A sound file is read without a report.
  WriteText(OwnFile(), "[Preferences]\nPaper.=C:\\\\Music\\\\new\n");
  Reg_ResetForTests();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Get(u"Paper"), u"C:\\Music\\new");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PreferencesTest, TheFirstWriteOverAnUnreadableFileKeepsItsBytesAside) {
  const fs::path kept = OwnFile().string() + ".unreadable";
  const std::string texts[] = {"not a key file at all", "Paper.=A4 before any group\n",
                               "[Preferences\nPaper.=A4\nOther.=kept\n"};
  for (const std::string& text : texts) {
    std::error_code ignored;
    // Removes the copy kept in the round before, so that the check below sees the one made from
    // this text.
    fs::remove(kept, ignored);
    WriteText(OwnFile(), text);
    host::PreferenceEntries entries;
    // Makes sure that the text really counts as damaged; otherwise the write would have nothing to
    // set aside.
    ASSERT_EQ(host::ReadPreferenceFile(OwnFile().string(), entries), host::PreferenceFileStatus::kDamaged);
    Reg_ResetForTests();
    EXPECT_EQ(Get(u"Paper"), u"default");
    // The damaged text is moved or copied aside by this first write, not by the read before it,
    // and the new file starts with this setting.
    ASSERT_TRUE(Reg_SetString(1, u"Paper", u"Letter", 1));
    EXPECT_EQ(ReadText(kept), text) << "the user's bytes are not lost";
    EXPECT_EQ(Get(u"Paper"), u"Letter");
    // Later writes go on in the new file and leave the kept bytes alone.
    ASSERT_TRUE(Reg_SetInt(1, u"Margin", 3, 1));
    EXPECT_EQ(ReadText(kept), text);
    Reg_ResetForTests();
    EXPECT_EQ(Get(u"Paper"), u"Letter");
    EXPECT_EQ(Reg_GetInt(1, u"Margin", 0, 1), 3);
  }
  // A readable file is written over in place, with nothing kept aside.
  std::error_code ignored;
  // The last round left a sound file behind, which is the starting point needed here.
  fs::remove(kept, ignored);
  Reg_ResetForTests();
  ASSERT_TRUE(Reg_SetString(1, u"Paper", u"A5", 1));
  EXPECT_FALSE(fs::exists(kept));
}

TEST_F(PreferencesTest, TheExternalNotationApplicationIsAStoredArgvTemplate) {
  EXPECT_EQ(Reg_GetExternalNotationApplication(), u"");
  ASSERT_TRUE(Reg_SetString(1, kRegExternalNotationApplication, u"velmorin --score %f", 1));
  Reg_ResetForTests();
  // The %f comes back as it was typed; nothing is filled in when the template is read.
  EXPECT_EQ(Reg_GetExternalNotationApplication(), u"velmorin --score %f");
  EXPECT_NE(ReadText(OwnFile()).find("\nExternal notation application.=velmorin --score %f\n"),
            std::string::npos);
}

TEST(PreferenceDomainFolder, FollowsXdgConfigHomeOrHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because changing the environment may invalidate the pointer that getenv
  // returned.
  const std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(Reg_DomainFolder("melograver"), "/somewhere/config/melograver");
  // A relative path in this variable is ignored, as the XDG rules ask, and the folder under HOME
  // is used. These checks need HOME to be set.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  EXPECT_EQ(Reg_DomainFolder("glyphanote"), std::string(std::getenv("HOME")) + "/.config/glyphanote");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Reg_DomainFolder("glyphanote"), std::string(std::getenv("HOME")) + "/.config/glyphanote");
  // If the variable was not set at the start, the unsetenv above has already restored that state.
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  }
}

}  // namespace
