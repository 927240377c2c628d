/*
 * Writes a whole class as indented text in the order of the class file, from the header and
 * constant pool to the class's own attributes. ClassDumper starts a line in line_ with Begin or a
 * full assignment and hands it on with Emit, so a step has to finish its line before another
 * starts. The lines of attribute bodies come from AttributeText; WriteAttributes indents them and
 * descends into Code itself. DumpClassUtf8 runs the same dump and collects the lines as UTF-8.
 */
#include "text/class_dump.h"

#include "base/text_convert.h"
#include "model/attribute_types.h"
#include "text/access_flags_text.h"
#include "text/constant_text.h"
#include "text/descriptor_text.h"
#include "text/number_format.h"
#include "text/utf8_text.h"

namespace vel {

namespace {

constexpr std::size_t kIndent = 4;

class ClassDumper {
public:
    ClassDumper(const CClassFile& klass, const AddLine& add_line)
        : klass_(klass), pool_(klass.Pool()), add_line_(add_line) {}

    void Dump() {
        WriteHeader();
        WriteConstantPool();
        WriteClass();
        WriteMembers(u"fields_count: ", u"field[", klass_.Fields(), FlagsForm::kOther);
        WriteMembers(u"methods_count: ", u"method[", klass_.Methods(), FlagsForm::kMethod);
        Number(0, u"attributes_count: ", static_cast<std::int64_t>(klass_.Attributes().size()));
        WriteAttributes(klass_.Attributes(), 0);
    }

private:
    void WriteHeader() {
        Begin(0) += u"magic: ";
        AppendHex(line_, klass_.Magic(), 8);
        Emit();
        Number(0, u"minor_version: ", klass_.MinorVersion());
        Number(0, u"major_version: ", klass_.MajorVersion());
    }

    void WriteConstantPool() {
        Number(0, u"constant_pool_count: ", static_cast<std::int64_t>(pool_.size()));
        // Slot 0 holds no constant, so the rows start at 1 although the count above includes it.
        for (std::size_t i = 1; i < pool_.size(); ++i) {
            if (!pool_[i]) continue;  // the slot after a Long or Double
            // On failure the whole line is replaced, so no part of a row can stay in front of the
            // error text.
            if (!ConstantRowText(pool_, line_, i, pool_[i].get(), {.with_kind = true})) line_ = u"##ERROR##";
            Emit();
        }
    }

    void WriteClass() {
        Begin(0) += u"access_flags: ";
        AppendHex(line_, klass_.AccessFlags(), 4);
        line_ += u" ";
        AppendAccessFlagsText(line_, klass_.AccessFlags(), FlagsForm::kOther);
        Emit();
        Entry(0, u"this_class: ", klass_.ThisClass());
        Entry(0, u"super_class: ", klass_.SuperClass());
        Number(0, u"interfaces_count: ", static_cast<std::int64_t>(klass_.Interfaces().size()));
        for (std::uint16_t index : klass_.Interfaces()) Entry(1, u"", index);
    }

    // Fields and methods share this path, as both lists give field_info. `label` brings the
    // opening bracket and the closing one is added here: "field[" and 0 make "field[0]: ".
    void WriteMembers(std::u16string_view count_label, std::u16string_view label, const MemberList& members,
                      FlagsForm form) {
        Number(0, count_label, static_cast<std::int64_t>(members.size()));
        for (std::size_t i = 0; i < members.size(); ++i) {
            const field_info& member = *members[i];
            Begin(0) += label;
            AppendDecimal(line_, static_cast<std::int64_t>(i));
            line_ += u"]: ";
            AppendMemberDeclaration(member.AccessFlags(), member.DescriptorIndex(), member.NameIndex(), form);
            Emit();
            WriteAttributes(member.Attributes(), 1);
        }
    }

