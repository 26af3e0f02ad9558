// The score document's sizes: streams, pages, page-start slots, staff names, paths and names,
// the room kept behind a stream, and the save types whose base names the score remembers. Apart
// from score_document.h so that the subsystem's globals header can size its arrays without the
// document's records.
#pragma once

inline constexpr int kScoreStreamCount = 65;      // stream 0 the base staff, 1..64 staves or spares
inline constexpr int kScoreMaxPages = 400;        // page table rows
inline constexpr int kScorePageStartSlots = 67;   // room per page entry (0..64 used)
inline constexpr int kScorePageBreakLimit = 399;  // more page breaks: "ER_pgovld"
inline constexpr int kStaffNameUnits = 128;       // per staff, terminator included
inline constexpr int kScorePathUnits = 1024;
inline constexpr int kScoreNameUnits = 256;
inline constexpr int kStreamSpareBytes = 4;        // kept free behind a grown stream
inline constexpr int kStreamReadSlackBytes = 128;  // extra room when a stream is filled from a file

// The save types whose base names the score remembers (`g_ScoreSaveBaseNames`, score_globals.h).
inline constexpr int kScoreSaveTypeCount = 8;
// The save type whose base name is the score's MusicXML file (the save panel's format index).
inline constexpr int kScoreSaveTypeMusicXml = 2;
// The save type whose base name is the score's NIFF file.
inline constexpr int kScoreSaveTypeNiff = 3;
