// Records of the frame spectra, shared by the spectra, the passes that read them and the per-worker
// analysis context that holds them: the complex value, a frame's bin-peak map entry, a spectrum bin
// at resolution 1 or 2, and the transform work buffer (its operations are the transforms of
// spectra.h, defined with them in spectra.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct TLComplex {
  double re = 0.0;
  double im = 0.0;
};

// One entry of a frame's bin-peak map: level on the spectrum magnitude scale, frequency in Hz
// (0 = empty) and pan.
struct TLBinPeak {
  float level = 0.0f;
  float frequency = 0.0f;
  int16_t pan = 0;
};

// One bin of a frame's spectrum at resolution 1 or 2 (levels on the spectrum magnitude scale).
struct TLSpectrumBin {
  float regionLevel = 0.0f;
  float noiseRegionLevel = 0.0f;
  float level = 0.0f;
  float noiseLevel = 0.0f;
  float nearCache[5] = {0, 0, 0, 0, 0};  // per kind of TLSpectralLevelNear; -1 = empty
  float centroid = 0.0f;                 // Hz, peak bin of a region only
  uint16_t regionFirst = 0;
  uint16_t regionLast = 0;
  uint8_t mark = 0;
};

// Transform work buffer: kissfft states for real transforms, allocated in caller-supplied memory
// (kiss_fftr_alloc with a buffer) and kept per (length, direction) so switching between the
// lengths a context uses does not rebuild twiddles. Not shared between threads.
class TLFftWork {
 public:
  TLFftWork();
  ~TLFftWork();
  TLFftWork(const TLFftWork&) = delete;
  TLFftWork& operator=(const TLFftWork&) = delete;
  TLFftWork(TLFftWork&&) noexcept;
  TLFftWork& operator=(TLFftWork&&) noexcept;
  // The kissfft state for a real transform of `length` points (even); nullptr on failure.
  void* Config(int length, bool inverse);

 private:
  // Config, with the sample and spectrum buffers sized for `length` points.
  void* Prepare(int length, bool inverse);

  struct Entry;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<float> in_;
  std::vector<float> out_;  // interleaved complex
  friend void TLRealFftLowerHalf(TLComplex*, const double*, int, TLFftWork*);
  friend void TLRealInverseFft(double*, const TLComplex*, int, TLFftWork*);
};
