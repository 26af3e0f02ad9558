// Opening an audio file of any kind (see open_audio_file.h).
#include "audio/open_audio_file.h"

#include <string_view>

#include "audio/input_session.h"
#include "audio/mp3_decode.h"
#include "platform/files/openable_files.h"

// Chooses the opening routine by the file's kind and returns its outcome. Wave and converted files
// first have a track prepared, and a refusal there ends the call before the file is opened; MP3
// files go straight to their import, which fills in the outcome itself.
TLOpenOutcome TLOpenAudioFileOutcome(const TCHAR* path) {
  TLOpenOutcome outcome;
  switch (File_OpenableKind(std::u16string_view(path))) {
    case OpenableKind::kWave:
      if (!TLPrepareOpenTrack(path, false)) return TLOpenOutcome{TLOpenStatus::kRefused, nullptr, {}};
      return TLOpenWaveFileOutcome(path);
    case OpenableKind::kConverted:
      if (!TLPrepareOpenTrack(path, false)) return TLOpenOutcome{TLOpenStatus::kRefused, nullptr, {}};
      TLOpenConvertedAudioFile(path, &outcome);
      return outcome;
    case OpenableKind::kMp3:
      TLImportMp3File(path, kTLFileTypeMp3, -1.0f, -1.0f, &outcome);
      return outcome;
    default:
      return TLOpenOutcome{TLOpenStatus::kUnsupported, nullptr, {}};
  }
}
