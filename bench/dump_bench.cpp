// The speed of `classtool dump`'s work: every constant pool row and every instruction text of a set
// of real classes (the JDK's java.lang and java.util, extracted from the running JDK's module image
// into a temporary folder at start), compared with `javap -c -v -p` on the same files; and the rows
// and instruction texts of one generated class with tens of thousands of constants.
//
//   dump_bench [--benchmark_filter=...]
//
// The JDK benchmarks are skipped when no JDK is found (JAVA_HOME or PATH); see jdk_corpus.h for
// running them on other classes.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "bytecode/instruction_walk.h"
#include "jdk_corpus.h"
#include "model/class_file.h"
#include "text/class_dump.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"

extern char** environ;

namespace vel {
namespace {

// ---- the JDK classes

// Runs a program with its output thrown away; true when it exits with 0.
bool RunQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const JdkCorpus& JavaLangAndUtil() {
    static const auto corpus = JdkCorpus::ForBenchmark("regex:/java.base/java/(lang|util)/.*");
    return *corpus;
}

// The texts of every loaded class, as `classtool dump` makes them (without writing them).
void BM_DumpTexts_Jdk(benchmark::State& state) {
    const auto* classes = JavaLangAndUtil().OrSkip(state);
    if (!classes) return;
    std::size_t characters = 0, lines = 0;
    for (auto _ : state) {
        for (const auto& klass : *classes) {
            DumpClassText(*klass.model, [&](std::u16string_view line) {
                characters += line.size();
                ++lines;
            });
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(classes->size()));
    state.counters["classes"] = static_cast<double>(classes->size());
    state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_DumpTexts_Jdk)->Unit(benchmark::kMillisecond);

// All of `classtool dump` but the file reading and writing: parsing each class from its bytes,
// making its texts and converting them to UTF-8 output.
void BM_LoadAndDump_Jdk(benchmark::State& state) {
    const auto* classes = JavaLangAndUtil().OrSkip(state);
    if (!classes) return;
    std::string output;
    CLogDummy log;
    for (auto _ : state) {
        for (const auto& source : *classes) {
            CClassFile klass(&log);
            klass.LoadFromBytes(source.bytes, u"A.class");
            output.clear();
            DumpClassUtf8(klass, output);
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(classes->size()));
}
BENCHMARK(BM_LoadAndDump_Jdk)->Unit(benchmark::kMillisecond);

// The JDK's disassembler on the same files, in one process, for comparison; one run.
void BM_Javap_Jdk(benchmark::State& state) {
    const auto* classes = JavaLangAndUtil().OrSkip(state);
    if (!classes) return;
    auto javap = test::JdkTool("javap");
    if (!javap) return state.SkipWithError("no javap found");
    std::vector<std::string> argv = {*javap, "-c", "-v", "-p"};
    for (const auto& klass : *classes) argv.push_back(klass.path);
    for (auto _ : state) {
        if (!RunQuietly(argv)) return state.SkipWithError("javap failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(classes->size()));
}
BENCHMARK(BM_Javap_Jdk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- one generated class with tens of thousands of constants

class BigPool {
public:
    static const BigPool& Get() {
        static BigPool pool;
        return pool;
    }
    const ConstantPool& pool() const { return pool_; }
    const std::vector<std::uint8_t>& code() const { return code_; }
    std::size_t instructions() const { return instructions_; }

private:
    // 5,000 rounds of an Integer, a Float, a Long, a String, a Class and a Methodref with their
    // Utf8 and NameAndType entries: 60,000 slots. The code loads, creates and calls each of them.
    BigPool() {
        pool_.emplace_back();
        for (int i = 0; i < 5000; ++i) {
            std::string n = std::to_string(i);
            std::uint16_t integer = Add(std::make_unique<CONSTANT_U32_info>(nullptr, kTagInteger, i * 7919u));
            std::uint16_t float_value = Add(std::make_unique<CONSTANT_U32_info>(
                nullptr, kTagFloat, std::bit_cast<std::uint32_t>(static_cast<float>(i) / 7.0f)));
            std::uint16_t long_value = Add(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, i, i * 3u));
            std::uint16_t string = Add(std::make_unique<CONSTANT_U16_info>(nullptr, kTagString, Utf8("text number " + n)));
            std::uint16_t klass = Add(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, Utf8("com/example/gen/Type" + n)));
            std::uint16_t name_and_type = Add(std::make_unique<CONSTANT_U16U16_info>(
                nullptr, kTagNameAndType, Utf8("method" + n), Utf8("(Ljava/lang/String;IJ[D)Ljava/util/List;")));
            std::uint16_t method = Add(std::make_unique<CONSTANT_U16U16_info>(nullptr, kTagMethodref, klass, name_and_type));
            Emit({0x13, Hi(integer), Lo(integer), 0x13, Hi(float_value), Lo(float_value), 0x14, Hi(long_value),
                  Lo(long_value), 0x13, Hi(string), Lo(string), 0xBB, Hi(klass), Lo(klass), 0xB6, Hi(method), Lo(method),
                  0x15, 0x05, 0x84, 0x05, 0x01, 0x99, 0x00, 0x03});
            instructions_ += 8;
        }
    }

    static std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
    static std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

    std::uint16_t Add(std::unique_ptr<cp_info> entry) { return AppendConstant(pool_, std::move(entry)); }
    std::uint16_t Utf8(const std::string& text) {
        return Add(std::make_unique<CONSTANT_Utf8_info>(
            nullptr, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    }
    void Emit(std::initializer_list<std::uint8_t> bytes) { code_.insert(code_.end(), bytes); }

    ConstantPool pool_;
    std::vector<std::uint8_t> code_;
    std::size_t instructions_ = 0;
};

// Every row of the constant pool list, through one reused buffer.
void BM_ConstantRows_BigPool(benchmark::State& state) {
    const ConstantPool& pool = BigPool::Get().pool();
    std::u16string row;
    std::size_t rows = 0;
    for (auto _ : state) {
        for (std::size_t i = 1; i < pool.size(); ++i) {
            if (pool[i] && ConstantRowText(pool, row, i, pool[i].get(), {.with_kind = true, .hex_index = true})) ++rows;
        }
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(rows));
    state.counters["slots"] = static_cast<double>(pool.size());
}
BENCHMARK(BM_ConstantRows_BigPool)->Unit(benchmark::kMillisecond);

// Every instruction text of the class's one long method, as the listing and dump make them.
void BM_InstructionTexts_BigPool(benchmark::State& state) {
    const auto& big = BigPool::Get();
    std::span<const std::uint8_t> code = big.code();
    std::u16string line;
    for (auto _ : state) {
        ForEachCodeStep(code, [&](const CodeStep& step) {
            line.clear();
            if (step.instruction) AppendInstructionText(line, *step.instruction, &big.pool());
        });
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(big.instructions()));
}
BENCHMARK(BM_InstructionTexts_BigPool)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
