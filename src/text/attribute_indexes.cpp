#include "text/attribute_indexes.h"

#include "base/byte_reader.h"
#include "model/attribute_types.h"
#include "text/number_format.h"

namespace vel {

namespace {

// One step down into a table: "name:NNNN:" in the place, "name[n]." in the label.
struct Level {
    std::u16string_view name;
    std::size_t position;
};

class IndexCollector {
public:
    explicit IndexCollector(std::span<const std::uint8_t> body) : reader_(body) {}

    ByteReader& reader() { return reader_; }
    bool ok() const { return reader_.ok() && !bad_; }
    void Fail() { bad_ = true; }

    // The next u2 as a held index at the place the levels and `field` name: "a:NNNN:b:MMMM:field;"
    // and "a[n].b[m].field"; without a field the place ends at the last position ("a:NNNN;",
    // "a[n]").
    void Take(std::initializer_list<Level> levels, std::u16string_view field = {}) {
        HeldIndex held{u"", u"", reader_.U2()};
        for (const Level& level : levels) {
            if (!held.place.empty()) {
                held.place += u':';
                held.label += u'.';
            }
            held.place += level.name;
            held.place += u':';
            AppendHex(held.place, static_cast<std::uint32_t>(level.position), 4);
            held.label += level.name;
            held.label += u'[';
            AppendDecimal(held.label, static_cast<std::int64_t>(level.position));
            held.label += u']';
        }
        if (!field.empty()) {
            if (!held.place.empty()) {
                held.place += u':';
                held.label += u'.';
            }
            held.place += field;
            held.label += field;
        }
        held.place += u';';
        indexes_.push_back(std::move(held));
    }

    std::optional<std::vector<HeldIndex>> Result() {
        if (!ok() || reader_.remaining() != 0) return std::nullopt;
        return std::move(indexes_);
    }

private:
    ByteReader reader_;
    bool bad_ = false;
    std::vector<HeldIndex> indexes_;
};

// NestHost, ModuleMainClass: one u2, named by the attribute's name.
void ReadSingle(IndexCollector& c, std::u16string_view name) { c.Take({}, name); }

// NestMembers, PermittedSubclasses, ModulePackages: u2 count, then u2 indexes, listed under the
// attribute's name.
void ReadList(IndexCollector& c, std::u16string_view name) {
    std::uint16_t count = c.reader().U2();
    for (std::size_t i = 0; i < count && c.ok(); ++i) c.Take({{name, i}});
}

void ReadBootstrapMethods(IndexCollector& c) {
    std::uint16_t count = c.reader().U2();
    for (std::size_t i = 0; i < count && c.ok(); ++i) {
        c.Take({{u"bootstrap_methods", i}}, u"bootstrap_method_ref");
        std::uint16_t arguments = c.reader().U2();
        for (std::size_t j = 0; j < arguments && c.ok(); ++j) {
            c.Take({{u"bootstrap_methods", i}, {u"bootstrap_arguments", j}});
        }
    }
}

// u1 count, then (u2 name_index, u2 access_flags); a name index of 0 means no name.
void ReadMethodParameters(IndexCollector& c) {
    std::uint8_t count = c.reader().U1();
    for (std::size_t i = 0; i < count && c.ok(); ++i) {
        c.Take({{u"parameters", i}}, u"name_index");
        c.reader().U2();  // access_flags
    }
}

// Each component: name, descriptor, then its attributes, of which only the names are read.
void ReadRecord(IndexCollector& c) {
    std::uint16_t count = c.reader().U2();
    for (std::size_t i = 0; i < count && c.ok(); ++i) {
        c.Take({{u"components", i}}, u"name_index");
        c.Take({{u"components", i}}, u"descriptor_index");
        std::uint16_t attributes = c.reader().U2();
        for (std::size_t j = 0; j < attributes && c.ok(); ++j) {
            c.Take({{u"components", i}, {u"attributes", j}});
            c.reader().Skip(c.reader().U4());
        }
    }
}

// Verification types: an Object type (tag 7) holds a Class index; an Uninitialized one (tag 8)
// an offset; the others nothing.
constexpr std::uint8_t kObjectType = 7;
constexpr std::uint8_t kUninitializedType = 8;
constexpr std::uint8_t kLastType = 8;

void ReadTypes(IndexCollector& c, std::size_t frame, std::u16string_view list, std::size_t count) {
    for (std::size_t k = 0; k < count && c.ok(); ++k) {
        std::uint8_t tag = c.reader().U1();
        if (tag > kLastType) return c.Fail();
        if (tag == kObjectType) c.Take({{u"entries", frame}, {list, k}});
        else if (tag == kUninitializedType) c.reader().U2();
    }
}

void ReadStackMapTable(IndexCollector& c) {
    std::uint16_t count = c.reader().U2();
    for (std::size_t i = 0; i < count && c.ok(); ++i) {
        std::uint8_t type = c.reader().U1();
        if (type < 64) continue;                                   // same
        if (type < 128) { ReadTypes(c, i, u"stack", 1); continue; }  // same_locals_1_stack_item
        if (type < 247) return c.Fail();                          // reserved
        c.reader().U2();                                           // offset_delta
        if (type == 247) ReadTypes(c, i, u"stack", 1);              // ..._extended
        else if (type >= 252 && type <= 254) ReadTypes(c, i, u"locals", type - 251u);  // append
        else if (type == 255) {                                     // full_frame
            ReadTypes(c, i, u"locals", c.reader().U2());
            ReadTypes(c, i, u"stack", c.reader().U2());
        }
    }
}

}  // namespace

std::optional<std::vector<HeldIndex>> HeldIndexes(const attribute_info& attribute, const ConstantPool& pool) {
    const auto* raw = attribute.BodyAs<CAttrUnknown>();
    const CONSTANT_Utf8_info* name = Utf8At(pool, attribute.NameIndex());
    if (!raw || !name) return std::nullopt;
    return HeldIndexes(name->Text(), raw->Bytes());
}

std::optional<std::vector<HeldIndex>> HeldIndexes(std::u16string_view name, std::span<const std::uint8_t> body) {
    IndexCollector c(body);
    if (name == u"BootstrapMethods") ReadBootstrapMethods(c);
    else if (name == u"StackMapTable") ReadStackMapTable(c);
    else if (name == u"NestHost" || name == u"ModuleMainClass") ReadSingle(c, name);
    else if (name == u"NestMembers" || name == u"PermittedSubclasses" || name == u"ModulePackages") ReadList(c, name);
    else if (name == u"MethodParameters") ReadMethodParameters(c);
    else if (name == u"Record") ReadRecord(c);
    else return std::nullopt;
    return c.Result();
}

}  // namespace vel
