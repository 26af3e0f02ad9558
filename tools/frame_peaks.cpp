// Developer tool: prints the measured spectral peaks of every analysis frame of a WAV file (the
// mean of its channels), block by block, as the analysis's frame spectral pass finds them; with
// --candidates, the harmonic candidates that the candidate search accepts in each frame instead.
//
//   frame_peaks [--help] [--version] FILE.wav [--max-notes N] [--min-amplitude A] [--blocks B] [--candidates]
//
// One line per frame: track frame, time in seconds, then "frequency:amplitude" pairs, strongest
// first (amplitudes on the 16-bit scale); with --candidates, "fundamental:pitch:score" triples of
// the accepted candidates, highest score first (fundamental in Hz, pitch as a MIDI note number).
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/candidates/candidate_search.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "host/command_line.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "tool_command_line.h"

namespace {

// Reads a whole sound file into one mono buffer, then feeds it to the analysis in overlapping
// jobs, one per block. main sets up the shared analysis parameters first, because the job size and
// margin come from g_TLAnalysis, then the filter bank and the context. Each loaded job goes either
// through the frame pass, whose peak lists are read back, or through the candidate search, which
// reports by callback. Both routes print through printLine, which turns a frame within the job
// into a frame of the track.
const host::CommandLineSpec kCommandLine{
    "frame_peaks",
    "FILE.wav",
    "Prints the measured spectral peaks of every analysis frame of an audio file.",
    {{"--max-notes", "peaks kept per frame, 0..12 (default 12)", "N"},
     {"--min-amplitude", "leave out peaks below A, 0..32767 (default 0)", "A"},
     {"--blocks", "stop after B analysis blocks", "B"},
     {"--candidates", "print each frame's accepted harmonic candidates instead", ""}},
    "With --candidates, each frame's candidates are printed as fundamental:pitch:score (Hz, MIDI note\n"
    "number), highest score first.\n\n"
    "Exit status: 0, 1 when the file cannot be read, 2 for a refused command line.\n"};

// Accepts only text that is a number from end to end, so an empty string and "12x" are both
// refused. *out keeps its earlier value on failure, which preserves the caller's default.
bool ParseNumber(const char* text, double lo, double hi, double* out) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // The range test is written as a negation so that NaN, which strtod can return and which fails
  // every comparison, is refused as well.
  if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The numeric options are held as doubles for ParseNumber and cut to whole numbers where used,
  // so --max-notes 3.7 keeps 3.
  double maxNotes = 12;
  double minAmplitude = 0;
  double maxBlocks = 1e9;
  bool candidates = false;
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  TakeToolOptions(&parsed, [&](const std::string& option, const char* value) {
    // An assignment, not a comparison: it sets the flag, and its value, true, accepts the option.
    if (option == "--candidates") return candidates = true;
    if (option == "--max-notes") return ParseNumber(value, 0, 12, &maxNotes);
    if (option == "--min-amplitude") return ParseNumber(value, 0, 32767, &minAmplitude);
    // The one option left is --blocks; a new numeric option needs its own test above this line.
    return ParseNumber(value, 1, 1e9, &maxBlocks);
  });
  RequireToolOperands(&parsed, 1, "one FILE.wav");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  const char* path = parsed.operands[0].c_str();
  // A file that is not there or cannot be read is named with the system's reason, before the
  // sound-file library gives its own, less plain, account.
  std::error_code ignored;
  const std::string absolute = std::filesystem::absolute(path, ignored).string();
  if (const int error = File_OpenError(Str_Utf8ToUtf16(absolute).c_str()); error != 0) {
    const char* reason = strerrordesc_np(error);
    std::fprintf(stderr, "frame_peaks: cannot open %s: %s\n", path,
                 reason != nullptr ? reason : "unknown error");
    return 1;
  }

  SF_INFO info{};
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "frame_peaks: cannot read %s as audio: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  // The channel count and rate serve below as divisors and buffer sizes, so zero or negative
  // values have to stop here.
  if (info.channels <= 0 || info.samplerate <= 0 || info.samplerate > 768000 || info.frames < 0) {
    std::fprintf(stderr, "frame_peaks: unsupported format in %s\n", path);
    sf_close(file);
    return 1;
  }
  // 2^31 frames is about 13.5 hours at 44100 Hz. The test comes before the allocation, which takes
  // four bytes per frame.
  const int64_t maxFrames = int64_t{1} << 31;
  if (info.frames > maxFrames) {
    std::fprintf(stderr, "frame_peaks: %s is too long\n", path);
    sf_close(file);
    return 1;
  }
  std::vector<float> mono(static_cast<size_t>(info.frames), 0.0f);
  {
    std::vector<float> chunk(static_cast<size_t>(4096) * info.channels);
    int64_t done = 0;
    while (done < info.frames) {
      const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
      // A file may hold fewer frames than its header states; reading then stops early and the
      // buffer is trimmed below.
      if (got <= 0) break;
      for (sf_count_t n = 0; n < got && done + n < info.frames; ++n) {
        double sum = 0.0;
        for (int c = 0; c < info.channels; ++c) sum += chunk[static_cast<size_t>(n * info.channels + c)];
        // Averages the channels, then scales to the range --min-amplitude uses: stereo samples 0.5
        // and 0.25 give 0.375, stored as 12288.
        mono[static_cast<size_t>(done + n)] = static_cast<float>(sum / info.channels * 32768.0);
      }
      done += got;
    }
    // From here on the length is what was really read, so missing frames are not analysed as
    // silence.
    mono.resize(static_cast<size_t>(done));
  }
  sf_close(file);

