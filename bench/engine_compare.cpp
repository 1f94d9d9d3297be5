// Long comparison of the two engines, bit for bit:
//   engine_compare FIRST_SEED SEEDS EVENTS [TEMPERATURE [REPLAY [WIDTH]]]
// For each seed, both engines draw the same gas and process EVENTS events
// in lockstep; every event's time step and kind, and at the end every
// particle, must agree to the last bit. Prints one line per seed; the exit
// status is 1 at the first difference. REPLAY is where the fast engine's
// boundary replay runs: "thread" (its own thread, the default; in lockstep
// with the slow reference it is never late), "post" (the event loop, when
// a job is posted) or "late" (the event loop, only when the job is waited
// for: every window then runs to its longest).
// WIDTH is the vector width of the fast engine's kernels: "generic", "avx2"
// or "avx512" (the machine's widest by default; a width the machine lacks
// runs as its widest).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gasrun/engine/fast_engine.h"
#include "gasrun/engine/gas_constants.h"
#include "gasrun/engine/reference_engine.h"

namespace {

bool sameBits(long double a, long double b) {
  return std::memcmp(&a, &b, 10) == 0;
}

bool sameParticles(const gasrun::GasEngine& a, const gasrun::GasEngine& b) {
  for (std::int32_t i = 1; i <= gasrun::particleCount; ++i) {
    const gasrun::tParticle p = a.particle(i), q = b.particle(i);
    if (!sameBits(p.position[0], q.position[0]) || !sameBits(p.position[1], q.position[1]) ||
        !sameBits(p.velocity[0], q.velocity[0]) || !sameBits(p.velocity[1], q.velocity[1]) ||
        !sameBits(p.eventTime, q.eventTime) || p.partner != q.partner)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: engine_compare FIRST_SEED SEEDS EVENTS [TEMPERATURE [thread|post|late "
                 "[generic|avx2|avx512]]]\n");
    return 2;
  }
  using Mode = gasrun::BoundaryReplay::Mode;
  const std::string replay = argc > 5 ? argv[5] : "thread";
  if (replay != "thread" && replay != "post" && replay != "late") {
    std::fprintf(stderr, "engine_compare: REPLAY is thread, post or late\n");
    return 2;
  }
  using gasrun::screen::VectorWidth;
  const std::string widthName = argc > 6 ? argv[6] : "";
  if (!widthName.empty() && widthName != "generic" && widthName != "avx2" &&
      widthName != "avx512") {
    std::fprintf(stderr, "engine_compare: WIDTH is generic, avx2 or avx512\n");
    return 2;
  }
  const VectorWidth width = widthName == "generic"  ? VectorWidth::generic
                            : widthName == "avx2"   ? VectorWidth::avx2
                            : widthName == "avx512" ? VectorWidth::avx512
                                                    : gasrun::screen::machineVectorWidth();
  const Mode mode = replay == "post"   ? Mode::onPost
                    : replay == "late" ? Mode::onWait
                                       : Mode::ownThread;
  const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
  const int seeds = std::atoi(argv[2]);
  const std::int32_t events = std::atoi(argv[3]);
  const long double temperature = argc > 4 ? std::strtold(argv[4], nullptr) : 300.0L;
  for (std::uint64_t seed = first; seed < first + static_cast<std::uint64_t>(seeds); ++seed) {
    gasrun::FastEngine fast(mode, width);
    gasrun::ReferenceEngine reference;
    platform::UniformGenerator a(seed), b(seed);
    fast.setUp(temperature, a);
    reference.setUp(temperature, b);
    std::int32_t collisions = 0;
    for (std::int32_t n = 1; n <= events; ++n) {
      const gasrun::tEventEntry f = fast.eventStep(), r = reference.eventStep();
      if (!sameBits(f.timeStep(), r.timeStep()) || f.kind() != r.kind()) {
        std::printf("seed %llu: event %d differs\n", static_cast<unsigned long long>(seed), n);
        return 1;
      }
      collisions += f.kind() == gasrun::collisionKind;
    }
    const bool same = sameParticles(fast, reference);
    std::printf("seed %llu: %d events (%d collisions) identical, particles %s\n",
                static_cast<unsigned long long>(seed), events, collisions,
                same ? "identical" : "DIFFER");
    std::fflush(stdout);
    if (!same) return 1;
  }
  return 0;
}
