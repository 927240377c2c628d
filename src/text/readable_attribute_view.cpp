#include "text/readable_attribute_view.h"

#include <array>

#include "base/byte_reader.h"
#include "text/attribute_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

struct FlagWord {
    std::uint16_t bit;
    std::u16string_view word;
};

// The flags of parameters, of the module and of its exports and opens.
constexpr std::array kParameterFlags = {FlagWord{0x0010, u"final"}, FlagWord{0x1000, u"synthetic"},
                                        FlagWord{0x8000, u"mandated"}};
constexpr std::array kModuleFlags = {FlagWord{0x0020, u"open"}, FlagWord{0x1000, u"synthetic"},
                                     FlagWord{0x8000, u"mandated"}};
constexpr std::array kRequiresFlags = {FlagWord{0x0020, u"transitive"}, FlagWord{0x0040, u"static_phase"},
                                       FlagWord{0x1000, u"synthetic"}, FlagWord{0x8000, u"mandated"}};
constexpr std::array kExportsFlags = {FlagWord{0x1000, u"synthetic"}, FlagWord{0x8000, u"mandated"}};

// Verification type tags 0 to 8 (JVMS 4.7.4).
constexpr std::array<std::u16string_view, 9> kVerificationTypes = {
    u"top", u"int", u"float", u"double", u"long", u"null", u"uninitialized_this", u"class", u"uninitialized"};
constexpr std::uint8_t kObjectType = 7;
constexpr std::uint8_t kUninitializedType = 8;

// Reads a body and collects its lines; a body that does not parse to its last byte gives none.
class ViewReader {
public:
    ViewReader(std::span<const std::uint8_t> body, const ConstantPool& pool) : reader_(body), pool_(pool) {}

    ByteReader& reader() { return reader_; }
    bool ok() const { return reader_.ok() && !bad_; }
    void Fail() { bad_ = true; }

    std::optional<std::vector<std::u16string>> Result() {
        if (!ok() || reader_.remaining() != 0) return std::nullopt;
        return std::move(lines_);
    }

    // Starts a line with its label: "name[i]" after the given prefix, then " : ".
    std::u16string& Start(std::u16string_view prefix, std::u16string_view name, std::size_t position) {
        std::u16string& line = lines_.emplace_back(prefix);
        line += name;
        line += u'[';
        AppendDecimal(line, static_cast<std::int64_t>(position));
        line += u"] : ";
        return line;
    }
    // "<label>: n", the JVMS name of a count and its value.
    void Count(std::u16string_view label, std::int64_t count) {
        std::u16string& line = lines_.emplace_back(label);
        line += u": ";
        AppendDecimal(line, count);
    }
    std::u16string& Start(std::u16string_view label) {
        std::u16string& line = lines_.emplace_back(label);
        line += u" : ";
        return line;
    }

    // The entry text of the next u2 index ("NULL" for 0, "##ERROR##" without text).
    void Entry(std::u16string& line) { AppendEntryLine(line, pool_, reader_.U2()); }

    // ", <label> <entry>" for the next u2 index.
    void LabelledEntry(std::u16string& line, std::u16string_view label) {
        line += u", ";
        line += label;
        line += u' ';
        Entry(line);
    }

    // ", flags 0xNNNN word word" for the next u2.
    template <std::size_t N>
    void Flags(std::u16string& line, const std::array<FlagWord, N>& words) {
        std::uint16_t flags = reader_.U2();
        line += u", flags 0x";
        AppendHex(line, flags, 4);
        for (const FlagWord& w : words) {
            if (!(flags & w.bit)) continue;
            line += u' ';
            line += w.word;
        }
    }

private:
    ByteReader reader_;
    const ConstantPool& pool_;
    bool bad_ = false;
    std::vector<std::u16string> lines_;
};

// --- StackMapTable ---

void ReadVerificationTypes(ViewReader& v, std::u16string_view frame, std::u16string_view list, std::size_t count) {
    for (std::size_t k = 0; k < count && v.ok(); ++k) {
        std::uint8_t tag = v.reader().U1();
        if (tag >= kVerificationTypes.size()) return v.Fail();
        std::u16string& line = v.Start(frame, list, k);
        line += kVerificationTypes[tag];
        if (tag == kObjectType) {
            line += u' ';
            v.Entry(line);
        } else if (tag == kUninitializedType) {
            line += u' ';
            AppendHex(line, v.reader().U2(), 8);  // the offset of its `new`
        }
    }
}

// The JVMS name of a frame type; empty for the reserved types 128 to 246.
std::u16string_view FrameTypeName(std::uint8_t type) {
    if (type < 64) return u"same_frame";
    if (type < 128) return u"same_locals_1_stack_item_frame";
    if (type < 247) return {};
    if (type == 247) return u"same_locals_1_stack_item_frame_extended";
    if (type < 251) return u"chop_frame";
    if (type == 251) return u"same_frame_extended";
    if (type < 255) return u"append_frame";
    return u"full_frame";
}

