/*
 * Writes the properties of one attribute as lines of text and finds the line that shows a given
 * code offset. AttributeText passes only attributes with a Utf8 name to AttributeLineWriter, which
 * picks the format from the name and, where that format reads a body, checks the body's class.
 * Kinds without a format of their own go to a readable view or a list of held constants. Lines are
 * built in one shared buffer and leave through Emit, so a line has to be finished before the next
 * is begun. CodeLineAt repeats the walk of WriteInstructions and depends on the same line layout.
 */
#include "text/attribute_text.h"

#include "bytecode/instruction_walk.h"
#include "model/attribute_types.h"
#include "text/access_flags_text.h"
#include "text/attribute_indexes.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"
#include "text/number_format.h"
#include "text/readable_attribute_view.h"

namespace vel {

namespace {

constexpr std::u16string_view kMismatch = u"#ERROR# Attribute name or type mismatch";
// The lines of a Code attribute before its instructions: five numbers and an empty line.
constexpr std::size_t kCodeHeaderLines = 6;

// Builds each line in one reused buffer and hands it on.
class AttributeLineWriter {
public:
    AttributeLineWriter(const ConstantPool& pool, const AddLine& add_line) : pool_(pool), add_line_(add_line) {}

    // The kind comes from the name in pool_, not from the body, so a renamed attribute gets the
    // format of its new name, and the mismatch line if the body does not suit it. Synthetic and
    // Deprecated print their fixed line without looking at the body.
    void Write(const attribute_info& attribute) {
        switch (KindOfNameIndex(pool_, attribute.NameIndex())) {
            case kAttrConstantValue: return WriteBody<CAttrConstantValue>(attribute, &AttributeLineWriter::WriteConstantValue);
            case kAttrCode: return WriteBody<CAttrCode>(attribute, &AttributeLineWriter::WriteCode);
            case kAttrExceptions: return WriteBody<CAttrExceptions>(attribute, &AttributeLineWriter::WriteExceptions);
            case kAttrInnerClasses: return WriteBody<CAttrInnerClasses>(attribute, &AttributeLineWriter::WriteInnerClasses);
            case kAttrSynthetic: return Line(u"Attribute Synthetic is an empty attribute.");
            case kAttrSourceFile:
            case kAttrSignature: return WriteBody<CAttrU16>(attribute, &AttributeLineWriter::WriteUtf8Value);
            case kAttrLineNumberTable:
                return WriteBody<CAttrLineNumberTable>(attribute, &AttributeLineWriter::WriteLineNumbers);
            case kAttrLocalVariableTable:
                return WriteBody<CAttrLocalVariableTable>(attribute, &AttributeLineWriter::WriteLocalVariables);
            // The model keeps this kind's body raw, so it never has the table body it would need.
            case kAttrLocalVariableTypeTable: return Line(kMismatch);
            case kAttrDeprecated: return Line(u"Attribute Deprecated is an empty attribute.");
            case kAttrEnclosingMethod:
                return WriteBody<CAttrEnclosingMethod>(attribute, &AttributeLineWriter::WriteEnclosingMethod);
            default: return WriteRawBody(attribute);
        }
    }

private:
    // Looks the body up as the class the format needs and hands the typed body to the member
    // function `write`, so the writers below never meet a null body.
    template <typename Body>
    void WriteBody(const attribute_info& attribute, void (AttributeLineWriter::*write)(const Body&)) {
        if (const Body* body = attribute.BodyAs<Body>()) (this->*write)(*body);
        else Line(kMismatch);
    }

    // A body kept raw: the readable view of its kind where it has one, else its held indexes.
    void WriteRawBody(const attribute_info& attribute) {
        const auto* raw = attribute.BodyAs<CAttrUnknown>();
        const CONSTANT_Utf8_info* name = Utf8At(pool_, attribute.NameIndex());
        // A body that is not raw also takes the second way; HeldIndexes then gives none and the
        // line reads "Unknown attribute.".
        if (!raw || !name || !HasReadableView(name->Text())) return WriteHeldIndexes(attribute);
        auto lines = ReadableViewLines(name->Text(), raw->Bytes(), pool_);
        if (!lines) return Line(kMismatch);
        for (const auto& line : *lines) Line(line);
    }

