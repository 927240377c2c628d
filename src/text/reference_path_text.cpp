#include "text/reference_path_text.h"

#include <cstdint>
#include <utility>

#include "base/number_parse.h"
#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

constexpr std::u16string_view kSeparator = u", ";

bool StartsWith(std::u16string_view text, std::u16string_view start) { return text.substr(0, start.size()) == start; }

// One component of a path: the text up to the next ":" or ";", and that character.
struct Component {
    std::u16string_view text;
    char16_t end;
};

// Reads a path from the left, component by component.
class PathReader {
public:
    explicit PathReader(std::u16string_view path) : rest_(path) {}

    std::u16string_view Rest() const { return rest_; }
    bool Done() const { return rest_.empty(); }

    // Consumes `start` when the rest begins with it.
    bool Take(std::u16string_view start) {
        if (!StartsWith(rest_, start)) return false;
        rest_.remove_prefix(start.size());
        return true;
    }

    // The next component; none when no ":" or ";" follows.
    std::optional<Component> Next() {
        std::size_t end = rest_.find_first_of(u":;");
        if (end == std::u16string_view::npos) return std::nullopt;
        Component component{rest_.substr(0, end), rest_[end]};
        rest_.remove_prefix(end + 1);
        return component;
    }

    // The next component read as a hexadecimal number (digits of either case, at most 32 bits),
    // with the character that ends it; none for anything else.
    std::optional<std::pair<std::uint32_t, char16_t>> NextHex() {
        auto component = Next();
        auto value = component ? ParseHexDigits(component->text, UINT32_MAX) : std::nullopt;
        if (!value) return std::nullopt;
        return std::pair{static_cast<std::uint32_t>(*value), component->end};
    }

    // The same, when it ends with `end`.
    std::optional<std::uint32_t> NextHex(char16_t end) {
        auto hex = NextHex();
        if (!hex || hex->second != end) return std::nullopt;
        return hex->first;
    }

private:
    std::u16string_view rest_;
};

// What follows a rendered piece.
enum class Step { kContinue, kEnd, kBracketed, kFail };

// Appends one piece per step, each followed by ", "; the ", " after the last piece is removed at
// the end.
class PathRenderer {
public:
    PathRenderer(const CClassFile& klass, std::u16string_view path, std::u16string& out)
        : klass_(klass), reader_(path), out_(out) {}

    bool Render() {
        for (;;) {
            switch (RenderPiece()) {
                case Step::kContinue: continue;
                case Step::kEnd: out_.resize(out_.size() - kSeparator.size()); return true;
                case Step::kBracketed: return true;
                case Step::kFail: return false;
            }
        }
    }

private:
    Step RenderPiece() {
        if (reader_.Done()) return Step::kFail;  // the path ended before its ";"
        if (reader_.Take(u"c:")) return ConstantPoolEntry();
        if (reader_.Take(u"g:")) return Header();
        if (reader_.Take(u"f:")) return Member(klass_.Fields(), u"Field: ");
        if (reader_.Take(u"m:")) return Member(klass_.Methods(), u"Method: ");
        if (reader_.Take(u"a:")) return Attribute();
        if (reader_.Take(u"bc:")) return Bytecode();
        if (reader_.Take(u"descriptor_index;")) return Piece(u"descriptor_index", Step::kEnd);
        if (reader_.Take(u"name_index;")) return Piece(u"name_index", Step::kEnd);
        if (reader_.Take(u"exception_table:")) return ExceptionTableEntry();
        out_ += u'[';
        out_ += reader_.Rest();
        out_ += u']';
        return Step::kBracketed;
    }

    // Ends the piece just appended.
    Step Then(Step next) {
        out_ += kSeparator;
        return next;
    }

    Step Piece(std::u16string_view text, Step next) {
        out_ += text;
        return Then(next);
    }

    // "Constant pool: " and the entry in decimal, whatever follows (the operand name is not shown).
    Step ConstantPoolEntry() {
        auto n = reader_.NextHex();
        if (!n) return Step::kFail;
        out_ += u"Constant pool: ";
        AppendDecimal(out_, n->first);
        return Then(Step::kEnd);
    }

    // "g:super_class;", "g:this_class;", "g:interfaces:" position ";".
    Step Header() {
        auto name = reader_.Next();
        if (!name) return Step::kFail;
        out_ += u"Overview: ";
        out_ += name->text;
        if (name->end == u';') return Then(Step::kEnd);
        if (name->text != u"interfaces" || !AppendNumber(u';', u"[", u"]")) return Step::kFail;
        return Then(Step::kEnd);
    }

    // The member's name is the text of its name entry, without kind.
    Step Member(const MemberList& members, std::u16string_view label) {
        auto k = reader_.NextHex(u':');
        if (!k || *k >= members.size()) return Step::kFail;
        auto name = ConstantEntryText(klass_.Pool(), members[*k]->NameIndex(), false);
        if (!name) return Step::kFail;
        out_ += label;
        out_ += *name;
        return Then(Step::kContinue);
    }

