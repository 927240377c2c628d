// The Python bridge: embeds one CPython 3 interpreter for the life of the library and runs a
// user's decryption function over a byte buffer. Built once per Python version as
// libPyVEL3<m>.so; the program loads it at run time and calls the exports of pyvel_api.h.
//
// This is the only part of the program that includes Python.h. The thread that loads the library
// starts the interpreter and then lets go of its global lock; every export takes the lock for the
// time of its call, so the program may run scripts on a worker thread and stop them from another.
// The program makes one run at a time.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "bridge/pyvel_api.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The name the user's script is compiled and executed under; tracebacks show it as the file name.
constexpr const char* kModuleName = "vellmora_internal";

// An owned reference to a Python object, released when it goes out of scope. Objects obtained in
// one function are therefore released in the reverse order of their creation on every exit.
class PyRef {
public:
    explicit PyRef(PyObject* object = nullptr) : object_(object) {}
    ~PyRef() { Py_XDECREF(object_); }
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;

    PyObject* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives the reference away (to a function that steals it).
    PyObject* release() {
        PyObject* object = object_;
        object_ = nullptr;
        return object;
    }
    void reset(PyObject* object = nullptr) {
        Py_XDECREF(object_);
        object_ = object;
    }

private:
    PyObject* object_;
};

// The capture of sys.stderr: an io.StringIO installed as sys.stderr, with the bound methods that
// read and empty it. Null while the interpreter is not running.
struct Capture {
    PyObject* object = nullptr;
    PyObject* getvalue = nullptr;
    PyObject* seek = nullptr;
    PyObject* truncate = nullptr;
};
Capture g_capture;
bool g_ready = false;  // the interpreter runs and the capture is installed
// The loading thread's state while it does not hold the interpreter's lock.
PyThreadState* g_loader_state = nullptr;

bool StartInterpreter() {
    // Leave the host's signal handlers, C stdio buffering and locale environment alone: the
    // program, not Python, owns the process.
    PyPreConfig preconfig;
    PyPreConfig_InitPythonConfig(&preconfig);
    preconfig.parse_argv = 0;
    preconfig.coerce_c_locale = 0;
    preconfig.coerce_c_locale_warn = 0;
    if (PyStatus_Exception(Py_PreInitialize(&preconfig))) return false;

    PyConfig config;
    PyConfig_InitPythonConfig(&config);
    config.parse_argv = 0;
    config.install_signal_handlers = 0;
    config.configure_c_stdio = 0;
    PyStatus status = Py_InitializeFromConfig(&config);
    PyConfig_Clear(&config);
    return !PyStatus_Exception(status);
}

void ReleaseCapture() {
    Py_CLEAR(g_capture.truncate);
    Py_CLEAR(g_capture.seek);
    Py_CLEAR(g_capture.getvalue);
    Py_CLEAR(g_capture.object);
}

bool InstallCapture() {
    PyRef io_module(PyImport_ImportModule("io"));
    if (!io_module) return false;
    PyRef string_io(PyObject_GetAttrString(io_module.get(), "StringIO"));
    if (!string_io) return false;
    g_capture.object = PyObject_CallNoArgs(string_io.get());
    if (!g_capture.object) return false;
    g_capture.getvalue = PyObject_GetAttrString(g_capture.object, "getvalue");
    g_capture.seek = PyObject_GetAttrString(g_capture.object, "seek");
    g_capture.truncate = PyObject_GetAttrString(g_capture.object, "truncate");
    if (!g_capture.getvalue || !g_capture.seek || !g_capture.truncate) return false;
    return PySys_SetObject("stderr", g_capture.object) == 0;
}

// CPython keeps part of what it allocates while starting and finalising for the life of the
// process, by design. In sanitizer builds those allocations are not reported as leaks, so that
// the leak check keeps its meaning for everything else.
class InterpreterLifecycleScope {
public:
#ifdef __SANITIZE_ADDRESS__
    InterpreterLifecycleScope() { __lsan_disable(); }
    ~InterpreterLifecycleScope() { __lsan_enable(); }
#endif
};

