// The open queue's own operations: appending with a type text, sorting by name (case folded,
// equal names in queued order, each type going with its path) and taking the first entry out.
#include "song/open_queue_record.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "song/song_globals.h"

namespace {

using Entry = std::pair<std::u16string, std::u16string>;  // path, type

// Copies the first count slots of the global queue into pairs, so that one comparison checks the
// number of entries, their order and which type goes with which path. The copy stays as it is when
// the queue changes later.
std::vector<Entry> QueueEntries() {
  std::vector<Entry> entries;
  for (int i = 0; i < OpenQueue.count; ++i) entries.emplace_back(OpenQueue.paths[i], OpenQueue.types[i]);
  return entries;
}

class OpenQueueRecordTest : public ::testing::Test {
 protected:
  // OpenQueue is global and outlives a test, so it is reset on both sides: entries left earlier
  // cannot disturb this test, and its own do not reach the next.
  void SetUp() override { TLResetOpenQueueRecordForTests(); }
  void TearDown() override { TLResetOpenQueueRecordForTests(); }

  static void Queue(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) AppendToOpenQueue(entry.first.c_str(), entry.second.c_str());
  }
};

// In the last case /z.mid is queued first and must move past three names that fold to the same
// text. Their types 1, 2 and 3 show that the tie kept its order.
TEST_F(OpenQueueRecordTest, SortingFoldsCaseKeepsTiesInQueuedOrderAndMovesTypesAlong) {
  struct Case {
    const char* name;
    std::vector<Entry> queued;
    std::vector<Entry> sorted;
  };
  const Case cases[] = {
      {"already in order",
       {{u"/a.mid", u".mid"}, {u"/b.wav", u".wav"}},
       {{u"/a.mid", u".mid"}, {u"/b.wav", u".wav"}}},
      {"reversed, types follow their paths",
       {{u"/c.pdf", u".pdf"}, {u"/b.wav", u""}, {u"/a.mid", u".mid"}},
       {{u"/a.mid", u".mid"}, {u"/b.wav", u""}, {u"/c.pdf", u".pdf"}}},
      {"case is folded",
       {{u"/b.wav", u".wav"}, {u"/A.mid", u".mid"}},
       {{u"/A.mid", u".mid"}, {u"/b.wav", u".wav"}}},
      {"names equal but for case keep their queued order",
       {{u"/z.mid", u".mid"}, {u"/Song.wav", u"1"}, {u"/song.wav", u"2"}, {u"/SONG.wav", u"3"}},
       {{u"/Song.wav", u"1"}, {u"/song.wav", u"2"}, {u"/SONG.wav", u"3"}, {u"/z.mid", u".mid"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Queue only appends, so without this reset the second case would be sorted together with the
    // entries of the first.
    TLResetOpenQueueRecordForTests();
    Queue(c.queued);
    SortOpenQueueByName();
    EXPECT_EQ(QueueEntries(), c.sorted);
  }
}

TEST_F(OpenQueueRecordTest, TakingTheFirstEntryMovesTheRestUpUntilEmpty) {
  Queue({{u"/a.mid", u".mid"}, {u"/b.wav", u".wav"}, {u"/c.pdf", u""}});
  RemoveFirstOpenQueueEntry();
  // Types must move up with their paths: if only the paths moved, /b.wav would show .mid here.
  EXPECT_EQ(QueueEntries(), (std::vector<Entry>{{u"/b.wav", u".wav"}, {u"/c.pdf", u""}}));
  RemoveFirstOpenQueueEntry();
  EXPECT_EQ(QueueEntries(), (std::vector<Entry>{{u"/c.pdf", u""}}));
  RemoveFirstOpenQueueEntry();
  EXPECT_EQ(OpenQueue.count, 0);
  // An emptied queue takes new paths from the first entry again.
  Queue({{u"/d.mid", u".mid"}});
  EXPECT_EQ(QueueEntries(), (std::vector<Entry>{{u"/d.mid", u".mid"}}));
}

}  // namespace