    // One line per constant index of a body kept raw (BootstrapMethods and the others): its label
    // and the entry's row with its kind.
    void WriteHeldIndexes(const attribute_info& attribute) {
        auto held = HeldIndexes(attribute, pool_);
        // None and an empty list differ: a NestMembers body with count 0 parses and gives an empty
        // list, while an unlisted name or leftover bytes give none.
        if (!held) return Line(u"Unknown attribute.");
        if (held->empty()) return Line(u"No constant pool entries.");
        for (const HeldIndex& h : *held) {
            line_ = h.label;
            line_ += u" : ";
            // 0 can be a legal value, such as the name index of an unnamed parameter, so it does
            // not read as an error: "parameters[0].name_index : NULL".
            if (h.index == 0) line_ += u"NULL";
            else if (!AppendConstantRowText(line_, pool_, std::nullopt, ConstantAt(pool_, h.index), {.with_kind = true}))
                line_ += u"##ERROR##";
            Emit();
        }
    }

    void WriteConstantValue(const CAttrConstantValue& body) { ConstantLine(body.Value(), true); }
    void WriteUtf8Value(const CAttrU16& body) { ConstantLine(body.Value(), false); }

    // kCodeHeaderLines lines, then the instructions.
    void WriteCode(const CAttrCode& body) {
        // The exception table and the nested attributes appear only as counts; a caller that wants
        // the nested attributes walks them itself, as the class dump does. A line added or removed
        // before the instructions has to change kCodeHeaderLines too, or CodeLineAt is off by as
        // many lines.
        NumberLine(u"max_stack: ", body.MaxStack());
        NumberLine(u"max_locals: ", body.MaxLocals());
        NumberLine(u"code_length: ", static_cast<std::int64_t>(body.Code().size()));
        NumberLine(u"attributes_count: ", static_cast<std::int64_t>(body.Attributes().size()));
        NumberLine(u"exception_table_length: ", static_cast<std::int64_t>(body.Exceptions().size()));
        Line(u"");
        WriteInstructions(body.Code());
    }

    // One line per step of the walk: its offset and text. Bytes whose instruction length cannot be
    // found read as unknown, one byte at a time; an instruction cut off by the end reads "error".
    void WriteInstructions(std::span<const std::uint8_t> code) {
        // One line goes out per step, also for bytes that do not decode, which keeps the lines in
        // step with the count CodeLineAt makes.
        ForEachCodeStep(code, [&](const CodeStep& step) {
            line_.clear();
            AppendHex(line_, static_cast<std::uint32_t>(step.offset), 8);
            line_ += u" : ";
            if (step.instruction) AppendInstructionText(line_, *step.instruction, &pool_);
            else if (step.fault == DecodeFault::kRunsPastEnd) line_ += u"error";
            else line_ += u"#UNKNOWN OPCODE#";
            Emit();
        });
    }

    void WriteExceptions(const CAttrExceptions& body) {
        for (const auto& exception : body.items()) ConstantLine(exception->Value(), true);
    }

    void WriteInnerClasses(const CAttrInnerClasses& body) {
        for (std::size_t i = 0; i < body.items().size(); ++i) {
            const inner_class& entry = *body.items()[i];
            NumberLine(u"InnerClass[", static_cast<std::int64_t>(i), u"]:");
            EntryLine(u"    inner_class_info : ", entry.InnerClassInfoIndex());
            EntryLine(u"    outer_class_info : ", entry.OuterClassInfoIndex());
            EntryLine(u"    inner_name : ", entry.InnerNameIndex());
            line_ = u"    access_flags : ";
            AppendAccessFlagsText(line_, entry.InnerClassAccessFlags(), FlagsForm::kOther);
            Emit();
            Line(u"");
        }
    }

    void WriteLineNumbers(const CAttrLineNumberTable& body) {
        Line(u"    Start PC    |    Line number    ");
        // 36 is the width of the heading above: 16 characters, the bar and 19 more. The round
        // brackets matter, as braces would make a string of two characters.
        Line(std::u16string(36, u'-'));
        for (const auto& entry : body.items()) {
            line_ = u"    ";
            // Eight digits fill the width of "Start PC", so the bars line up: 16 gives "00000010".
            AppendHex(line_, entry->StartPc(), 8);
            line_ += u"    |    ";
            AppendDecimal(line_, entry->LineNumber());
            Emit();
        }
    }