// Runs when the library is loaded. A library constructor cannot refuse the load, so a failure is
// remembered and every decryption call reports it instead.
__attribute__((constructor)) void LoadBridge() {
    [[maybe_unused]] InterpreterLifecycleScope lifecycle;
    if (!StartInterpreter()) return;
    if (!InstallCapture()) {
        ReleaseCapture();
        Py_FinalizeEx();
        return;
    }
    g_ready = true;
    g_loader_state = PyEval_SaveThread();
}

void ReleaseFailedRun();

__attribute__((destructor)) void UnloadBridge() {
    if (!g_ready) return;
    [[maybe_unused]] InterpreterLifecycleScope lifecycle;
    PyEval_RestoreThread(g_loader_state);
    g_ready = false;
    ReleaseFailedRun();
    ReleaseCapture();
    Py_FinalizeEx();
}

// Builds the one argument of the user's function: a tuple of ints, one per input byte.
PyObject* MakeByteTuple(const std::uint8_t* input, std::uint32_t length, const char16_t** error) {
    PyRef tuple(PyTuple_New(length));
    if (!tuple) {
        *error = u"PyTuple_New failed.";
        return nullptr;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        PyObject* item = PyLong_FromLong(input[i]);
        if (!item) {
            *error = u"PyInt_FromLong failed.";
            return nullptr;
        }
        if (PyTuple_SetItem(tuple.get(), i, item) != 0) {  // takes the item even when it fails
            *error = u"PyTuple_SetItem failed.";
            return nullptr;
        }
    }
    return tuple.release();
}

// A plain int of the script contract: exactly an int (not a bool or a subclass) whose value fits a
// signed 32-bit integer.
std::optional<long> PlainIntValue(PyObject* item) {
    if (!PyLong_CheckExact(item)) return std::nullopt;
    int overflow = 0;
    long value = PyLong_AsLongAndOverflow(item, &overflow);
    if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return value;
}

// Turns the function's result into a new buffer of bytes; null with `*error` set when the result
// breaks the script contract.
std::uint8_t* ListToBytes(PyObject* result, std::int32_t* output_length, const char16_t** error) {
    if (!PyList_CheckExact(result)) {
        *error = u"Object returned from function isn't list (PyList_CheckExact failed).";
        return nullptr;
    }
    Py_ssize_t size = PyList_Size(result);
    if (size == 0) {
        *error = u"List returned from function is zero-sized, it isn't supported.";
        return nullptr;
    }
    // The length goes back as a signed 32-bit count.
    auto* buffer = size > INT32_MAX ? nullptr : static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
    if (!buffer) {
        *error = u"Can't allocate memory for output buffer.";
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < size; ++i) {
        PyObject* item = PyList_GetItem(result, i);  // borrowed
        if (!item) {
            *error = u"PyList_GetItem failed.";
            std::free(buffer);
            return nullptr;
        }
        std::optional<long> value = PlainIntValue(item);
        if (!value) {
            *error = u"List returned from function contains non-int items (PyInt_CheckExact failed).";
            std::free(buffer);
            return nullptr;
        }
        buffer[i] = static_cast<std::uint8_t>(static_cast<unsigned long>(*value) & 0xFF);  // 256 -> 0, -1 -> 255
    }
    *output_length = static_cast<std::int32_t>(size);
    return buffer;
}

