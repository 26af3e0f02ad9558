// MP3 decoding through libmpg123 opened with dlopen. The entry points are declared here with the
// library's C signatures (64-bit off_t) so no header decides which names are looked up.
#include "audio/mp3_decode.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/audio_reports.h"
#include "audio/input_session.h"
#include "audio/open_wave_file.h"
#include "audio/wave_header.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

// Decodes an MP3 to a 16-bit WAV through function pointers filled from a shared library, then
// opens the result as the current wave file. `TLImportMp3File` picks the target and calls
// `TLDecodeMp3ToWav`, which loads the library, reads the stream's facts, feeds the compressed
// bytes in pieces and writes the header last. The pointers in `g_api` are valid only between
// `TLLoadMpg123` and `TLUnloadMpg123`. A `Decoding` object owns the handle, the files and the
// progress display, so an early return releases what was acquired up to then.
struct Mpg123Handle;

// The library's frame information record (all enums are ints).
struct Mpg123FrameInfo {
  int version;
  int layer;
  long rate;
  int mode;
  int modeExt;
  int framesize;
  int flags;
  int emphasis;
  int bitrate;
  int abrRate;
  int vbr;
};

constexpr int kMpgOk = 0;
constexpr int kMpgNeedMore = -10;
constexpr int kMpgNewFormat = -11;
constexpr int kMpgDone = -12;
constexpr int kMpgMono = 1;
constexpr int kMpgStereo = 2;
constexpr int kMpgEncSigned16 = 0xD0;
constexpr int kSeekSet = 0;
// Parameters of mpg123_param: the verbosity level and the flags to add; the flag that silences
// every printout.
constexpr int kMpgVerbose = 0;
constexpr int kMpgAddFlags = 2;
constexpr long kMpgQuiet = 0x20;

constexpr int32_t kInputBytes = 16384;
constexpr size_t kOutputBytes = 32768;
// 4294967248 + 46 header bytes = 4294967294, which still fits an unsigned 32-bit size, so the
// narrowing of the byte count for the header loses nothing.
constexpr uint64_t kLargestOutput = 4294967248ull;
// 12 bytes of RIFF lead, 8 of "fmt " chunk head, 18 of format body and 8 of "data" chunk head make
// 46.
constexpr int kHeaderBytes = 46;

// A slot is null until `TLLoadMpg123` fills it and again after `TLUnloadMpg123`. The types must
// match the library's C signatures exactly, because the cast in `Find` hides a mismatch from the
// compiler.
struct Mpg123Api {
  void* library = nullptr;
  int (*init)() = nullptr;
  void (*exit)() = nullptr;
  Mpg123Handle* (*create)(const char*, int*) = nullptr;
  void (*destroy)(Mpg123Handle*) = nullptr;
  int (*open)(Mpg123Handle*, const char*) = nullptr;
  int (*getformat)(Mpg123Handle*, long*, int*, int*) = nullptr;
  int (*formatNone)(Mpg123Handle*) = nullptr;
  int (*format)(Mpg123Handle*, long, int, int) = nullptr;
  size_t (*outblock)(Mpg123Handle*) = nullptr;
  int (*read)(Mpg123Handle*, void*, size_t, size_t*) = nullptr;
  int (*close)(Mpg123Handle*) = nullptr;
  off_t (*length)(Mpg123Handle*) = nullptr;
  int (*info)(Mpg123Handle*, Mpg123FrameInfo*) = nullptr;
  int (*openFeed)(Mpg123Handle*) = nullptr;
  int (*decode)(Mpg123Handle*, const unsigned char*, size_t, unsigned char*, size_t, size_t*) = nullptr;
  int (*openFd)(Mpg123Handle*, int) = nullptr;
  off_t (*seekFrame)(Mpg123Handle*, off_t, int) = nullptr;
  int (*decodeFrame)(Mpg123Handle*, off_t*, unsigned char**, size_t*) = nullptr;
  off_t (*timeframe)(Mpg123Handle*, double) = nullptr;
  int (*param)(Mpg123Handle*, int, long, double) = nullptr;
  int (*errcode)(Mpg123Handle*) = nullptr;
  const char* (*plainStrerror)(int) = nullptr;
};

