// The ALSA device of an output queue: a PCM opened by name, set to signed 16-bit interleaved
// frames at the queue's rate with about a quarter of a second of latency, written by the queue's
// pull thread in blocking mode.
#include <alsa/asoundlib.h>

#include <algorithm>

#include "host/output_queue_record.h"

namespace host::audio {

namespace {

snd_pcm_t* Pcm(OutputQueue* q) { return static_cast<snd_pcm_t*>(q->pcm); }

constexpr unsigned kLatencyMicros = 250000;

}  // namespace

bool Alsa_Open(OutputQueue* q, const std::string& name) {
  if (q->alsaOpen) Alsa_Close(q);
  snd_pcm_t* pcm = nullptr;
  // Opened without blocking so that a busy device fails at once instead of hanging the caller.
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  const unsigned rate = static_cast<unsigned>(q->format.sampleRate + 0.5);
  if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                         static_cast<unsigned>(q->format.channels), rate, 1, kLatencyMicros) < 0 ||
      snd_pcm_nonblock(pcm, 0) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  q->pcm = pcm;
  q->alsaOpen = true;
  q->alsaWritten = 0;
  return true;
}

void Alsa_Write(OutputQueue* q, const int16_t* frames, int64_t count) {
  if (!q->alsaOpen) return;
  const int64_t step = std::max<int64_t>(1, static_cast<int64_t>(q->format.sampleRate) / 50);  // 20 ms
  int64_t done = 0;
  while (done < count && !q->stopNow.load()) {
    const snd_pcm_uframes_t want = static_cast<snd_pcm_uframes_t>(std::min(step, count - done));
    snd_pcm_sframes_t wrote = snd_pcm_writei(Pcm(q), frames + done * q->format.channels, want);
    if (wrote < 0) wrote = snd_pcm_recover(Pcm(q), static_cast<int>(wrote), 1);
    if (wrote < 0) break;  // the device is gone: the rest of the buffer is dropped
    done += wrote;
    std::lock_guard<std::mutex> hold(q->lock);
    q->alsaWritten += wrote;
  }
}

void Alsa_Finish(OutputQueue* q, bool immediate) {
  if (!q->alsaOpen) return;
  if (immediate) {
    snd_pcm_drop(Pcm(q));
  } else {
    snd_pcm_drain(Pcm(q));
  }
}

void Alsa_Close(OutputQueue* q) {
  if (!q->alsaOpen) return;
  snd_pcm_close(Pcm(q));
  q->pcm = nullptr;
  q->alsaOpen = false;
}

int64_t Alsa_PlayedFrames(OutputQueue* q) {
  if (!q->alsaOpen) return q->framesBefore;
  snd_pcm_sframes_t delay = 0;
  if (snd_pcm_delay(Pcm(q), &delay) < 0 || delay < 0) delay = 0;
  return std::max<int64_t>(0, q->alsaWritten - delay);
}

}  // namespace host::audio
