/*
 * Scans a class for debug attributes and turns those that the chosen halves of a run would replace
 * into the text of a question. One pass over the methods gathers three flags, and the class's own
 * attributes give a fourth. Each flag, masked by the choice it belongs to, is then paired with its
 * line of text. When no line is left there is no question; the class itself is only read.
 */
#include "restore/overwrite_question.h"

#include <array>

#include "model/attribute_types.h"

namespace vel {

namespace {

// Which of the method attributes that a run replaces some method's code holds.
struct CodeTables {
    bool line_numbers = false;
    bool variables = false;
    bool variable_types = false;
};

CodeTables FindCodeTables(const CClassFile& klass) {
    CodeTables found;
    const ConstantPool& pool = klass.Pool();
    for (const auto& method : klass.Methods()) {
        // Abstract and native methods have no Code attribute, so they have no tables to report.
        const CAttrCode* code = FindCodeAttribute(*method);
        if (!code) continue;
        found.line_numbers = found.line_numbers || HasAttributeOfKind(code->Attributes(), pool, kAttrLineNumberTable);
        found.variables = found.variables || HasAttributeOfKind(code->Attributes(), pool, kAttrLocalVariableTable);
        found.variable_types =
            found.variable_types || HasAttributeOfKind(code->Attributes(), pool, kAttrLocalVariableTypeTable);
        if (found.line_numbers && found.variables && found.variable_types) break;
    }
    return found;
}

}  // namespace

std::optional<std::u16string> OverwriteQuestion(const CClassFile& klass, bool line_numbers, bool local_variables) {
    if (!line_numbers && !local_variables) return std::nullopt;
    CodeTables tables = FindCodeTables(klass);
    bool source_file = HasAttributeOfKind(klass.Attributes(), klass.Pool(), kAttrSourceFile);
    // A class whose only debug attribute is LocalVariableTypeTable gets a one-line question under
    // `local_variables`, and none when just `line_numbers` is chosen.
    const std::array<std::pair<bool, const char16_t*>, 4> replaced = {{
        {line_numbers && source_file, u"\t- SourceFile\n"},
        {line_numbers && tables.line_numbers, u"\t- LineNumberTable\n"},
        {local_variables && tables.variables, u"\t- LocalVariableTable\n"},
        {local_variables && tables.variable_types, u"\t- LocalVariableTypeTable\n"},
    }};
    std::u16string names;
    for (const auto& [found, line] : replaced) {
        if (found) names += line;
    }
    if (names.empty()) return std::nullopt;
    return u"Vellmora detected that current .class file contains one of the following attributes:\n" + names +
           u"\nIf You click Yes, those attributes will be overwritten.";
}

}  // namespace vel
