#pragma once
// Searching one class for what the user asks across a whole workspace: a text in its strings, a
// number in its constants and instructions, or the uses of a class, field or method by its code.
// The places found are rows of the search results: the member, the code offset and the text the
// pages show there, with the place to go to.
//
// What is found for each kind of query:
// - a text: every instruction that loads a matching String constant; every matching String
//   constant no code loads; every matching Utf8 entry that is no String constant's value (names,
//   descriptors, signatures). Matching is on the text the program shows for the entry.
// - a number: every instruction that loads a matching Integer, Long, Float or Double constant or
//   pushes it as an operand (iconst_m1 to iconst_5, lconst, fconst, dconst, bipush, sipush); every
//   matching constant no code loads (a field's ConstantValue).
// - a class: every instruction whose constant operand is that Class, or a field or method of it.
// - a field: every getfield/getstatic (reads) and putfield/putstatic (writes) of it.
// - a method: every instruction that calls it (its Methodref or InterfaceMethodref).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/class_file.h"
#include "text/reference_path_text.h"

namespace vel {

struct ClassSearchQuery {
    enum class Kind { kText, kNumber, kClass, kField, kMethod };
    enum class Access { kAny, kReads, kWrites };
    Kind kind = Kind::kText;
    // kText: the text (or pattern); kNumber: the number in decimal ("42", "-1", "2.5", "1e3").
    std::u16string text{};
    bool case_sensitive = false;
    bool regex = false;  // ECMAScript syntax, searched for anywhere in the text
    // kClass: the class's internal name in `owner` ("java/lang/String"; dots are taken as slashes).
    // kField, kMethod: the member's class (empty: any), name, and descriptor (empty: any).
    std::u16string owner{};
    std::u16string name{};
    std::u16string descriptor{};
    Access access = Access::kAny;  // kField only
};

// A query checked and made ready to run on many classes, from many threads at once.
class CompiledClassSearch {
public:
    // None, with the reason ("The number is not valid", the regex error), for a query that cannot
    // run.
    static std::optional<CompiledClassSearch> Compile(const ClassSearchQuery& query, std::u16string* reason);

    // Bytes every class with a place found contains (the modified UTF-8 of the name searched for);
    // empty when the query has none. A class without them needs no parsing.
    const std::string& RequiredBytes() const;

    struct State;
    const State& state() const { return *state_; }

private:
    explicit CompiledClassSearch(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
};

struct ClassSearchHit {
    std::u16string member;               // the member's row text; empty for a constant pool entry
    std::optional<std::uint32_t> offset;  // the code offset of an instruction
    std::u16string text;                 // the instruction's line, or the entry's row
    ReferencePlace place;                // where the pages show it
};

// Every place of `klass` that `search` finds, in member order (constant pool entries first).
// Code that cannot be decoded is searched up to its first undecodable instruction.
std::vector<ClassSearchHit> SearchClass(const CClassFile& klass, const CompiledClassSearch& search);

}  // namespace vel
