// Building the bar index: walkers that collect each staff's systems, bars and time
// signatures, merging them across staves, and page starts; starting a walk at a staff or a
// system of the index.
#include "score/walk/bar_index.h"

#include <algorithm>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/walk/niff_writer_error.h"

// ---- The staff walk -----------------------------------------------------------------------------

void CGPReaderIndexer::Run(int staff) {
  // The walk collects through the handlers below: a time item marks the present bar, a barline
  // files that bar, and a system end turns the filed bars into an entry. Entries are appended to
  // the caller's vector, which is not cleared here, so several staves can share it.
  Reset(TimeSigList());
  SetStaff(staff);
  pageCount_ = 0;
  systemCount_ = 0;
  systemStart_ = CBeatCounter();
  firstBar_ = 1;
  // Taken after SetStaff, so the first system's entry points at the start of this staff's stream.
  systemPosition_ = GetPosition();
  inForce_ = FileExporting::CTimeSig();
  barSignature_ = FileExporting::CTimeSig(0, 1);
  bars_.clear();
  ReadItems();
}

void CGPReaderIndexer::OnBarline(int kind) {
  // A bar's signature is filed only when the bar ends, then set back to 0/1 so it doesn't spread
  // to the next bar: 4/4 written in the first of two bars gives 4/4, 0/1.
  bars_.push_back(barSignature_);
  barSignature_ = FileExporting::CTimeSig(0, 1);
  CGPReader::OnBarline(kind);
}

void CGPReaderIndexer::OnTime(const FileExporting::CTimeSig& signature, uint8_t flag) {
  // A second signature in the same bar replaces the first.
  barSignature_ = signature;
  CGPReader::OnTime(signature, flag);
}

void CGPReaderIndexer::OnSystemEnd() {
  SystemIndexEntry entry;
  entry.page = pageCount_;
  entry.system = systemCount_;
  entry.staff = StaffNumber();
  entry.timeSignature = inForce_;
  entry.startTime = systemStart_;
  entry.firstBar = firstBar_;
  // Bars are counted as a difference of bar numbers: a system that starts at bar 5 and ends with
  // the counter at 9 has 4. The length likewise runs to the start of the present bar, so time
  // after the last barline isn't in it.
  entry.barCount = Beat().barNumber - firstBar_;
  entry.length = Beat().barStart - systemStart_;
  entry.originX = x_;
  entry.originY = y_;
  entry.streamPosition = systemPosition_;
  entry.timeSignatures = std::move(bars_);
  entries_.push_back(std::move(entry));
  // A moved-from vector has no guaranteed content, so it is cleared before the next system fills
  // it.
  bars_.clear();
  systemStart_ = Beat().barStart;
  firstBar_ = Beat().barNumber;
  // The next system begins after the system end and, if one follows directly, after the page-start
  // mark. The end of the stream is checked before the byte is read.
  const uint8_t* next = GetPosition() + 1;
  if (next < StreamEnd() && *next == LayoutMarkPageStart) ++next;
  systemPosition_ = next;
  // Saved only after the entry is stored, as that entry needs the signature from its own start,
  // not the one at its end.
  inForce_ = Beat().timeSig;
  ++systemCount_;
}

// ---- The layout stream --------------------------------------------------------------------------

std::vector<const uint8_t*> CGPReaderIndexerBaseStaff::Run() {
  Reset(TimeSigList());
  SetStaff(0);
  starts_.clear();
  recorded_ = GetPosition();
  ReadItems();
  return starts_;
}

void CGPReaderIndexerBaseStaff::OnPageStart() {
  // Each mark stores the start noted before it and notes the item after itself for the next mark.
  // Two marks thus give the stream's start and the item after the first mark.
  starts_.push_back(recorded_);
  recorded_ = GetPosition() + 1;
}

// ---- The index ----------------------------------------------------------------------------------

void CBarIndex::Build() { Build(g_ScoreDocument); }

const ScoreDocument& CBarIndex::Document() const {
  return document_ != nullptr ? *document_ : g_ScoreDocument;
}

void CBarIndex::Build(const ScoreDocument& document) {
  document_ = &document;
  entries_.clear();
  systemCount_ = 0;
  totalBars_ = 0;
  staffSlots_ = document.staffCount;
  // Staff 0 is the layout stream, which is walked separately below. All staves must be indexed
  // before the lookup is sized, since the system count is the largest that a staff reached.
  for (int staff = 1; staff < document.staffCount; ++staff) IndexStaff(staff);
  lookup_.assign(static_cast<size_t>(systemCount_) * static_cast<size_t>(staffSlots_), -1);
  for (size_t i = 0; i < entries_.size(); ++i) {
    // With 3 staff slots, system 2 and staff 1 use slot 7. If a pair occurs twice, its first entry
    // is kept.
    int& slot = lookup_[static_cast<size_t>(entries_[i].system) * staffSlots_ + entries_[i].staff];
    if (slot < 0) slot = static_cast<int>(i);
  }
  Merge();
  CGPReaderIndexerBaseStaff base;
  base.SetDocument(document);
  pageStarts_ = base.Run();
}

void CBarIndex::IndexStaff(int staff) {
  // A new indexer for each staff also starts the origin at 0, which Run doesn't reset.
  CGPReaderIndexer indexer(entries_);
  indexer.SetDocument(Document());
  indexer.Run(staff);
  if (indexer.SystemCount() > systemCount_) systemCount_ = indexer.SystemCount();
}

