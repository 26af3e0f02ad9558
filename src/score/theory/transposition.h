// Transposing the score by an interval: the notes and key signatures of ordinary staves are
// re-spelled in place (`TransposeStaffByInterval`); chord symbols, chord diagrams and TAB chords
// are rewritten by the transposing score walker. The caller takes one undo snapshot before the
// whole transposition. Main thread only.
#pragma once

// Transposes the notes (and, with `transposeKeys`, the key signatures) of ordinary staff
// `staffIndex` (0-based; stream staffIndex + 1) by `IntervalSemitones` (down, diatonicDistance,
// quality), then asks for a redraw of the score window. Stems are recomputed. A TAB staff or a
// staff index outside the score is left alone.
void TransposeStaffByInterval(bool down, bool transposeKeys, int staffIndex, int diatonicDistance,
                              int quality);