    // "a:" position ":" name: the attribute's name, then more pieces, or the end of an ending that
    // names a table entry.
    Step Attribute() {
        if (!reader_.NextHex(u':')) return Step::kFail;
        auto name = reader_.Next();
        if (!name) return Step::kFail;
        out_ += u"attribute: ";
        out_ += name->text;
        if (name->end == u';') return Then(Step::kEnd);
        if (IsTable(name->text)) return EntryField();
        if (IsList(name->text)) return AppendNumber(u';', u"[", u"]") ? Then(Step::kEnd) : Step::kFail;
        return Then(Step::kContinue);
    }

    Step Bytecode() {
        auto offset = reader_.NextHex(u';');
        if (!offset) return Step::kFail;
        out_ += u"bytecode@";
        AppendHex(out_, *offset, 8);
        return Then(Step::kEnd);
    }

    Step ExceptionTableEntry() {
        out_ += u"exception_table";
        return EntryField();
    }

    // Tables whose entries have named fields, and lists of plain indexes.
    static bool IsTable(std::u16string_view name) {
        return name == u"inner_classes" || name == u"bootstrap_methods" || name == u"parameters" ||
               name == u"components" || name == u"entries";
    }
    static bool IsList(std::u16string_view name) {
        return name == u"Exceptions" || name == u"NestMembers" || name == u"PermittedSubclasses" ||
               name == u"ModulePackages";
    }

    // A table entry's field: position ":" field ";", shown as "[%d]." and the field name; or a
    // list inside the entry: position ":" list ":" position ";", shown as "[%d].list[%d]".
    Step EntryField() {
        if (!AppendNumber(u':', u"[", u"].")) return Step::kFail;
        auto field = reader_.Next();
        if (!field) return Step::kFail;
        if (field->end == u';') return Piece(field->text, Step::kEnd);
        out_ += field->text;
        return AppendNumber(u';', u"[", u"]") ? Then(Step::kEnd) : Step::kFail;
    }

    // A position that ends with `end`, shown in decimal between `open` and `close`.
    bool AppendNumber(char16_t end, std::u16string_view open, std::u16string_view close) {
        auto position = reader_.NextHex(end);
        if (!position) return false;
        out_ += open;
        AppendDecimal(out_, *position);
        out_ += close;
        return true;
    }

    const CClassFile& klass_;
    PathReader reader_;
    std::u16string& out_;
};

// The attribute position after "a:", and the bytecode offset when "Code:bc:" follows it at once.
bool ReadAttributePlace(PathReader& reader, ReferencePlace& place) {
    place.attribute = reader.NextHex(u':');
    if (!place.attribute) return false;
    if (reader.Take(u"Code:bc:")) place.code_offset = reader.NextHex(u';');
    return true;
}

}  // namespace

std::optional<ReferencePlace> ReferencePlaceOf(std::u16string_view path) {
    using Page = ReferencePlace::Page;
    PathReader reader(path);
    ReferencePlace place;
    if (reader.Take(u"c:")) {
        auto n = reader.NextHex();
        if (!n || n->first > 0xFFFF) return std::nullopt;
        place.page = Page::kConstantPool;
        place.constant = static_cast<std::uint16_t>(n->first);
    } else if (reader.Take(u"g:")) {
        if (reader.Take(u"interfaces:")) {
            place.interface = reader.NextHex(u';');
            if (!place.interface) return std::nullopt;
        } else if (auto field = reader.Next(); field && field->end == u';') {
            place.header_field = field->text;
        } else {
            return std::nullopt;
        }
    } else if (reader.Take(u"a:")) {
        if (!ReadAttributePlace(reader, place)) return std::nullopt;
    } else if (reader.Take(u"f:") || reader.Take(u"m:")) {
        place.page = path.starts_with(u"f:") ? Page::kFields : Page::kMethods;
        place.member = reader.NextHex(u':');
        if (!place.member) return std::nullopt;
        if (reader.Take(u"a:") && !ReadAttributePlace(reader, place)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    return place;
}

std::optional<std::u16string> RenderReferencePath(const CClassFile& klass, std::u16string_view path,
                                                  std::u16string_view prefix) {
    std::u16string out(prefix);
    if (!PathRenderer(klass, path, out).Render()) return std::nullopt;
    return out;
}

std::u16string ReferenceRowText(const CClassFile& klass, std::u16string_view path) {
    auto line = RenderReferencePath(klass, path);
    return line ? std::move(*line) : std::u16string(path);
}

std::vector<ReferenceRow> ReferenceRows(const CClassFile& klass, const References& found) {
    std::vector<ReferenceRow> rows;
    rows.reserve(found.places.size() + found.unsearched.size());
    for (const std::u16string& path : found.places) rows.push_back({ReferenceRowText(klass, path), path});
    for (const std::u16string& path : found.unsearched) {
        auto line = RenderReferencePath(klass, path, kNotSearchedPrefix);
        rows.push_back({line ? std::move(*line) : std::u16string(kNotSearchedPrefix) + path, path});
    }
    return rows;
}

std::u16string ReferencesCaption(const std::optional<References>& found) {
    std::u16string caption = u"References (";
    if (!found) {
        caption += u"error)";
        return caption;
    }
    AppendDecimal(caption, static_cast<std::int64_t>(found->places.size()));
    if (!found->unsearched.empty()) {
        caption += u", ";
        AppendDecimal(caption, static_cast<std::int64_t>(found->unsearched.size()));
        caption += u" not searched";
    }
    caption += u')';
    return caption;
}

}  // namespace vel
