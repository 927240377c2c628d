#pragma once
// The four exports of a Python bridge library (libPyVEL3<m>.so), shared by the bridge that
// defines them and the program that binds them by name at run time. Plain C linkage; nothing here
// needs Python.
//
// Buffers returned by the bridge (decrypted bytes, error texts of pyvel_GetError) come from the
// bridge's own heap and go back through pyvel_FreeBuffer. The error message of
// pyvel_DecryptBuffer is a constant string inside the bridge and is never freed.

#include <cstdint>

#define PYVEL_EXPORT __attribute__((visibility("default")))

extern "C" {

// pyvel_DecryptBuffer and pyvel_GetError may be called from any thread, one run at a time.
//
// Compiles `script` (zero-terminated UTF-8 Python source) as the module "vellmora_internal", calls
// its function `function_name` with a tuple of the `input_length` input bytes, and returns the
// list of ints it gave back as bytes (the low 8 bits of each). On failure: null, `*output_length`
// 0 and `*error` set to a fixed message; a Python exception stays pending for pyvel_GetError.
PYVEL_EXPORT std::uint8_t* pyvel_DecryptBuffer(const char* script, const char* function_name,
                                               const std::uint8_t* input, std::uint32_t input_length,
                                               std::int32_t* output_length, const char16_t** error);

// Stops the run of pyvel_DecryptBuffer in progress on another thread: the script gets a
// KeyboardInterrupt at once and again at every line it goes on to run, so the call returns as a
// failed run. Nothing happens between runs. May be called from any thread; waits for the
// interpreter's lock, which a script holds for a few milliseconds at a time, or for as long as one
// long operation of C code inside the interpreter takes.
PYVEL_EXPORT void pyvel_StopRun();

// Frees a buffer that this bridge returned; null is accepted.
PYVEL_EXPORT void pyvel_FreeBuffer(void* buffer);

// Empties the bridge's capture of sys.stderr (dropping whatever the script wrote there), prints the
// pending Python error with its traceback into it and returns the captured text as a new
// zero-terminated UTF-8 text: empty when no error is pending. False when the text cannot be had.
PYVEL_EXPORT bool pyvel_GetError(char** text);
}

// The names under which the program looks the exports up.
inline constexpr const char* kPyvelDecryptBufferName = "pyvel_DecryptBuffer";
inline constexpr const char* kPyvelFreeBufferName = "pyvel_FreeBuffer";
inline constexpr const char* kPyvelGetErrorName = "pyvel_GetError";
inline constexpr const char* kPyvelStopRunName = "pyvel_StopRun";
