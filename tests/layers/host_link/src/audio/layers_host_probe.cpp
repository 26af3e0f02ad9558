// A probe for the layers test: an audio object that calls a function the host defines (in the
// platform library), declaring it itself instead of going through a platform function. The
// reference check must refuse the call: only the platform and the shell may reach the host.
#include <cstdint>

namespace host {
std::int64_t Clock_NowMicros();
}  // namespace host

std::int64_t LayersProbeAudioNow() { return host::Clock_NowMicros(); }