    void WriteLocalVariables(const CAttrLocalVariableTable& body) {
        for (std::size_t i = 0; i < body.items().size(); ++i) {
            const local_vars& entry = *body.items()[i];
            NumberLine(u"LocalVar[", static_cast<std::int64_t>(i), u"]:");
            HexLine(u"  start_pc         : ", entry.StartPc());
            HexLine(u"  length           : ", entry.Length());
            EntryLine(u"  name_index       : ", entry.NameIndex());
            EntryLine(u"  descriptor_index : ", entry.DescriptorIndex());
            HexLine(u"  index            : ", entry.Index());
            Line(u"");
        }
    }

    void WriteEnclosingMethod(const CAttrEnclosingMethod& body) {
        Line(u"Class index:");
        EntryLine(u"    ", body.First());
        Line(u"Method index:");
        EntryLine(u"    ", body.Second());
    }

    // The row text of the constant at `index` without index prefix, or "#VEL#: error".
    void ConstantLine(std::uint16_t index, bool with_kind) {
        line_.clear();
        // Index 0 has no case of its own here, unlike in EntryLine, and goes through ConstantAt
        // like the others.
        if (!AppendConstantRowText(line_, pool_, std::nullopt, ConstantAt(pool_, index), {.with_kind = with_kind})) {
            line_ += u"#VEL#: error";
        }
        Emit();
    }

    // The prefix and the entry text of `index` without kind: "NULL" for index 0, "##ERROR##" when
    // there is no text.
    void EntryLine(std::u16string_view prefix, std::uint16_t index) {
        line_ = prefix;
        AppendEntryLine(line_, pool_, index);
        Emit();
    }

    void NumberLine(std::u16string_view label, std::int64_t value, std::u16string_view suffix = {}) {
        line_ = label;
        AppendDecimal(line_, value);
        line_ += suffix;
        Emit();
    }

    void HexLine(std::u16string_view label, std::uint16_t value) {
        line_ = label;
        AppendHex(line_, value, 8);
        Emit();
    }

    void Line(std::u16string_view text) {
        line_ = text;
        Emit();
    }

    // The cut is made on the view and leaves line_ whole: a line of 5000 characters goes out as
    // its first 4095.
    void Emit() { add_line_(std::u16string_view(line_).substr(0, kAttributeLineLimit)); }

    const ConstantPool& pool_;
    // Held by reference: the writer lives only for the one call in AttributeText, so the receiver
    // outlives it.
    const AddLine& add_line_;
    std::u16string line_;
};

}  // namespace

void AppendEntryLine(std::u16string& out, const ConstantPool& pool, std::uint16_t index) {
    if (index == 0) out += u"NULL";
    else if (!AppendConstantRowText(out, pool, std::nullopt, ConstantAt(pool, index), {})) out += u"##ERROR##";
}

void AttributeText(const attribute_info& attribute, const ConstantPool& pool, const AddLine& add_line) {
    // No name means no lines at all, not even an error line; the class dump marks the missing name
    // in its own heading.
    if (!Utf8At(pool, attribute.NameIndex())) return;
    AttributeLineWriter(pool, add_line).Write(attribute);
}

std::vector<std::u16string> AttributeLines(const attribute_info& attribute, const ConstantPool& pool) {
    std::vector<std::u16string> lines;
    AttributeText(attribute, pool, [&](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

// The result counts lines from 0. With steps of length 1 and 3 at offsets 0 and 1, offset 2 is
// past the first step (2 < 1 fails) and inside the second (2 < 4), so the line is 6 + 1 = 7. Empty
// code gives none.
std::optional<std::size_t> CodeLineAt(const CAttrCode& code, std::size_t offset) {
    std::optional<std::size_t> found;
    std::size_t line = kCodeHeaderLines;
    // One line per step, as WriteInstructions lists them.
    ForEachCodeStep(code.Code(), [&](const CodeStep& step) {
        // The walk goes on after a match, and later steps would pass the comparison as well, so
        // the test of `found` keeps the first.
        if (!found && offset < step.offset + step.length) found = line;
        ++line;
    });
    return found;
}

}  // namespace vel