// "entries[i] : <frame name> <type>, offset_delta <d>" (the delta is the type itself for the two
// short forms), then one line per verification type: "entries[i].locals[k] : int".
void ReadStackMapTable(ViewReader& v) {
    std::uint16_t count = v.reader().U2();
    v.Count(u"number_of_entries", count);
    for (std::size_t i = 0; i < count && v.ok(); ++i) {
        std::uint8_t type = v.reader().U1();
        std::u16string_view name = FrameTypeName(type);
        if (name.empty()) return v.Fail();
        std::uint16_t delta = type < 128 ? type % 64 : v.reader().U2();
        std::u16string& line = v.Start({}, u"entries", i);
        line += name;
        line += u' ';
        AppendDecimal(line, type);
        line += u", offset_delta ";
        AppendDecimal(line, delta);
        if (type >= 248 && type <= 250) {
            line += u", chopped ";
            AppendDecimal(line, 251 - type);
        }
        std::u16string frame = u"entries[";
        AppendDecimal(frame, static_cast<std::int64_t>(i));
        frame += u"].";
        if (type >= 64 && type < 128) ReadVerificationTypes(v, frame, u"stack", 1);
        else if (type == 247) ReadVerificationTypes(v, frame, u"stack", 1);
        else if (type >= 252 && type <= 254) ReadVerificationTypes(v, frame, u"locals", type - 251u);
        else if (type == 255) {
            ReadVerificationTypes(v, frame, u"locals", v.reader().U2());
            ReadVerificationTypes(v, frame, u"stack", v.reader().U2());
        }
    }
}

// --- MethodParameters: "parameters[i] : name, flags 0x0010 final" ---

void ReadMethodParameters(ViewReader& v) {
    std::uint8_t count = v.reader().U1();
    v.Count(u"parameters_count", count);
    for (std::size_t i = 0; i < count && v.ok(); ++i) {
        std::u16string& line = v.Start({}, u"parameters", i);
        v.Entry(line);
        v.Flags(line, kParameterFlags);
    }
}

// --- Record: each component with its name, descriptor and attributes ---

// A component's attribute: its name and, for a Signature, the signature; otherwise its length.
void ReadComponentAttribute(ViewReader& v, std::u16string_view component, std::size_t j,
                            const ConstantPool& pool) {
    std::uint16_t name_index = v.reader().U2();
    std::uint32_t length = v.reader().U4();
    std::u16string& line = v.Start(component, u"attributes", j);
    AppendEntryLine(line, pool, name_index);
    const CONSTANT_Utf8_info* name = Utf8At(pool, name_index);
    if (name && name->Text() == u"Signature" && length == 2) {
        line += u" : ";
        v.Entry(line);
        return;
    }
    line += u", ";
    AppendDecimal(line, length);
    line += u" bytes";
    v.reader().Skip(length);
}

void ReadRecord(ViewReader& v, const ConstantPool& pool) {
    std::uint16_t count = v.reader().U2();
    v.Count(u"components_count", count);
    for (std::size_t i = 0; i < count && v.ok(); ++i) {
        std::u16string& line = v.Start({}, u"components", i);
        v.Entry(line);
        v.LabelledEntry(line, u"descriptor");
        std::uint16_t attributes = v.reader().U2();
        line += u", attributes ";
        AppendDecimal(line, attributes);
        std::u16string component = u"components[";
        AppendDecimal(component, static_cast<std::int64_t>(i));
        component += u"].";
        for (std::size_t j = 0; j < attributes && v.ok(); ++j) ReadComponentAttribute(v, component, j, pool);
    }
}

// --- Module: a summary line for the module, then one line per directive ---

// A list of entries with a u2 count: "<name>[i] : <entry>" and, after the first entry, what
// `rest` reads of the same item.
template <typename Rest>
void ReadDirectives(ViewReader& v, std::u16string_view name, Rest rest) {
    std::uint16_t count = v.reader().U2();
    for (std::size_t i = 0; i < count && v.ok(); ++i) {
        std::u16string& line = v.Start({}, name, i);
        v.Entry(line);
        rest(line);
    }
}

// ", <word> a, b, c" for a u2 count of indexes; nothing for none.
void EntryList(ViewReader& v, std::u16string& line, std::u16string_view word) {
    std::uint16_t count = v.reader().U2();
    for (std::size_t k = 0; k < count && v.ok(); ++k) {
        line += k == 0 ? u", " : u" ";
        if (k == 0) {
            line += word;
            line += u' ';
        }
        v.Entry(line);
        if (k + 1 < count) line += u',';
    }
}

void ReadModule(ViewReader& v) {
    std::u16string& module = v.Start(u"module");
    v.Entry(module);
    v.Flags(module, kModuleFlags);
    v.LabelledEntry(module, u"version");
    ReadDirectives(v, u"requires", [&](std::u16string& line) {
        v.Flags(line, kRequiresFlags);
        v.LabelledEntry(line, u"version");
    });
    ReadDirectives(v, u"exports", [&](std::u16string& line) {
        v.Flags(line, kExportsFlags);
        EntryList(v, line, u"to");
    });
    ReadDirectives(v, u"opens", [&](std::u16string& line) {
        v.Flags(line, kExportsFlags);
        EntryList(v, line, u"to");
    });
    ReadDirectives(v, u"uses", [](std::u16string&) {});
    ReadDirectives(v, u"provides", [&](std::u16string& line) { EntryList(v, line, u"with"); });
}

}  // namespace

bool HasReadableView(std::u16string_view name) {
    return name == u"StackMapTable" || name == u"MethodParameters" || name == u"Record" || name == u"Module";
}

std::optional<std::vector<std::u16string>> ReadableViewLines(std::u16string_view name,
                                                             std::span<const std::uint8_t> body,
                                                             const ConstantPool& pool) {
    ViewReader v(body, pool);
    if (name == u"StackMapTable") ReadStackMapTable(v);
    else if (name == u"MethodParameters") ReadMethodParameters(v);
    else if (name == u"Record") ReadRecord(v, pool);
    else if (name == u"Module") ReadModule(v);
    else return std::nullopt;
    return v.Result();
}

}  // namespace vel