Mpg123Api g_api;
// Guards only `g_libraryName`; the table `g_api` relies on decodings running one at a time.
std::mutex g_nameMutex;
std::string g_libraryName = "libmpg123.so.0";

// Looks up one entry point in the loaded library and stores it. A missing name leaves the slot
// null and gives false, which the caller may ignore for an optional function.
template <typename Function>
bool Find(Function& slot, const char* name) {
  slot = reinterpret_cast<Function>(dlsym(g_api.library, name));
  return slot != nullptr;
}

// Shows the alert for the two statuses that have one here; other statuses show nothing. It must
// run while the handle and the library are still alive, since the reason is the library's own text
// for the handle's last error. With a null handle the lead text stands alone.
void TLReportMp3Error(Mpg123Handle* handle, int status) {
  TCHAR text[512];
  if (status == kTLMp3NotAvailable) {
    Msg_LookupKey("ER_TLOpeningMP3Inst", text, 512);
    TLReportErrorText(text);
  } else if (status == kTLMp3DecoderError) {
    TCHAR lead[256];
    Msg_LookupKey("ER_TLOpeningMP3", lead, 256);
    const char* reason = "";
    if (handle != nullptr && g_api.errcode != nullptr && g_api.plainStrerror != nullptr) {
      const char* plain = g_api.plainStrerror(g_api.errcode(handle));
      if (plain != nullptr) reason = plain;
    }
    Str_Printf(text, 512, u"%s%s", lead, Str_ToWide(reason));
    TLReportErrorText(text);
  }
}

// An empty string means that the path could not be converted, so callers must test for it before
// opening.
std::string SystemPath(const TCHAR* path) {
  char buffer[kFileSystemPathBytes];
  if (!File_ToSystemPath(path, buffer, sizeof(buffer))) return std::string();
  return buffer;
}

// The 46-byte header: 16-bit PCM with an 18-byte "fmt " body.
bool TLWriteMp3WavHeader(FILE* file, int channels, long rate, uint32_t dataBytes) {
  uint8_t body[sizeof(TLWaveFormat)];
  TLPackWaveFormat(TLPcm16WaveFormat(static_cast<uint32_t>(channels), static_cast<uint32_t>(rate)), body);
  // The size check below matters because the samples already start at byte 46: a header of another
  // length would overwrite audio or leave a gap. The file calls report success as null.
  const std::vector<uint8_t> header = TLWaveHeaderBytes(body, 18, nullptr, dataBytes);
  return header.size() == static_cast<size_t>(kHeaderBytes) && File_Seek(file, 0) == nullptr &&
         File_WriteBytes(file, header.data(), kHeaderBytes) == nullptr;
}

// Everything one decoding holds, released in one place whatever step failed.
struct Decoding {
  Mpg123Handle* handle = nullptr;
  bool initialised = false;
  bool streamOpen = false;
  FILE* source = nullptr;
  FILE* target = nullptr;
  std::u16string temporary;
  bool progressShown = false;

  // The order counts. Files are closed before the temporary is deleted, the stream is closed
  // before its handle is destroyed, and the library's exit follows both. Unloading comes after
  // these because it clears the pointers they call through.
  ~Decoding() {
    if (source != nullptr) File_Close(source);
    if (target != nullptr) File_Close(target);
    if (!temporary.empty()) File_Delete(temporary.c_str());
    if (streamOpen && handle != nullptr) g_api.close(handle);
    if (handle != nullptr) g_api.destroy(handle);
    if (initialised) g_api.exit();
    TLUnloadMpg123();
    if (progressShown) {
      g_Hooks.busyEnd();
      g_Hooks.progressEnd();
    }
  }
};