std::uint8_t* Decrypt(const char* script, const char* function_name, const std::uint8_t* input,
                      std::uint32_t input_length, std::int32_t* output_length, const char16_t** error) {
    PyRef code(script ? Py_CompileString(script, kModuleName, Py_file_input) : nullptr);
    if (!code) {
        *error = u"Py_CompileString failed.";
        return nullptr;
    }
    // An existing module of that name is reused, so its globals from the previous run remain.
    PyRef module(PyImport_ExecCodeModule(kModuleName, code.get()));
    if (!module) {
        *error = u"PyImport_ExecCodeModule failed.";
        return nullptr;
    }
    PyRef function(function_name ? PyObject_GetAttrString(module.get(), function_name) : nullptr);
    if (!function) {
        *error = u"PyObject_GetAttrString failed (probably invalid function name).";
        return nullptr;
    }
    if (!PyCallable_Check(function.get())) {
        *error = u"PyCallable_Check failed.";
        return nullptr;
    }
    if (!input && input_length != 0) {
        *error = u"PyTuple_New failed.";
        return nullptr;
    }
    PyRef bytes(MakeByteTuple(input, input_length, error));
    if (!bytes) return nullptr;
    PyRef arguments(PyTuple_New(1));
    if (!arguments) {
        *error = u"PyTuple_New failed.";
        return nullptr;
    }
    if (PyTuple_SetItem(arguments.get(), 0, bytes.release()) != 0) {
        *error = u"PyTuple_SetItem failed.";
        return nullptr;
    }
    PyRef result(PyObject_CallObject(function.get(), arguments.get()));
    if (!result) {
        *error = u"PyObject_CallObject failed.";
        return nullptr;
    }
    return ListToBytes(result.get(), output_length, error);
}

// A Python error taken out of the thread that raised it, so that the thread may end and another
// one print it later.
class HeldError {
public:
    HeldError() = default;
    HeldError(const HeldError&) = delete;
    HeldError& operator=(const HeldError&) = delete;

    // Takes the current thread's pending error (none: empty), replacing the one held.
    void Take() {
        Clear();
#if PY_VERSION_HEX >= 0x030C0000
        exception_ = PyErr_GetRaisedException();
#else
        PyErr_Fetch(&type_, &exception_, &traceback_);
#endif
    }

    // Prints the error and its traceback to sys.stderr, as the interpreter prints an uncaught
    // error, and forgets it. Unlike PyErr_Print this never ends the process: a script that raises
    // SystemExit must not close the program that runs it.
    void Display() {
#if PY_VERSION_HEX >= 0x030C0000
        if (exception_) PyErr_DisplayException(exception_);
#else
        if (type_) {
            PyErr_NormalizeException(&type_, &exception_, &traceback_);
            if (exception_ && traceback_) PyException_SetTraceback(exception_, traceback_);
            PyErr_Display(type_, exception_, traceback_);
        }
#endif
        Clear();
        PyErr_Clear();
    }

    void Clear() {
#if PY_VERSION_HEX < 0x030C0000
        Py_CLEAR(type_);
        Py_CLEAR(traceback_);
#endif
        Py_CLEAR(exception_);
    }

private:
#if PY_VERSION_HEX < 0x030C0000
    PyObject* type_ = nullptr;
    PyObject* traceback_ = nullptr;
#endif
    PyObject* exception_ = nullptr;
};

// The error of the last failed run, kept for pyvel_GetError: the run's thread state may be gone
// when it asks. Emptied by the next run.
HeldError g_failed_run;

void ReleaseFailedRun() { g_failed_run.Clear(); }

// The interpreter's global lock, held for the life of the object by the thread that makes it.
class InterpreterLock {
public:
    InterpreterLock() : state_(PyGILState_Ensure()) {}
    ~InterpreterLock() { PyGILState_Release(state_); }
    InterpreterLock(const InterpreterLock&) = delete;
    InterpreterLock& operator=(const InterpreterLock&) = delete;

private:
    PyGILState_STATE state_;
};

// The trace function of a stopped run: raises KeyboardInterrupt at every line, call and return of
// the script, so that a script which catches the interrupt cannot go on.
int RaiseStop(PyObject*, PyFrameObject*, int, PyObject*) {
    PyErr_SetString(PyExc_KeyboardInterrupt, "The script was stopped.");
    return -1;
}

