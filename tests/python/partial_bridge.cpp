// A stand-in bridge that lacks pyvel_GetError: the program must count it as loaded but unbound.

#include <cstdlib>

#include "bridge/pyvel_api.h"

extern "C" {

PYVEL_EXPORT std::uint8_t* pyvel_DecryptBuffer(const char*, const char*, const std::uint8_t*, std::uint32_t,
                                               std::int32_t* output_length, const char16_t** error) {
    *output_length = 0;
    *error = u"not a real bridge";
    return nullptr;
}

PYVEL_EXPORT void pyvel_FreeBuffer(void* buffer) { std::free(buffer); }
}