// Feeds bytes [start, end) of the source to the decoder and writes its output. A status.
int FeedAndWrite(Decoding& run, int64_t startOffset, int64_t endOffset, uint64_t* written) {
  if (File_Seek(run.source, static_cast<int32_t>(startOffset)) != nullptr) return kTLMp3CannotOpen;
  std::vector<unsigned char> input(kInputBytes);
  std::vector<unsigned char> output(kOutputBytes);
  int64_t fed = startOffset;
  while (fed < endOffset) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(kInputBytes, endOffset - fed));
    // `File_ReadBytes` gives the number of bytes it did not read, so the difference is what
    // arrived. A range of 40,000 bytes is read as 16,384, 16,384 and 7,232.
    const int32_t got = want - File_ReadBytes(run.source, input.data(), want);
    if (got <= 0) break;
    fed += got;
    const unsigned char* in = input.data();
    size_t inBytes = static_cast<size_t>(got);
    // One piece of input can yield more than one buffer of output. The first call hands over the
    // input; later calls pass none and only drain what the decoder still holds, until it asks for
    // more.
    for (;;) {
      size_t done = 0;
      const int result = g_api.decode(run.handle, in, inBytes, output.data(), kOutputBytes, &done);
      in = nullptr;
      inBytes = 0;
      if (done > 0) {
        *written += done;
        // Tested before the write, so the running total never passes the limit with a success
        // status.
        if (*written > kLargestOutput) return kTLMp3DecoderError;
        if (File_WriteBytes(run.target, output.data(), static_cast<int32_t>(done)) != nullptr) {
          return kTLMp3CannotOpen;
        }
      }
      if (result == kMpgNeedMore || result == kMpgDone) break;
      // A new-format result is no error: it announces the format, and the loop goes round again
      // for the audio.
      if (result != kMpgOk && result != kMpgNewFormat) return kTLMp3DecoderError;
    }
    if (endOffset > 0) g_Hooks.progressSet(static_cast<int32_t>(fed * 100 / endOffset));
  }
  return 0;
}

// The outcome of a decoding that failed with `status` (its alert was shown).
TLOpenOutcome DecoderOutcome(const TCHAR* source, int status) {
  switch (status) {
    case kTLMp3CannotOpen:
      // `kTLMp3CannotOpen` covers the source and the target alike. Asking about the source again
      // separates them: an error there means the source does not open, otherwise the trouble lay
      // in reading or writing.
      if (File_OpenError(source) != 0) return TLOpenOutcome{TLOpenStatus::kUnopenable, "ER_noopen_", {}};
      return TLOpenOutcome{TLOpenStatus::kNotConverted, "ER_TLOpeningErrOnMac", {}};
    case kTLMp3DecoderError:
      return TLOpenOutcome{TLOpenStatus::kNotConverted, "ER_TLOpeningMP3", {}};
    case kTLMp3NotAvailable:
      return TLOpenOutcome{TLOpenStatus::kNotConverted, "ER_TLOpeningMP3Inst", {}};
    default:
      return TLOpenOutcome{TLOpenStatus::kRefused, nullptr, {}};
  }
}

}  // namespace

void TLSetMpg123LibraryName(const std::string& name) {
  std::lock_guard<std::mutex> hold(g_nameMutex);
  g_libraryName = name;
}

void TLUnloadMpg123() {
  // Resetting the whole table makes a second call harmless and lets `TLReadMp3Info` see from the
  // null library that nothing may be called.
  if (g_api.library != nullptr) dlclose(g_api.library);
  g_api = Mpg123Api{};
}