// Sets (or with null, removes) the trace function of the run's thread. Python 3.12 and later only
// set it for every thread at once; the program makes one run at a time.
void SetRunTrace(PyThreadState* run, Py_tracefunc trace) {
#if PY_VERSION_HEX >= 0x030C0000
    (void)run;
    PyEval_SetTraceAllThreads(trace, nullptr);
#else
    _PyEval_SetTrace(run, trace, nullptr);
#endif
}

// The run in progress: its thread state and its thread's id; null and 0 between runs. Read and
// written only while holding the interpreter's lock.
PyThreadState* g_running = nullptr;
unsigned long g_running_thread = 0;
bool g_stopped = false;  // the run in progress was asked to stop

// Empties the capture: back to the start, then cut everything after it.
bool ResetCapture() {
    PyRef seek(PyObject_CallFunction(g_capture.seek, "i", 0));
    if (!seek) return false;
    PyRef truncate(PyObject_CallFunction(g_capture.truncate, "i", 0));
    return static_cast<bool>(truncate);
}

// A new zero-terminated copy of `text` up to its first zero character, from the C heap.
char* CopyText(PyObject* text) {
    PyRef utf8(PyUnicode_AsEncodedString(text, "utf-8", "replace"));
    if (!utf8) return nullptr;
    const char* bytes = PyBytes_AsString(utf8.get());
    if (!bytes) return nullptr;
    std::size_t length = std::strlen(bytes);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) std::memcpy(copy, bytes, length + 1);
    return copy;
}

}  // namespace

extern "C" {

PYVEL_EXPORT std::uint8_t* pyvel_DecryptBuffer(const char* script, const char* function_name,
                                               const std::uint8_t* input, std::uint32_t input_length,
                                               std::int32_t* output_length, const char16_t** error) {
    if (!output_length || !error) return nullptr;
    *error = nullptr;
    *output_length = 0;
    if (!g_ready) {
        *error = u"The Python interpreter could not be started.";
        return nullptr;
    }
    InterpreterLock lock;
    PyErr_Clear();
    g_failed_run.Clear();
    g_running = PyThreadState_Get();
    g_running_thread = PyThread_get_thread_ident();
    g_stopped = false;
    std::uint8_t* output = Decrypt(script, function_name, input, input_length, output_length, error);
    // A stop that came as the run ended must not reach this thread's next Python code.
    if (g_stopped) {
        PyThreadState_SetAsyncExc(g_running_thread, nullptr);
        SetRunTrace(g_running, nullptr);
    }
    g_running = nullptr;
    g_running_thread = 0;
    g_failed_run.Take();
    return output;
}

PYVEL_EXPORT void pyvel_FreeBuffer(void* buffer) { std::free(buffer); }

PYVEL_EXPORT bool pyvel_GetError(char** text) {
    if (!text || !g_ready) return false;
    InterpreterLock lock;
    if (!ResetCapture()) {  // the error stays for the next call
        PyErr_Clear();
        return false;
    }
    // The traceback is printed to sys.stderr, which a script may have replaced.
    if (PySys_SetObject("stderr", g_capture.object) != 0) {
        PyErr_Clear();
        return false;
    }
    g_failed_run.Display();
    PyRef value(PyObject_CallNoArgs(g_capture.getvalue));
    if (!value || !PyUnicode_Check(value.get())) {
        PyErr_Clear();
        return false;
    }
    *text = CopyText(value.get());
    PyErr_Clear();
    return *text != nullptr;
}

PYVEL_EXPORT void pyvel_StopRun() {
    if (!g_ready) return;
    InterpreterLock lock;
    if (!g_running) return;
    g_stopped = true;
    // The interrupt stops code that runs no lines (a long loop inside one line); the trace
    // function stops a script that catches it.
    PyThreadState_SetAsyncExc(g_running_thread, PyExc_KeyboardInterrupt);
    SetRunTrace(g_running, RaiseStop);
}

}  // extern "C"
