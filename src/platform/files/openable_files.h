// The one list of the files the program opens, by their extension (letter case ignored). Every
// road that takes a file from the user asks it: the command line, the open panel, files dropped
// on the main window (and the scripted user's `open` and `drop`, which take those roads), and the
// ripping queue, which takes the audio files of a drop. A file of a kind not listed is refused
// with a message, never passed over in silence.
//
// Global records: none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a file is opened.
enum class OpenableKind {
  kWave,       // ".wav", ".wave": read directly
  kConverted,  // ".aif", ".aiff", ".aifc", ".flac", ".ogg", ".oga": converted to WAV first
  kMp3,        // ".mp3": decoded to WAV first
  kMidi,       // ".mid", ".midi": imported into tracks of notes
  kProject,    // ".qtl"
  kScore,      // ".opt": a score file, opened into the score document
  kUnknown,    // anything else (no extension, or an extension of a folder): not opened
};

// The kind of the file at `path` (UTF-8 or 16-bit), by the extension of its last component.
OpenableKind File_OpenableKind(std::string_view path);
OpenableKind File_OpenableKind(std::u16string_view path);

// The kind of an extension given on its own, with its dot (".flac").
OpenableKind File_OpenableExtensionKind(std::u16string_view extension);

// True for the kinds that are audio (read, converted or decoded into a track's wave).
bool File_IsOpenableAudio(OpenableKind kind);

// The longest path, in 16-bit units, that the program opens: the engine's paths hold 1,023 units
// and a terminator.
inline constexpr std::size_t kOpenablePathUnits = 1023;

// When `path` is longer than `kOpenablePathUnits`, reports "ER_TLpathtoolong" naming its leaf
// and the limit, and returns true; false, with nothing reported, otherwise. Main task (elsewhere
// the report shows nothing).
bool File_ReportIfPathTooLong(std::u16string_view path);