int TLLoadMpg123() {
  // Drops a library left from an earlier load first, so its handle is not lost when the slot is
  // overwritten.
  TLUnloadMpg123();
  std::string name;
  {
    std::lock_guard<std::mutex> hold(g_nameMutex);
    name = g_libraryName;
  }
  // `RTLD_NOW` resolves the library's own symbols here, so an unresolved function fails the load
  // instead of stopping a decoding midway. `RTLD_LOCAL` keeps its names out of later lookups by
  // other libraries.
  g_api.library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (g_api.library == nullptr) return -1;
  bool all = Find(g_api.init, "mpg123_init");
  // `Find` stands left of `&&` so that it runs even after an earlier miss; one missing name makes
  // `all` false for good.
  all = Find(g_api.create, "mpg123_new") && all;
  all = Find(g_api.open, "mpg123_open") && all;
  all = Find(g_api.getformat, "mpg123_getformat") && all;
  all = Find(g_api.formatNone, "mpg123_format_none") && all;
  all = Find(g_api.format, "mpg123_format") && all;
  all = Find(g_api.outblock, "mpg123_outblock") && all;
  all = Find(g_api.read, "mpg123_read") && all;
  all = Find(g_api.close, "mpg123_close") && all;
  all = Find(g_api.destroy, "mpg123_delete") && all;
  all = Find(g_api.exit, "mpg123_exit") && all;
  all = Find(g_api.info, "mpg123_info") && all;
  all = Find(g_api.openFeed, "mpg123_open_feed") && all;
  all = Find(g_api.decode, "mpg123_decode") && all;
  all = Find(g_api.seekFrame, "mpg123_seek_frame") && all;
  all = Find(g_api.decodeFrame, "mpg123_decode_frame") && all;
  all = Find(g_api.param, "mpg123_param") && all;
  all = Find(g_api.errcode, "mpg123_errcode") && all;
  all = Find(g_api.plainStrerror, "mpg123_plain_strerror") && all;
  // Optional: without them the duration is unknown (0) and nothing else changes.
  Find(g_api.length, "mpg123_length");
  Find(g_api.openFd, "mpg123_open_fd");
  Find(g_api.timeframe, "mpg123_timeframe");
  if (!all) {
    TLUnloadMpg123();
    return -1;
  }
  return 0;
}

bool TLReadMp3Info(void* handleAddress, const TCHAR* path, TLMp3Info* info) {
  auto* handle = static_cast<Mpg123Handle*>(handleAddress);
  if (handle == nullptr || info == nullptr || g_api.library == nullptr) return false;
  const std::string systemPath = SystemPath(path);
  if (systemPath.empty() || g_api.open(handle, systemPath.c_str()) != kMpgOk) return false;
  bool read = false;
  g_api.seekFrame(handle, 0, kSeekSet);
  off_t frameNumber = 0;
  unsigned char* audio = nullptr;
  size_t bytes = 0;
  // The decoder answers the first frame request with the new-format status, before it delivers
  // audio. Any other answer means that no usable format was found, and `info` stays as the caller
  // passed it.
  if (g_api.decodeFrame(handle, &frameNumber, &audio, &bytes) == kMpgNewFormat) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    Mpg123FrameInfo frame{};
    if (g_api.getformat(handle, &rate, &channels, &encoding) == kMpgOk &&
        g_api.info(handle, &frame) == kMpgOk) {
      info->sampleRate = rate;
      info->channels = channels;
      info->bitsPerSample = 16;
      if (frame.layer == 3) {
        info->bitrate = frame.bitrate;
        info->frameSize = frame.framesize;
      }
      info->duration = 0.0f;
      // The length is in samples per channel, so 441,000 samples at 44,100 Hz give 10 seconds. An
      // unknown length leaves the duration at 0.
      if (g_api.length != nullptr && rate != 0) {
        const off_t samples = g_api.length(handle);
        if (samples > 0) info->duration = static_cast<float>(static_cast<double>(samples) / rate);
      }
      read = true;
    }
  }
  g_api.close(handle);
  return read;
}

