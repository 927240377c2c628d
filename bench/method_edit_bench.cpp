// Instruction edits on a method of nearly 64 KB compiled by javac: one instruction inserted near its
// start with every fix-up (all later branches, 9,000 frames, the line and local variable tables).
//
//   method_edit_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <string>

#include "base/logger.h"
#include "java_build.h"
#include "model/constant_pool.h"
#include "verify/method_edit.h"

namespace vel {
namespace {

CLogDummy quiet_log;

// `big(int, long)`: 4,600 if/else blocks of 13 bytes, two frames each, about 60 KB of code.
std::string BigMethodSource() {
    std::string source = "public class Big {\n  static int big(int x, long y) {\n    int a = 0;\n";
    for (int block = 0; block < 4600; ++block) source += "    if (x > 0) { a += 1; } else { a -= 2; }\n";
    return source + "    return a;\n  }\n}\n";
}

struct BigMethod {
    test::TempDir temp;
    CClassFile klass{&quiet_log};
    field_info* method = nullptr;
    CAttrCode* code = nullptr;
};

BigMethod& Big() {
    static BigMethod* big = [] {
        auto* made = new BigMethod;
        auto build = test::CompileJava(made->temp.path(), {{"Big.java", BigMethodSource()}}, {"-g"});
        if (!build.ok || !made->klass.LoadFromBytes(test::ReadBytes(build.classes_dir / "Big.class"), "Big.class")) {
            return made;
        }
        for (auto& method : made->klass.Methods()) {
            const CONSTANT_Utf8_info* name = Utf8At(made->klass.Pool(), method->NameIndex());
            if (name && name->String() == "big") made->method = method.get();
        }
        if (made->method) made->code = FindCodeAttribute(*made->method);
        return made;
    }();
    return *big;
}

// A nop inserted before the method's second instruction; taking it out again (not timed) restores
// the method for the next round.
void BM_InsertIntoA64KMethod(benchmark::State& state) {
    BigMethod& big = Big();
    if (!big.code) {
        state.SkipWithError("the method was not compiled");
        return;
    }
    const CodeOwner owner{big.klass.ThisClass(), big.method};
    const std::uint8_t nop[] = {0x00};
    state.SetLabel(std::to_string(big.code->Code().size()) + " bytes of code");
    for (auto _ : state) {
        MethodEditResult inserted =
            SpliceInstructions(*big.code, big.klass.Pool(), 1, 0, nop, SplicePlace::kBefore, &owner);
        state.PauseTiming();
        MethodEditResult deleted = SpliceInstructions(*big.code, big.klass.Pool(), 1, 1, {}, SplicePlace::kBefore, &owner);
        if (!inserted.ok || !deleted.ok) state.SkipWithError((inserted.error + deleted.error).c_str());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertIntoA64KMethod)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