    // The member's flag words, descriptor and name as a declaration; "#VEL#: error" when its name
    // or descriptor is missing or the descriptor is malformed.
    void AppendMemberDeclaration(std::uint16_t flags, std::uint16_t descriptor_index, std::uint16_t name_index,
                                 FlagsForm form) {
        const CONSTANT_Utf8_info* descriptor = Utf8At(pool_, descriptor_index);
        const CONSTANT_Utf8_info* name = Utf8At(pool_, name_index);
        flags_ = AccessFlagsText(flags, form);
        // The null tests come first because the call dereferences both entries. The name goes in
        // as a function, so AppendDeclaration decides where in the line it lands.
        bool written = descriptor && name &&
                       AppendDeclaration(line_, flags_, descriptor->String(),
                                         [&](std::u16string& out) { AppendUtf8Text(out, *name); });
        if (!written) line_ += u"#VEL#: error";
    }

    void WriteAttributes(const AttributeList& attributes, std::size_t depth) {
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            const attribute_info& attribute = *attributes[i];
            Begin(depth) += u"attribute[";
            AppendDecimal(line_, static_cast<std::int64_t>(i));
            line_ += u"]: ";
            const CONSTANT_Utf8_info* name = Utf8At(pool_, attribute.NameIndex());
            if (name) AppendUtf8Text(line_, *name);
            else line_ += u"##ERROR##";
            Emit();
            // `text` points into the attribute writer's own buffer, not into line_, so Begin may
            // overwrite line_ before the text is appended.
            AttributeText(attribute, pool_, [&](std::u16string_view text) {
                if (text.empty()) line_.clear();  // no blanks at the end of a line
                else Begin(depth + 1) += text;
                Emit();
            });
            if (const auto* code = attribute.BodyAs<CAttrCode>()) WriteAttributes(code->Attributes(), depth + 1);
        }
    }

    // Drops the previous line and leaves the indentation. The returned reference is line_ itself,
    // so later appends to line_ continue the same line.
    std::u16string& Begin(std::size_t depth) {
        line_.assign(depth * kIndent, u' ');
        return line_;
    }

    void Number(std::size_t depth, std::u16string_view label, std::int64_t value) {
        Begin(depth) += label;
        AppendDecimal(line_, value);
        Emit();
    }

    void Entry(std::size_t depth, std::u16string_view label, std::uint16_t index) {
        Begin(depth) += label;
        AppendEntryLine(line_, pool_, index);
        Emit();
    }

    void Emit() { add_line_(line_); }

    const CClassFile& klass_;
    const ConstantPool& pool_;
    const AddLine& add_line_;
    std::u16string line_;
    std::u16string flags_;
};

}  // namespace

void DumpClassText(const CClassFile& klass, const AddLine& add_line) { ClassDumper(klass, add_line).Dump(); }

// Appends to `out`; text already there stays.
void DumpClassUtf8(const CClassFile& klass, std::string& out) {
    DumpClassText(klass, [&](std::u16string_view line) {
        // ASCII, which nearly every line is, is its own UTF-8; only other lines need the encoder.
        // The copy runs first and without an early exit, so that it is vectorised; the line and
        // its line break take one growth of the text.
        std::size_t start = out.size();
        // The last of the added characters is already the line break, so the loop fills only the
        // places before it.
        out.append(line.size() + 1, '\n');
        char* copy = out.data() + start;
        char16_t all_bits = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            all_bits |= line[i];
            copy[i] = static_cast<char>(line[i]);
        }
        // One unit of 0x80 or more is enough to lift the OR to that range: 0x61 with 0xE9 gives
        // 0xE9. The narrowed copy is then wrong and is cut off before the encoder's text goes in;
        // a line that cannot be encoded becomes the error text, so the number of lines stays the
        // same.
        if (all_bits >= 0x80) {
            out.resize(start);
            out += Utf16ToUtf8(line).value_or("#VEL#: error");
            out += '\n';
        }
    });
}

}  // namespace vel