int TLDecodeMp3ToWav(const TCHAR* source, const TCHAR* target, bool forRipping, float rangeStart,
                     float rangeEnd) {
  // Comes before the library is loaded, so an unreadable source gets its own report rather than a
  // decoder's.
  if (TLReportIfUnopenable(source)) return kTLMp3CannotOpen;
  if (TLLoadMpg123() != 0) {
    TLReportMp3Error(nullptr, kTLMp3NotAvailable);
    return kTLMp3NotAvailable;
  }
  Decoding run;
  if (g_api.init() != kMpgOk) {
    TLReportMp3Error(nullptr, kTLMp3NotAvailable);
    return kTLMp3NotAvailable;
  }
  run.initialised = true;
  int error = 0;
  run.handle = g_api.create(nullptr, &error);
  if (run.handle == nullptr) {
    TLReportMp3Error(nullptr, kTLMp3DecoderError);
    return kTLMp3DecoderError;
  }
  // The library prints its own warnings and errors on standard error unless told not to; its
  // failures reach the user through our reports (`TLReportMp3Error` with its error text).
  g_api.param(run.handle, kMpgVerbose, 0, 0.0);
  g_api.param(run.handle, kMpgAddFlags, kMpgQuiet, 0.0);
  TLMp3Info info;
  // The result is not checked: after a failure the rate stays 0, no output format is forced below,
  // and the format is asked for again after decoding. This must precede `openFeed`, because it
  // opens and closes a stream on the same handle.
  TLReadMp3Info(run.handle, source, &info);
  run.source = File_Open(source, kFileReasonRead, false, 0);
  if (run.source == nullptr) {
    TLReportMessage("ER_TLOpeningErrOnMac");
    return kTLMp3CannotOpen;
  }
  // A negative size counts as 0; then nothing is fed and the empty output ends as a decoder error.
  const int64_t fileBytes = std::max<int32_t>(File_GetSize(run.source), 0);

  int64_t startOffset = 0;
  int64_t endOffset = fileBytes;
  if (forRipping) {
    const double duration = info.duration;
    if (duration > 0.0 && rangeStart > 0.0f && rangeStart < duration) {
      // Seconds map to bytes by proportion: in a 3,000,000-byte file of 200 s, the range 50 to 100
      // s becomes bytes 750,000 to 1,500,000. The cut can fall inside a frame and is only exact
      // for a constant bitrate. With an unknown duration the whole file is decoded.
      startOffset = static_cast<int64_t>(rangeStart * fileBytes / duration);
    }
    if (duration > 0.0 && rangeEnd > 0.0f) {
      endOffset = std::min<int64_t>(static_cast<int64_t>(rangeEnd * fileBytes / duration), fileBytes);
    }
  } else if (!TLPrepareOpenTrack(source, false)) {
    // No alert here, since the preparation has already reported its reason.
    return kTLMp3Refused;
  }

  TCHAR first[128];
  TCHAR second[128];
  Msg_LookupKey("MGS_process1", first, 128);
  Msg_LookupKey("MGS_process2", second, 128);
  TCHAR progress[512];
  Str_Printf(progress, 512, u"%s%s%s", first, Str_LeafName(source), second);
  g_Hooks.progressBegin(progress);
  g_Hooks.busyBegin();
  // Set only after both hooks have begun, so the destructor ends exactly what was started.
  run.progressShown = true;

  // Output goes to a temporary file, and the target is replaced only by the commit at the end.
  // Until then the destructor deletes the temporary on every failure.
  run.target = File_OpenReplacement(target, &run.temporary, false, 65536);
  if (run.target == nullptr) {
    TLReportMessage("ER_TLOpeningErrOnMac");
    return kTLMp3CannotOpen;
  }
  // Holds the header's place, because the data size is known only after the last sample is
  // written.
  const uint8_t zeros[kHeaderBytes] = {};
  if (File_WriteBytes(run.target, zeros, kHeaderBytes) != nullptr) {
    TLReportMessage("ER_TLOpeningErrOnMac");
    return kTLMp3CannotOpen;
  }
  if (g_api.openFeed(run.handle) != kMpgOk) {
    TLReportMp3Error(run.handle, kTLMp3DecoderError);
    return kTLMp3DecoderError;
  }
  run.streamOpen = true;
  // 16-bit signed output at the stream's own rate and first channel count: frames of another
  // channel count later in the stream are converted to it, so the output never mixes 2-byte and
  // 4-byte frames under one header.
  if (info.sampleRate > 0) {
    // Clears the accepted formats so that the one added next is the only choice. A channel count
    // other than 1 or 2 allows both mono and stereo.
    g_api.formatNone(run.handle);
    const int outputChannels = info.channels == 1   ? kMpgMono
                               : info.channels == 2 ? kMpgStereo
                                                    : kMpgMono | kMpgStereo;
    g_api.format(run.handle, info.sampleRate, outputChannels, kMpgEncSigned16);
  }
  uint64_t written = 0;
  const int status = FeedAndWrite(run, startOffset, endOffset, &written);
  if (status != 0) {
    if (status == kTLMp3CannotOpen) {
      TLReportMessage("ER_TLOpeningErrOnMac");
    } else {
      TLReportMp3Error(run.handle, status);
    }
    return status;
  }
  long rate = info.sampleRate;
  int channels = info.channels;
  int encoding = 0;
  // Takes the format actually delivered, which matters when the first reading failed. If this call
  // fails too, the values from `info` remain.
  g_api.getformat(run.handle, &rate, &channels, &encoding);
  // Zero bytes written also covers a range whose end lies at or before its start, as the feeding
  // loop then never runs.
  if (rate <= 0 || written == 0) {
    TLReportMp3Error(run.handle, kTLMp3DecoderError);
    return kTLMp3DecoderError;
  }
  const int outChannels = channels == 2 ? 2 : 1;
  if (!TLWriteMp3WavHeader(run.target, outChannels, rate, static_cast<uint32_t>(written))) {
    TLReportMessage("ER_TLOpeningErrOnMac");
    return kTLMp3CannotOpen;
  }
  FILE* finished = run.target;
  // The commit takes over the open file, so the pointer is cleared first; otherwise the destructor
  // would close it a second time.
  run.target = nullptr;
  const bool replaced = File_CommitReplacement(finished, run.temporary, target, true);
  run.temporary.clear();  // renamed, or removed by the commit
  if (!replaced) {
    TLReportMessage("ER_TLOpeningErrOnMac");
    return kTLMp3CannotOpen;
  }
  return 0;
}

