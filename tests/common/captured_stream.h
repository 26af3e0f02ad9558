// A stdio stream whose output a test reads back as text (open_memstream).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace melo_test {

class CapturedStream {
 public:
  CapturedStream() : stream_(open_memstream(&data_, &size_)) {}
  ~CapturedStream() {
    std::fclose(stream_);
    std::free(data_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* stream() { return stream_; }
  // Everything written so far.
  std::string Text() {
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace melo_test
