// Clearing every selection of the waveform window at once (a stop while nothing plays or records).
#pragma once

// Empties the current note selection and its span (with or without a current track), the
// selected barlines, the time-range mode, the selected instrument label, time and key signatures
// and the time selection in bars.
void ClearAllWaveviewSelections();