void CBarIndex::Merge() {
  const FileExporting::CTimeSig unset(0, 1);
  CBeatCounter running;
  FileExporting::CTimeSig carried;
  for (int system = 0; system < systemCount_; ++system) {
    // The pointers into entries_ stay valid because no entry is added during the merge.
    std::vector<SystemIndexEntry*> staves;
    for (int staff = 1; staff < staffSlots_; ++staff) {
      const int at = lookup_[static_cast<size_t>(system) * staffSlots_ + staff];
      if (at >= 0) staves.push_back(&entries_[static_cast<size_t>(at)]);
    }
    // The longest staff must have the most bars.
    CBeatCounter longest;
    int kept = 0;
    for (const SystemIndexEntry* entry : staves) {
      if (entry->length > longest) {
        NiffAssert(entry->barCount >= kept);
        longest = entry->length;
        kept = entry->barCount;
      }
    }
    totalBars_ += kept;
    // One signature list for the system: per bar, the last staff's written signature.
    size_t bars = 0;
    for (const SystemIndexEntry* entry : staves) bars = std::max(bars, entry->timeSignatures.size());
    std::vector<FileExporting::CTimeSig> merged(bars, unset);
    // Staves are taken in rising order, so the highest staff with a signature in a bar wins. Lists
    // 4/4, 0/1 and 0/1, 3/4 merge to 4/4, 3/4.
    for (size_t k = 0; k < bars; ++k) {
      for (const SystemIndexEntry* entry : staves) {
        if (k < entry->timeSignatures.size() && entry->timeSignatures[k].IsSet())
          merged[k] = entry->timeSignatures[k];
      }
    }
    // Without a signature in its first bar, the system goes on with the one in force at the end of
    // the system before.
    const FileExporting::CTimeSig atStart =
        !merged.empty() && merged.front().IsSet() ? merged.front() : carried;
    FileExporting::CTimeSig current = atStart;
    CBeatCounter length;
    // An unset bar takes the length of the signature before it: 4/4 carried in and the bars 0/1,
    // 3/4, 0/1 add up to 4/4 + 3/4 + 3/4.
    for (const FileExporting::CTimeSig& signature : merged) {
      if (signature.IsSet()) current = signature;
      length = length + current;
    }
    for (SystemIndexEntry* entry : staves) {
      entry->timeSignatures = merged;
      // A staff without bars here keeps length 0, which is how FirstStaffWithContent tells it
      // apart; it still gets the shared signatures and start time.
      if (entry->length.IsNonZero()) {
        entry->length = length;
        entry->barCount = static_cast<int>(merged.size());
      }
      entry->timeSignature = atStart;
      entry->startTime = running;
    }
    running = running + length;
    carried = current;
  }
}

const SystemIndexEntry* CBarIndex::Entry(int system, int staff, int page) const {
  if (system < 0 || system >= systemCount_ || staff < 0 || staff >= staffSlots_) return nullptr;
  const int at = lookup_[static_cast<size_t>(system) * staffSlots_ + staff];
  if (at < 0) return nullptr;
  const SystemIndexEntry& entry = entries_[static_cast<size_t>(at)];
  // A negative page matches an entry on any page.
  return page < 0 || entry.page == page ? &entry : nullptr;
}

int CBarIndex::SystemsOnPage(int page) const {
  int count = 0;
  for (int system = 0; system < systemCount_; ++system) {
    // Staff 1 stands for the system, so a system without an entry for it isn't counted.
    if (Entry(system, 1, page) != nullptr) ++count;
  }
  return count;
}

int CBarIndex::FirstStaffWithContent(int system) const {
  for (int staff = 1; staff < staffSlots_; ++staff) {
    const SystemIndexEntry* entry = Entry(system, staff);
    if (entry != nullptr && entry->length.IsNonZero()) return staff;
  }
  return -1;
}

TimeSigList CBarIndex::StaffTimeSignatures(int staff) const {
  TimeSigList list;
  for (int system = 0; system < systemCount_; ++system) {
    const SystemIndexEntry* entry = Entry(system, staff);
    // A system without an entry for this staff adds nothing; in the others, bars without a
    // signature stay in the list as 0/1, one item per bar.
    if (entry == nullptr) continue;
    for (const FileExporting::CTimeSig& signature : entry->timeSignatures) list.push_back({signature, 0});
  }
  return list;
}

// ---- Walks started from the index (CGPReader, score_walker.h) ------------------------------------

void CGPReader::StartAtStaff(const CBarIndex& index, int staff) {
  // The document is set before the staff because the staff number refers to the index's document.
  Reset(index.StaffTimeSignatures(staff));
  SetDocument(index.Document());
  SetStaff(staff);
}

void CGPReader::StartAtBar(const SystemIndexEntry& entry) {
  TimeSigList list;
  for (const FileExporting::CTimeSig& signature : entry.timeSignatures) list.push_back({signature, 0});
  Reset(list);
  // Set after Reset so that the index's values are the ones the walk starts with: time and bar
  // number go on from the systems before instead of from the start of the score.
  beat_.barStart = entry.startTime;
  if (!entry.timeSignatures.empty() && entry.timeSignatures.front().IsSet()) {
    beat_.timeSig = entry.timeSignatures.front();
  } else {
    beat_.timeSig = entry.timeSignature;
  }
  beat_.barNumber = entry.firstBar;
  // The stream comes from the walk's present document, so that must be the one the entry was
  // indexed from. The end given is the end of the staff, not of the system.
  const StaffStream& stream = Document().staves[entry.staff];
  SetStaff(entry.streamPosition, entry.staff, stream.bytes + stream.length);
}

void CGPReader::StartAtSystem(const SystemIndexEntry& entry, int bars) {
  StartAtBar(entry);
  ReadItems();
  // Adds empty bars after the items read, each as an item start and a barline; a count of 0 or
  // less adds none.
  for (int bar = 0; bar < bars; ++bar) {
    OnItemStart();
    OnBarline(0);
  }
}
