// The back end chosen for the audio streams made from now on, with its options: the input
// streams' choice (`Input_SelectBackend`) and the output queues' (`Output_SelectBackend`).
// Selected and read under its own lock, from any thread; it starts at the null back end.
#pragma once

#include <mutex>
#include <utility>

namespace host::audio {

template <typename Backend, typename Options>
class BackendChoice {
 public:
  void Select(Backend backend, const Options& options) {
    std::lock_guard<std::mutex> hold(lock_);
    backend_ = backend;
    options_ = options;
  }

  Backend Selected() {
    std::lock_guard<std::mutex> hold(lock_);
    return backend_;
  }

  // The back end and its options, read together.
  std::pair<Backend, Options> Current() {
    std::lock_guard<std::mutex> hold(lock_);
    return {backend_, options_};
  }

 private:
  std::mutex lock_;
  Backend backend_ = Backend::kNull;
  Options options_;
};

}  // namespace host::audio
