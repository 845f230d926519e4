#include "platform/os/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace brawler {

bool secureRandomBytes(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        // Blocks only until the kernel's pool is first seeded, early in boot.
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace brawler
