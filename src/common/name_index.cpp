// The key of a run's name hashes, drawn from the system's random source.
#include "common/name_index.h"

#include <sys/random.h>

#include <chrono>

NameKey random_name_key() {
  uint64_t words[3] = {};
  const ssize_t got = getrandom(words, sizeof words, GRND_NONBLOCK);
  if (got != static_cast<ssize_t>(sizeof words)) {
    // Before the kernel's pool is ready, or without the call: the clock and
    // where this run's stack and code were placed. Weaker, but still
    // different from run to run, and the output is the same either way.
    const uint64_t now =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const uint64_t here =
        reinterpret_cast<uintptr_t>(&words) ^ reinterpret_cast<uintptr_t>(&random_name_key);
    words[0] ^= fold_multiply(now ^ 0x9E3779B97F4A7C15ull, here ^ 0xBF58476D1CE4E5B9ull);
    words[1] ^= fold_multiply(words[0] ^ 0x94D049BB133111EBull, now ^ here);
    words[2] ^= fold_multiply(words[1] ^ here, words[0] ^ 0xD6E8FEB86659FD93ull);
  }
  return NameKey{words[0], words[1], words[2]};
}
