// The score walker over fixture staves: which hooks an item reaches, the bar-full rule, and the
// positions it gives chords and rests in voices, tuplets, grace notes, incomplete and over-full
// bars, as readable event dumps.
#include "score/walk/score_walker.h"

#include <gtest/gtest.h>

#include <string>

#include "common/score_fixture.h"
#include "score/walk/bar_index.h"
#include "score/walk/niff_writer_error.h"
#include "score/walk/staff_events.h"

namespace {

// Logs the hooks a walk reaches.
class Recorder : public CGPReader {
 public:
  std::string trace;
  void Log(const std::string& word) { trace += (trace.empty() ? "" : " ") + word; }
  void OnItemStart() override {
    Log("item");
    CGPReader::OnItemStart();
  }
  void OnBarline(int kind) override {
    Log("bar" + std::to_string(kind));
    CGPReader::OnBarline(kind);
  }
  void OnSystemStartRepeat(int kind) override { Log("start-repeat"); }
  void OnCodaGap() override { Log("coda-gap"); }
  void OnStaffEnd() override {
    Log("end");
    CGPReader::OnStaffEnd();
  }
  void OnSystemEnd() override { Log("system"); }
  void OnPageStart() override { Log("page"); }
  void OnClef(int shape, int line, int octave) override {
    Log("clef" + std::to_string(shape));
    CGPReader::OnClef(shape, line, octave);
  }
  void OnKey(int code) override { Log("key" + std::to_string(code)); }
  void OnTime(const FileExporting::CTimeSig& sig, uint8_t flag) override { Log("time" + FormatBeat(sig)); }
  void OnChordStart(const ChordRecord& chord) override {
    CGPReader::OnChordStart(chord);
    Log("chord@" + FormatBeat(Beat().voices[chord.header.voice].time));
  }
  void OnRest(const RestRecord& rest) override {
    CGPReader::OnRest(rest);
    Log(rest.padding ? "pad" + FormatBeat(rest.duration) : "rest");
  }
  void OnText(CNiffDescriptionText& text) override { Log("text"); }
  void OnTuplet(const TupletRecord& tuplet) override {
    Log("tuplet");
    CGPReader::OnTuplet(tuplet);
  }
  void OnPedal(int code) override { Log("pedal"); }
  bool KeepOpenBar() const override { return keepOpen; }
  bool keepOpen = false;
};

std::string Trace(const std::string& objects, int skip = 0, bool keepOpen = false) {
  score_test::ScoreFixture().Staff(u"Staff", objects).Apply();
  Recorder recorder;
  recorder.keepOpen = keepOpen;
  recorder.Reset(TimeSigList());
  recorder.SetStaff(1);
  recorder.ReadItems(skip);
  EXPECT_TRUE(recorder.IsStopped());
  return recorder.trace;
}

TEST(ScoreWalker, HooksByItem) {
  struct Case {
    const char* objects;
    int skip;
    const char* trace;
  };
  const Case cases[] = {
      // Only the staff end: one item start, the staff end, stopped.
      {"", 0, "item end"},
      // Hidden key and time signatures reach no hook.
      {"key:+3 key:-2 key:-2h time:3/4 time:2/4x", 0, "item key3 item key9 item item time3/4 item item end"},
      // A start repeat opening the system goes to its own hook, a later one is a bar line.
      {"|: q:16 |: q:16 | / //", 0,
       "item start-repeat item chord@0 item bar2 pad1/4 pad1/4 pad1/4 item chord@0 item bar0 pad1/4 pad1/4 "
       "pad1/4 "
       "item system item page item end"},
      // A half note does not fit after three quarters: the rest of the bar is skipped but for the
      // text and the clef; the bar line pads the quarter left and clears the flag.
      {"q:16 q:16 q:16 h:16 pedal text:a clef:bass r:q | q:16", 0,
       "item chord@0 item chord@1/4 item chord@1/2 item item item text item clef2 item item bar0 pad1/4 item "
       "chord@0 item end"},
      // The gap before a coda section is neither a bar line nor the end of the bar it stands in.
      {"q:16 | coda q:16 coda q:16", 0,
       "item chord@0 item bar0 pad1/4 pad1/4 pad1/4 item coda-gap item chord@0 item coda-gap item chord@1/4 "
       "item end"},
      // Skipping one item starts the walk at the second.
      {"clef:bass q:16", 1, "item chord@0 item end"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace(c.objects, c.skip), c.trace) << c.objects;
}

// A system that ends inside a bar closes the bar, unless the walker keeps bars open.
TEST(ScoreWalker, SystemEndClosesAnOpenBar) {
  EXPECT_EQ(Trace("q:16 / q:16 //"),
            "item chord@0 item bar0 pad1/4 pad1/4 pad1/4 system item chord@0 item page item end");
  EXPECT_EQ(Trace("q:16 / q:16 //", 0, true), "item chord@0 item system item chord@1/4 item page item end");
  // A bar line right before the system end leaves nothing open.
  EXPECT_EQ(Trace("q:16 | / //"),
            "item chord@0 item bar0 pad1/4 pad1/4 pad1/4 item system item page item end");
}

TEST(ScoreWalker, BaseWalkStopsAtTheSystemEnd) {
  score_test::ScoreFixture().Staff(u"Staff", "q:16 | / q:16 | / //").Apply();
  CGPReader walker;
  walker.Reset(TimeSigList());
  walker.SetStaff(1);
  walker.ReadItems();
  EXPECT_EQ(*walker.GetPosition(), LayoutMarkSystemEnd);
  EXPECT_EQ(walker.Beat().barNumber, 2);
}

TEST(ScoreWalker, RefusesStaffOutOfRange) {
  score_test::ScoreFixture().Staff(u"Staff", "").Apply();
  CGPReader walker;
  EXPECT_THROW(walker.SetStaff(2), CNiffWriterError);
  EXPECT_THROW(walker.SetStaff(-1), CNiffWriterError);
  EXPECT_NO_THROW(walker.SetStaff(0));
}

// The events of staff 1 of a one-staff score, walked with its bar index.
std::string Events(const std::string& objects) {
  score_test::ScoreFixture().Staff(u"Staff", objects).Apply();
  CBarIndex index;
  index.Build();
  CGPReaderEventList walker;
  walker.Run(index, 1);
  return DumpStaffEvents(walker.Events());
}

TEST(ScoreWalker, PositionsOfEvents) {
  struct Case {
    const char* name;
    const char* objects;
    const char* dump;
  };
  const Case cases[] = {
      {"two voices meet at the bar's middle", "h:16 q:10:v1& q:12:v1 h:16 h:10:v1 | / //",
       "bar 1 at 0 voice 0 chord 1/2 heads 1\n"
       "bar 1 at 0 voice 1 chord 1/4 heads 1\n"
       "bar 1 at 1/4 voice 1 chord 1/4 heads 1\n"
       "bar 1 at 1/2 voice 0 chord 1/2 heads 1\n"
       "bar 1 at 1/2 voice 1 chord 1/2 heads 1\n"},
      {"a clef between voices that stand apart moves none of them",
       "clef:treble q:20 h:14:v1& clef:bass q:19 h:17 h:15:v1& | / //",
       "bar 1 at 0 voice 0 chord 1/4 heads 1\n"
       "bar 1 at 0 voice 1 chord 1/2 heads 1\n"
       "bar 1 at 1/4 voice 0 chord 1/4 heads 1\n"
       "bar 1 at 1/2 voice 0 chord 1/2 heads 1\n"
       "bar 1 at 1/2 voice 1 chord 1/2 heads 1\n"},
      {"a triplet of eighths takes a quarter", "raw:06,20,00,03,0f e:16 e:16 e:16 q:16 h:16 | / //",
       "bar 1 at 0 voice 0 chord 1/12 heads 1\n"
       "bar 1 at 1/12 voice 0 chord 1/12 heads 1\n"
       "bar 1 at 1/6 voice 0 chord 1/12 heads 1\n"
       "bar 1 at 1/4 voice 0 chord 1/4 heads 1\n"
       "bar 1 at 1/2 voice 0 chord 1/2 heads 1\n"},
      {"an invalid tuplet (count 0) is skipped, a valid one after it holds",
       "raw:06,20,00,00,0f e:16 e:16 raw:06,20,00,03,ff raw:06,20,00,02,0f e:16 e:16 h:16 | / //",
       "bar 1 at 0 voice 0 chord 1/8 heads 1\n"
       "bar 1 at 1/8 voice 0 chord 1/8 heads 1\n"
       "bar 1 at 1/4 voice 0 chord 1/8 heads 1\n"
       "bar 1 at 3/8 voice 0 chord 1/8 heads 1\n"
       "bar 1 at 1/2 voice 0 chord 1/2 heads 1\n"},
      {"grace notes take no time", "e:18:g q:16 h:.16 | / //",
       "bar 1 at 0 voice 0 grace chord 0 heads 1\n"
       "bar 1 at 0 voice 0 chord 1/4 heads 1\n"
       "bar 1 at 1/4 voice 0 chord 3/4 heads 1\n"},
      {"an incomplete bar is padded from the smallest rest up", "q:.16 | / //",
       "bar 1 at 0 voice 0 chord 3/8 heads 1\n"
       "bar 1 at 3/8 voice 0 padding rest 1/8\n"
       "bar 1 at 1/2 voice 0 padding rest 1/4\n"
       "bar 1 at 3/4 voice 0 padding rest 1/4\n"},
      {"an over-full bar loses what does not fit", "time:3/4 h:16 h:16 q:16 | q:16 r:h | / //",
       "bar 1 at 0 voice 0 chord 1/2 heads 1\n"
       "bar 1 at 1/2 voice 0 padding rest 1/4\n"
       "bar 2 at 0 voice 0 chord 1/4 heads 1\n"
       "bar 2 at 1/4 voice 0 rest 1/2\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Events(c.objects), c.dump) << c.name;
}

}  // namespace