  const int32_t rate = info.samplerate;
  const int32_t hop = TLDefaultHop(rate);
  const int32_t fpb = TLDefaultFramesPerBlock(static_cast<double>(hop) / rate);
  TLSetupAnalysis(rate, hop, fpb, 20.6f, 20000.0f, static_cast<uint16_t>(maxNotes));
  TLBuildFilterBank();
  TLComputeFrameSpectra(nullptr, 0, 0);
  TLAnalysisContext ctx;
  if (!TLInitAnalysisContext(&ctx)) {
    std::fprintf(stderr, "frame_peaks: cannot set up the analysis\n");
    return 1;
  }
  std::printf("# %s: %d Hz, hop %d, %d frames per block\n", path, rate, hop, fpb);
  const int64_t total = static_cast<int64_t>(mono.size());
  const int64_t blockSamples = static_cast<int64_t>(fpb) * hop;
  // Rounds up so that a partial last block is still analysed: 100000 samples in blocks of 30000
  // make 4. An empty file makes 0, and only the heading is printed.
  const int64_t blocks = (total + blockSamples - 1) / blockSamples;
  std::vector<float> job(static_cast<size_t>(g_TLAnalysis.jobSampleCount));
  // The candidate history, carried from block to block.
  std::vector<TLCandidateHistory> ring(candidates ? static_cast<size_t>(TLCandidateHistoryFrames()) : 0);
  for (int64_t block = 0; block < blocks && block < static_cast<int64_t>(maxBlocks); ++block) {
    // The job starts extraFrames hops before its block, so the first frames have real signal ahead
    // of them. With a hop of 500, 100 frames per block and 4 extra frames, block 1 starts at 50000
    // - 2000 = 48000.
    const int64_t first = block * blockSamples - static_cast<int64_t>(g_TLAnalysis.extraFrames) * hop;
    for (size_t i = 0; i < job.size(); ++i) {
      const int64_t s = first + static_cast<int64_t>(i);
      // The first job reaches back before sample 0 and the last can run past the end; both
      // stretches are filled with silence.
      job[i] = (s >= 0 && s < total) ? mono[static_cast<size_t>(s)] : 0.0f;
    }
    TLLoadJob(&ctx, job.data(), static_cast<int64_t>(job.size()), static_cast<int32_t>(block * fpb),
              static_cast<int32_t>(block), block > 0);
    auto printLine = [&](int32_t t, const std::string& line) {
      // t counts from the start of the job and firstFrame is where the block proper begins. In
      // block 2 with 100 frames per block, firstFrame + 5 becomes track frame 205.
      const int64_t trackFrame = block * fpb + (t - ctx.firstFrame);
      // The last block is padded to full length, so frames that start at or beyond the end of the
      // audio are dropped.
      if (trackFrame * hop >= total) return;
      std::printf("%lld %.3f%s\n", static_cast<long long>(trackFrame),
                  static_cast<double>(trackFrame) * hop / rate, line.c_str());
    };
    if (candidates) {
      // The ring holds history from earlier blocks, so blocks must be searched in order and the
      // ring must outlive the loop. A frame with no candidates still prints its number and time.
      TLFindBlockCandidates(&ctx, ring.data(), static_cast<int32_t>(ring.size()),
                            [&](int32_t t, const TLFrameCandidate* c, int32_t n) {
                              std::string line;
                              char item[96];
                              for (int32_t i = 0; i < n; ++i) {
                                std::snprintf(item, sizeof(item), " %.2f:%.2f:%.0f", c[i].fundamental,
                                              c[i].harmonics[0].pitch, c[i].score);
                                line += item;
                              }
                              printLine(t, line);
                            });
      continue;
    }
    TLFramePass(&ctx);
    // Only the block's own frames are printed; those in the margins belong to neighbouring blocks
    // and would appear twice.
    for (int32_t t = ctx.firstFrame; t < ctx.endFrame; ++t) {
      int32_t count = 0;
      const TLSpectralPeak* peaks = TLPeakList(&ctx, t, &count);
      std::string line;
      char item[64];
      for (int32_t i = 0; i < count; ++i) {
        // Filters single peaks, not frames: a frame whose peaks are all too weak still gets a
        // line. A peak exactly at the limit is kept.
        if (peaks[i].amplitude < minAmplitude) continue;
        std::snprintf(item, sizeof(item), " %.2f:%.1f", peaks[i].frequency, peaks[i].amplitude);
        line += item;
      }
      printLine(t, line);
    }
  }
  TLFreeAnalysisContext(&ctx);
  TLFreeFilterBank();
  return 0;
}
