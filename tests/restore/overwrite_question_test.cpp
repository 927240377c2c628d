/*
 * Checks the question put to the user before existing debug attributes are replaced. Each case
 * builds a class in memory, passes it to OverwriteQuestion with the two choices, line numbers and
 * local variables, and compares the whole text, or the absence of a question. Nothing is restored
 * here; the class only supplies attributes to be found.
 */
#include <gtest/gtest.h>

#include "base/text_convert.h"
#include "class_builder.h"
#include "restore/overwrite_question.h"

namespace vel {
namespace {

using test::MethodSpec;

// Each listed name ends with a newline and kEnd starts with one, so a blank line parts the list
// from the closing sentence.
constexpr char16_t kStart[] = u"Vellmora detected that current .class file contains one of the following attributes:\n";
constexpr char16_t kEnd[] = u"\nIf You click Yes, those attributes will be overwritten.";

// A class whose first method has no code and whose second method's code holds the attributes
// named in `code_attributes`; with a SourceFile when `source_file`.
std::unique_ptr<CClassFile> ClassWith(const std::vector<AttributeKind>& code_attributes, bool source_file) {
    // The method without code comes first, so the search has to get past it to reach the tables in
    // method 1.
    auto klass = test::BuildClass({{u"a", u"()V", 0x0401, std::nullopt},
                                   {u"m", u"()V", 0x0008, std::vector<std::uint8_t>{0xB1}}});
    ConstantPool& pool = klass->Pool();
    for (AttributeKind kind : code_attributes) {
        std::uint16_t name = FindOrAddUtf8(pool, kAttributeKinds[kind].wide_name, nullptr);
        // The body is an untyped two zero bytes, so the attribute has to be recognised by its name
        // in the pool.
        FindCodeAttribute(*klass->Methods()[1])->Attributes().push_back(std::make_unique<attribute_info>(
            nullptr, &pool, name, std::make_unique<CAttrUnknown>(nullptr, std::vector<std::uint8_t>{0, 0})));
    }
    if (source_file) klass->Attributes().push_back(AttributeFromKind(kAttrSourceFile, pool, nullptr));
    return klass;
}

TEST(OverwriteQuestion, NamesEveryAttributeTheChosenHalvesReplace) {
    struct Case {
        std::vector<AttributeKind> code_attributes;
        bool source_file, line_numbers, local_variables;
        std::optional<std::u16string> names;  // none: no question
    };
    const std::u16string all =
        u"\t- SourceFile\n\t- LineNumberTable\n\t- LocalVariableTable\n\t- LocalVariableTypeTable\n";
    const std::vector<AttributeKind> kAllTables = {kAttrLineNumberTable, kAttrLocalVariableTable,
                                                   kAttrLocalVariableTypeTable};
    // Line numbers bring in SourceFile and LineNumberTable, local variables the other two: with
    // all four present and only local variables chosen, just the last two are named.
    const Case cases[] = {
        {kAllTables, true, true, true, all},
        {kAllTables, true, false, false, std::nullopt},
        {kAllTables, true, true, false,
         u"\t- SourceFile\n\t- LineNumberTable\n"},
        {kAllTables, true, false, true,
         u"\t- LocalVariableTable\n\t- LocalVariableTypeTable\n"},
        // Only local variables chosen: a SourceFile and line tables are not asked about.
        {{kAttrLineNumberTable}, true, false, true, std::nullopt},
        {{kAttrLocalVariableTypeTable}, false, true, true, u"\t- LocalVariableTypeTable\n"},
        {{kAttrLocalVariableTable}, false, true, true, u"\t- LocalVariableTable\n"},
        {{}, true, true, true, u"\t- SourceFile\n"},
        {{}, false, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        auto klass = ClassWith(c.code_attributes, c.source_file);
        auto question = OverwriteQuestion(*klass, c.line_numbers, c.local_variables);
        // Both sides fall back to "(none)", so a missing question and an unwanted one each fail
        // with readable text.
        std::string expected = c.names ? Utf16ToUtf8(kStart + *c.names + kEnd).value() : "(none)";
        EXPECT_EQ(question ? Utf16ToUtf8(*question).value() : "(none)", expected)
            << "line numbers " << c.line_numbers << ", local variables " << c.local_variables;
    }
    EXPECT_EQ(std::u16string(kOverwriteQuestionTitle), u"Overwrite existing attributes?");
}

}  // namespace
}  // namespace vel