int TLImportMp3File(const TCHAR* path, int32_t fileType, float rangeStart, float rangeEnd,
                    TLOpenOutcome* outcome) {
  TLOpenOutcome ignored;
  // Lets the code below set the outcome without testing for a null pointer each time.
  TLOpenOutcome& result = outcome != nullptr ? *outcome : ignored;
  if (fileType != kTLFileTypeMp3) {
    result = TLOpenOutcome{TLOpenStatus::kUnsupported, nullptr, {}};
    // The same number as `kTLMp3CannotOpen`; only the outcome `kUnsupported` tells the two apart.
    return -1;
  }
  TCHAR folder[kFolderPathUnits];
  File_SharedPath(folder, u"TDir");
  if (!File_Exists(folder)) File_CreateFolder(folder);
  TCHAR base[kSplitBaseUnits];
  Str_SplitPath(path, nullptr, nullptr, base, nullptr);
  TCHAR name[kFolderPathUnits];
  // Only the base name is kept, so "Song.mp3" from any folder becomes "TDir/Song.wav", and sources
  // of equal name share one target.
  Str_Printf(name, kFolderPathUnits, u"TDir/%s.wav", base);
  TCHAR target[kFolderPathUnits];
  File_SharedPath(target, name);
  if (File_Exists(target)) File_Delete(target);
  const int status = TLDecodeMp3ToWav(path, target, false, rangeStart, rangeEnd);
  if (status != 0) {
    result = DecoderOutcome(path, status);
    return status;
  }
  // The return value 0 speaks only for the decoding. Whether the WAV then opened is told by the
  // outcome alone.
  result = TLOpenWaveFileOutcome(target);
  return 0;
}

void TLResetMp3ForTests() {
  TLUnloadMpg123();
  TLSetMpg123LibraryName("libmpg123.so.0");
}
