// Which music-font glyph (glyph_names.h) stands for a duration, a rest, a flag or an accidental:
// one choice shared by the score renderer and the waveform window's score preview, so both draw
// a note value with the same sign. Pure functions, any thread.
#pragma once

// Notehead of duration code d (0 = 128th ... 7 = whole, 8 = breve): "bhead", "sbhead", "mhead",
// else "chead".
const char* NoteheadGlyph(int durationCode);
// Rest of rest code r (0 = 128th ... 7 = whole, 8 = breve); null outside 0-8.
const char* RestGlyph(int restCode);
// "flagu1".."flagu5" / "flagd1".."flagd5" for 1 to 5 flags; null outside.
const char* FlagGlyph(bool stemDown, int flagCount);
// Accidental of code 1-7 ("natural", "sharp", "flat", "dsharp", "dflat", "natsharp", "natflat");
// null for 0 and outside.
const char* AccidentalGlyph(int accidentalCode);
