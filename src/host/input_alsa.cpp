// The ALSA device of an input stream: a capture PCM opened by name for the stream's rate,
// channels and sample form, read a period at a time by the stream's capture thread.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <vector>

#include "host/input_stream_record.h"

namespace host::audio {

namespace {

snd_pcm_t* Pcm(InputStream* s) { return static_cast<snd_pcm_t*>(s->pcm); }

snd_pcm_format_t SampleForm(const InputFormat& f) {
  return f.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// Sets the hardware parameters: access, form, channels and the exact rate; with `period` also
// the period (frames) and four periods of buffer. A status.
int Configure(InputStream* s, snd_pcm_uframes_t period) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(Pcm(s), hw) < 0) return kInputFailed;
  if (snd_pcm_hw_params_set_access(Pcm(s), hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(Pcm(s), hw, SampleForm(s->format)) < 0 ||
      snd_pcm_hw_params_set_channels(Pcm(s), hw, static_cast<unsigned>(s->format.channels)) < 0 ||
      snd_pcm_hw_params_set_rate(Pcm(s), hw, s->format.sampleRate, 0) < 0)
    return kInputUnsupportedFormat;
  if (period == 0) {
    snd_pcm_uframes_t lo = 0, hi = 0;
    int dir = 0;
    snd_pcm_hw_params_get_period_size_min(hw, &lo, &dir);
    snd_pcm_hw_params_get_period_size_max(hw, &hi, &dir);
    s->minFrames = static_cast<std::uint32_t>(std::max<snd_pcm_uframes_t>(lo, 1));
    s->maxFrames = static_cast<std::uint32_t>(std::min<snd_pcm_uframes_t>(std::max(hi, lo), 65536));
    s->bufferFrames = std::clamp<std::uint32_t>(512, s->minFrames, s->maxFrames);
    return kInputOk;
  }
  int dir = 0;
  snd_pcm_uframes_t size = period;
  if (snd_pcm_hw_params_set_period_size_near(Pcm(s), hw, &size, &dir) < 0) return kInputFailed;
  snd_pcm_uframes_t buffer = size * 4;
  if (snd_pcm_hw_params_set_buffer_size_near(Pcm(s), hw, &buffer) < 0) return kInputFailed;
  if (snd_pcm_hw_params(Pcm(s), hw) < 0) return kInputFailed;
  s->bufferFrames = static_cast<std::uint32_t>(size);
  return kInputOk;
}

}  // namespace

int AlsaInput_Open(InputStream* s, const std::string& name) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return kInputNoDevice;
  s->pcm = pcm;
  s->pcmName = name;
  const int status = Configure(s, 0);
  if (status != kInputOk) {
    AlsaInput_Close(s);
    return status;
  }
  return kInputOk;
}

bool AlsaInput_Run(InputStream* s) {
  if (s->pcm == nullptr || Configure(s, s->bufferFrames) != kInputOk || snd_pcm_prepare(Pcm(s)) < 0 ||
      snd_pcm_start(Pcm(s)) < 0)
    return true;
  const size_t frameBytes = static_cast<size_t>(s->format.channels * s->format.bits / 8);
  std::vector<std::uint8_t> buffer(s->bufferFrames * frameBytes);
  // Non-blocking reads with a bounded wait, so that a stop is seen within 100 ms.
  while (!s->stop.load()) {
    if (snd_pcm_wait(Pcm(s), 100) == 0) continue;
    snd_pcm_sframes_t got = snd_pcm_readi(Pcm(s), buffer.data(), s->bufferFrames);
    if (got == -EAGAIN) continue;
    if (got < 0) got = snd_pcm_recover(Pcm(s), static_cast<int>(got), 1);
    if (got < 0) return !s->stop.load();  // unplugged, or a read error nothing mends
    if (got > 0) s->data(s->user, buffer.data(), static_cast<std::uint32_t>(got));
    s->delivered += got;
  }
  snd_pcm_drop(Pcm(s));
  return false;
}

void AlsaInput_Close(InputStream* s) {
  if (s->pcm != nullptr) snd_pcm_close(Pcm(s));
  s->pcm = nullptr;
}

}  // namespace host::audio
