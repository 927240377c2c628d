/*
 * Generates the Java program the debugger tests compile, and holds javap's text for a restored
 * class against the lines of its listing. DebuggedProgram splices the method text made by
 * WideSlotsMethod into app.Main, between two raw string literals. CheckJavapTables goes through
 * the text once, adding up table headings and testing each line entry as it meets it. A mismatch
 * is recorded as a non-fatal test failure, so the caller still gets the full counts.
 */
#include "rdi_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

namespace vel::test {

namespace {

// The parameter seed takes slots 0 and 1 and each long takes two, so v0 starts at slot 2 and v127
// is the first past 255, at 2 + 2 * 127 = 256. With far fewer locals the wide forms would go
// untested.
std::string WideSlotsMethod() {
    // 140 long locals: the later ones live in slots above 255 and need wide loads and stores.
    std::ostringstream java;
    java << "    static long wideSlots(long seed) {\n";
    for (int i = 0; i < 140; ++i) java << "        long v" << i << " = seed + " << i << ";\n";
    // The sum reads from both ends of the slot range, so a mixed-up slot changes the printed
    // result: for seed 3 it is 145 + 282 + 4 = 431.
    java << "        v139 += v0; v138 *= 2;\n        return v139 + v138 + v1;\n    }\n";
    return java.str();
}

}  // namespace

// In reuse, the locals a, s and b sit in sibling blocks, so javac can give one slot to an int, a
// String and an int in turn; reuse(7) goes 7, 21, 24, 49.
std::map<std::string, std::string> DebuggedProgram() {
    return {
        {"app/Main.java", R"(package app;
public class Main {
    interface Op { long apply(long x); }
    static class Twice implements Op { public long apply(long x) { return x * 2; } }
    class Counter { int n; void hit() { n++; } }
    static int reuse(int n) {
        { int a = n * 2; n += a; }
        { String s = "x" + n; n += s.length(); }
        { int b = n + 1; n += b; }
        return n;
    }
    static double mean(double[] values) {
        double sum = 0;
        for (double v : values) sum += v;
        return values.length == 0 ? 0 : sum / values.length;
    }
    static int compute(int limit) {
        int total = 0;
        for (int i = 0; i < limit; i++) {
            try {
                if (i % 3 == 0) throw new IllegalStateException("three " + i);
                total += i;
            } catch (IllegalStateException e) {
                total -= e.getMessage().length();
            } finally {
                total++;
            }
        }
        return total;
    }
)" + WideSlotsMethod() + R"(
    public static void main(String[] args) {
        Main m = new Main();
        Counter c = m.new Counter();
        for (int i = 0; i < 5; i++) c.hit();
        Op op = new Twice();
        System.out.println("compute " + compute(10));
        System.out.println("reuse " + reuse(7));
        System.out.println("mean " + mean(new double[] {1.5, 2.5, 4.0}));
        System.out.println("wide " + wideSlots(3));
        System.out.println("op " + op.apply(21) + " counter " + c.n + " " + util.Text.shout("done"));
        System.out.println("sizes " + sizes(java.util.Arrays.asList("a", "bb", "a")));
        System.out.println("lambdas " + lambdas(java.util.Arrays.asList("one", "three")));
    }
    // A capturing lambda (a synthetic method of its own) and a method reference (none).
    static int lambdas(java.util.List<String> words) {
        int base = words.size();
        java.util.function.IntUnaryOperator addBase = x -> x + base;
        return words.stream().mapToInt(String::length).map(addBase).sum();
    }
    // Generic locals: with -g, javac adds a LocalVariableTypeTable beside the LocalVariableTable.
    static int sizes(java.util.List<String> list) {
        java.util.Map<String, Integer> lengths = new java.util.HashMap<>();
        for (String s : list) lengths.put(s, s.length());
        return lengths.size() * 10 + list.size();
    }
})"},
        {"util/Text.java", R"(package util;
public final class Text {
    private Text() {}
    public static String shout(String s) {
        StringBuilder b = new StringBuilder();
        for (char ch : s.toCharArray()) b.append(Character.toUpperCase(ch));
        return b.append('!').toString();
    }
})"},
    };
}


JavapTables CheckJavapTables(const std::string& javap, const std::vector<std::string>& listing) {
    JavapTables tables;
    std::istringstream text(javap);
    const std::regex line_entry(R"(^\s*line (\d+): (\d+)$)");
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string, hence the delimiter.
    const std::regex compiled_from(R"re(^Compiled from "(.*)"$)re");
    for (std::string line; std::getline(text, line);) {
        // Headings are matched whole, indentation included, so a type table is not also counted as
        // a variable table.
        tables.codes += line == "    Code:";
        tables.line_tables += line == "    LineNumberTable:";
        tables.variable_tables += line == "    LocalVariableTable:";
        tables.type_tables += line == "    LocalVariableTypeTable:";
        std::smatch m;
        if (std::regex_match(line, m, compiled_from)) tables.source = m[1];
        if (!std::regex_match(line, m, line_entry)) continue;
        std::size_t number = std::stoul(m[1]);
        ++tables.line_entries;
        // Line numbers start at 1; the check must come before the lookup below, which would
        // otherwise read outside the vector.
        if (number == 0 || number > listing.size()) {
            ADD_FAILURE() << "line " << number << " is not in the listing of " << listing.size() << " lines";
            continue;
        }
        char address[16];
        std::snprintf(address, sizeof address, "%08X: ", static_cast<unsigned>(std::stoul(m[2])));
        EXPECT_EQ(listing[number - 1].substr(0, 10), address) << "line " << number;
    }
    return tables;
}

}  // namespace vel::test
