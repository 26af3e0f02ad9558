// The bar index of a whole score: for every staff and system its page, its bars and their time
// signatures, its start time and its origin, merged across the staves so that every staff of a
// system has the same bar count and signatures; and the start of every page in the layout
// stream. The NIFF and MusicXML exports place their systems, bars and parts by it.
//
// Built by two walkers over a score document (the open score, `g_ScoreDocument`, unless one is
// given) and refers to its streams; lives for one export. A system whose longest staff has fewer
// bars than a shorter staff throws `CNiffWriterError` 0/0.
#pragma once

#include <cstdint>
#include <vector>

#include "score/theory/beat_counter.h"
#include "score/walk/score_walker.h"

struct SystemIndexEntry {
  int page = 0;                           // page-start marks met before the system's end in its staff
  int system = 0;                         // over the whole score, from 0
  int staff = 0;                          // from 1
  FileExporting::CTimeSig timeSignature;  // in force at the system's start
  CBeatCounter startTime;                 // from the start of the score
  int firstBar = 1;
  int barCount = 0;
  CBeatCounter length;  // 0 when the staff has no bars in the system
  int64_t originX = 0;  // the last placement item's values before the system's end
  int64_t originY = 0;
  const uint8_t* streamPosition = nullptr;  // the system's first item
  // One signature per bar, the one written in that bar; 0/1 for a bar without one.
  std::vector<FileExporting::CTimeSig> timeSignatures;
};

class CBarIndex {
 public:
  // Indexes every staff of `document` and its layout stream's pages; the document must outlive
  // the index.
  void Build(const ScoreDocument& document);
  // The same for the open score.
  void Build();
  // The document the index was built from (the open score before `Build`).
  const ScoreDocument& Document() const;

  const std::vector<SystemIndexEntry>& Entries() const { return entries_; }
  // The entry of (system, staff), on `page` unless it is -1; null when there is none.
  const SystemIndexEntry* Entry(int system, int staff, int page = -1) const;
  // Systems that have an entry for staff 1 on page `page`.
  int SystemsOnPage(int page) const;
  // The lowest staff whose entry for the system has bars; -1 when none has.
  int FirstStaffWithContent(int system) const;
  // The staff's signature lists of every system, one after another (a walk's `Reset` list).
  TimeSigList StaffTimeSignatures(int staff) const;

  int SystemCount() const { return systemCount_; }
  int TotalBars() const { return totalBars_; }
  // Entry 0 is the layout stream's start, entry k the item after its k-th page-start mark.
  const std::vector<const uint8_t*>& PageStarts() const { return pageStarts_; }

 private:
  void IndexStaff(int staff);
  void Merge();

  std::vector<SystemIndexEntry> entries_;
  std::vector<int> lookup_;                  // entry index by system * staff slots + staff; -1 none
  const ScoreDocument* document_ = nullptr;  // null: the open score
  int staffSlots_ = 0;
  int systemCount_ = 0;
  int totalBars_ = 0;
  std::vector<const uint8_t*> pageStarts_;
};

// Walks one staff and appends a `SystemIndexEntry` at each system end.
class CGPReaderIndexer : public CGPReader {
 public:
  explicit CGPReaderIndexer(std::vector<SystemIndexEntry>& entries) : entries_(entries) {}
  // Reset, point at staff `staff` of the walk's document, read every item.
  void Run(int staff);
  int SystemCount() const { return systemCount_; }
  int PageCount() const { return pageCount_; }

  void OnBarline(int kind) override;
  void OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) override;
  void OnSystemEnd() override;
  void OnPageStart() override { ++pageCount_; }
  void OnSpecialText(int first, int second) override {
    x_ = first;
    y_ = second;
  }

 private:
  std::vector<SystemIndexEntry>& entries_;
  int pageCount_ = 0;
  int systemCount_ = 0;
  CBeatCounter systemStart_;
  int firstBar_ = 1;
  const uint8_t* systemPosition_ = nullptr;
  FileExporting::CTimeSig inForce_;
  FileExporting::CTimeSig barSignature_ = FileExporting::CTimeSig(0, 1);
  int64_t x_ = 0;
  int64_t y_ = 0;
  std::vector<FileExporting::CTimeSig> bars_;
};

// Walks the layout stream (staff 0) and records where each page starts.
class CGPReaderIndexerBaseStaff : public CGPReader {
 public:
  std::vector<const uint8_t*> Run();
  void OnSystemEnd() override {}
  void OnPageStart() override;

 private:
  std::vector<const uint8_t*> starts_;
  const uint8_t* recorded_ = nullptr;
};
