// The rules behind the attribute editors: which editor each kind opens, the kinds "Add Attribute"
// offers, the texts of the editors' rows and edits, the ConstantValue chooser and storing the
// local variable edits.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "model/attribute_types.h"
#include "pool_builder.h"
#include "text/attribute_editor_text.h"
#include "text/attribute_editors.h"
#include "text/constant_chooser.h"
#include "text/local_variable_edit.h"
#include "text/utf8_text.h"

namespace vel {
namespace {

// Builds one attribute per kind with the body class that belongs to it, then tries each editor
// against its own body and against the bodies of the other kinds. The vectors `cases` and
// `attributes` run in parallel: the same position means the same kind in both.
TEST(AttributeEditors, EachKindOpensItsEditorOnlyOnItsBodyClass) {
    test::PoolBuilder b;
    struct Case {
        const char16_t* name;
        std::unique_ptr<CDynamicStruct> body;
        AttributeEditor editor;
    };
    const ConstantPool* pool = &b.pool();
    std::vector<Case> cases;
    cases.push_back({u"ConstantValue", std::make_unique<CAttrU16>(nullptr, 1), AttributeEditor::kConstantValue});
    cases.push_back({u"SourceFile", std::make_unique<CAttrU16>(nullptr, 1), AttributeEditor::kUtf8Chooser});
    cases.push_back({u"Signature", std::make_unique<CAttrU16>(nullptr, 1), AttributeEditor::kUtf8Chooser});
    cases.push_back({u"Code", std::make_unique<CAttrCode>(nullptr, pool), AttributeEditor::kCode});
    cases.push_back({u"Exceptions", std::make_unique<CAttrExceptions>(nullptr, pool), AttributeEditor::kExceptions});
    cases.push_back({u"InnerClasses", std::make_unique<CAttrInnerClasses>(nullptr, pool), AttributeEditor::kInnerClasses});
    cases.push_back({u"LocalVariableTable", std::make_unique<CAttrLocalVariableTable>(nullptr, pool),
                     AttributeEditor::kLocalVariableTable});
    cases.push_back({u"EnclosingMethod", std::make_unique<CAttrEnclosingMethod>(nullptr, 1, 2),
                     AttributeEditor::kEnclosingMethod});
    cases.push_back({u"Synthetic", std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>()),
                     AttributeEditor::kNone});
    cases.push_back({u"Deprecated", std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>()),
                     AttributeEditor::kNone});
    cases.push_back({u"LineNumberTable", std::make_unique<CAttrLineNumberTable>(nullptr, pool), AttributeEditor::kNone});
    cases.push_back({u"StackMap", std::make_unique<CAttrStackMap>(nullptr, pool), AttributeEditor::kNone});
    cases.push_back({u"SourceDebugExtension", std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>()),
                     AttributeEditor::kNone});
    cases.push_back({u"Whatever", std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>()),
                     AttributeEditor::kNone});
    // Every body that fits one editor, to try against every other editor.
    std::vector<std::unique_ptr<attribute_info>> attributes;
    // The body moves into the attribute, so `c.body` is null from here on; the name and the
    // expected editor stay usable. The name is added to the same pool that the bodies already
    // point to.
    for (Case& c : cases) {
        attributes.push_back(std::make_unique<attribute_info>(nullptr, pool, b.Utf8(c.name), std::move(c.body)));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(attributes[i]->Kind()));
        // EditorOf looks at the whole attribute and EditorOfKind only at its kind. With a matching
        // body the two must agree.
        EXPECT_EQ(EditorOf(*attributes[i]), cases[i].editor);
        EXPECT_EQ(EditorOfKind(attributes[i]->Kind()), cases[i].editor);
        // Without an editor there is no body class to try, so the kinds that expect kNone take
        // part below only as foreign bodies.
        if (cases[i].editor == AttributeEditor::kNone) continue;
        EXPECT_TRUE(BodyFitsEditor(*attributes[i], cases[i].editor));
        for (std::size_t j = 0; j < cases.size(); ++j) {
            // ConstantValue, SourceFile and Signature all hold a CAttrU16. A SourceFile body
            // therefore has the class that the ConstantValue editor wants, and such pairs are left
            // out of the check for a misfit.
            const bool same_body = (cases[i].editor == AttributeEditor::kConstantValue ||
                                    cases[i].editor == AttributeEditor::kUtf8Chooser) &&
                                   (cases[j].editor == AttributeEditor::kConstantValue ||
                                    cases[j].editor == AttributeEditor::kUtf8Chooser);
            if (j != i && !same_body) {
                EXPECT_FALSE(BodyFitsEditor(*attributes[j], cases[i].editor)) << "body " << j;
            }
        }
    }
    // A name that is no Utf8 entry has no editor.
    attribute_info classed(nullptr, pool, b.Class(u"ConstantValue"), std::make_unique<CAttrU16>(nullptr, 1));
    // The name index is valid here but leads to a Class entry. The text "ConstantValue" behind
    // that entry must not be taken for the attribute's name, although the body would suit the
    // editor.
    EXPECT_EQ(EditorOf(classed), AttributeEditor::kNone);
    // kNone counts as fitting nothing, so a caller cannot pass the result of EditorOf on and get
    // true for an attribute without an editor.
    EXPECT_FALSE(BodyFitsEditor(classed, AttributeEditor::kNone));
}

// Compares the offered names in order, so moving a kind in kAddableAttributeKinds fails the test
// just as adding or dropping one does. Then it makes an attribute of each offered kind and checks
// that its editor would accept the new body.
TEST(AttributeEditors, AddOffersTheFirstElevenKindsButLineNumberTableAndEachCanBeMade) {
    std::vector<std::string> names;
    for (AttributeKind kind : kAddableAttributeKinds) names.push_back(kAttributeKinds[kind].name);
    EXPECT_EQ(names, (std::vector<std::string>{"ConstantValue", "Code", "Exceptions", "InnerClasses", "Synthetic",
                                               "SourceFile", "LocalVariableTable", "Deprecated", "EnclosingMethod",
                                               "Signature"}));
    test::PoolBuilder b;
    for (AttributeKind kind : kAddableAttributeKinds) {
        auto attribute = AttributeFromKind(kind, b.pool(), nullptr);
        // An assertion that stops the test, because the next lines dereference the attribute.
        ASSERT_TRUE(attribute) << kind;
        EXPECT_EQ(attribute->Kind(), kind);
        const AttributeEditor editor = EditorOfKind(kind);
        if (editor != AttributeEditor::kNone) {
            EXPECT_TRUE(BodyFitsEditor(*attribute, editor)) << kind;
        }
    }
}

// Runs the same indexes through three text functions that differ mainly in the odd cases. For
// index 0 IndexText and NameRowText give "NULL" while ExceptionRowText gives the error text; for
// an unusable index only NameRowText gives "NULL".
TEST(AttributeEditorText, IndexAndRowTexts) {
    test::PoolBuilder b;
    const auto name = b.Utf8(u"count");
    const auto klass = b.Class(u"java/io/IOException");
    // A Long takes two pool slots. The index after it is inside the pool but names no entry, which
    // the table tries as `big + 1`.
    const auto big = b.Long(7);
    const auto nat = b.NameAndType(u"x", u"I");
    const ConstantPool& pool = b.pool();
    // The pool's size counts the unused slot 0, so it is the first index past the last entry. It
    // must be taken after all entries are added.
    const auto beyond = static_cast<std::uint16_t>(pool.size());
    struct Case {
        std::uint16_t index;
        const char16_t* index_text;
        const char16_t* exception_row;
        const char16_t* name_row;
    };
    const Case cases[] = {
        {0, u"NULL", u"#VEL#: error", u"NULL"},
        {name, u"count", u"CONSTANT_Utf8 : count", u"count"},
        {klass, u"java/io/IOException", u"CONSTANT_Class : java/io/IOException", u"java/io/IOException"},
        {big, u"7 (0000000000000007)", u"CONSTANT_Long : 7 (0000000000000007)", u"7 (0000000000000007)"},
        {static_cast<std::uint16_t>(big + 1), u"#VEL#: error", u"#VEL#: error", u"NULL"},  // the Long's second slot
        {nat, u"name: x, descriptor: I", u"CONSTANT_NameAndType : name: x, descriptor: I", u"name: x, descriptor: I"},
        {beyond, u"#VEL#: error", u"#VEL#: error", u"NULL"},
        {0xFFFF, u"#VEL#: error", u"#VEL#: error", u"NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(IndexText(pool, c.index), c.index_text);
        EXPECT_EQ(ExceptionRowText(pool, c.index), c.exception_row);
        EXPECT_EQ(NameRowText(pool, c.index), c.name_row);
    }
    // 0x0421 is 0x0001 (public) + 0x0020 (super) + 0x0400 (abstract); the words come in the order
    // of the bits, lowest first.
    EXPECT_EQ(InnerClassFlagsText(0x0421), u"public super abstract");
    EXPECT_EQ(InnerClassFlagsText(0), u"");
}

// The chooser lists the entries that suit a ConstantValue, and also the current value when it
// would not be listed otherwise. Opening the chooser on an odd class file thus still shows what is
// stored there.
TEST(AttributeEditorText, ConstantValueChooserGivesEveryCurrentValueARow) {
    test::PoolBuilder b;
    const auto text = b.Utf8(u"hi");
    const auto integer = b.Integer(-3);
    const auto string = b.String(u"s");  // its Utf8 entry comes first
    const auto dbl = b.Double(1.5);
    const auto klass = b.Class(u"A");
    const auto flt = b.Float(2.5f);
    const ConstantPool& pool = b.pool();
    // The null row, then the fitting entries in pool order. The Utf8 and Class entries are in the
    // pool but not in this list.
    const std::vector<std::uint16_t> usual{0, integer, string, dbl, flt};
    struct Case {
        std::uint16_t current;
        std::vector<std::uint16_t> rows;
        int selected;
    };
    const auto beyond = static_cast<std::uint16_t>(pool.size() + 3);
    // `selected` is a position in the rows, not a pool index. An odd current value is put in at
    // its place in pool order: the Utf8 entry lands before the integer and gives row 1, the second
    // slot of the Double follows the Double as row 4, and an index beyond the pool comes last as
    // row 5.
    const Case cases[] = {
        {0, usual, 0},
        {integer, usual, 1},
        {flt, usual, 4},
        {text, {0, text, integer, string, dbl, flt}, 1},    // a Utf8 entry
        {klass, {0, integer, string, dbl, klass, flt}, 4},  // a Class entry
        {static_cast<std::uint16_t>(dbl + 1), {0, integer, string, dbl, static_cast<std::uint16_t>(dbl + 1), flt}, 4},
        {beyond, {0, integer, string, dbl, flt, beyond}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        ChooserRows rows = MakeChooserRows(
            pool, {.tags = {kConstantValueTags.begin(), kConstantValueTags.end()}, .null_row = true, .current = c.current});
        EXPECT_EQ(rows.indexes, c.rows);
        EXPECT_EQ(rows.selected, c.selected);
    }
}

// A pool with a name, a descriptor and a second entry with the name's text, plus helpers that play
// one round of the editor: show an entry, change its texts, store them.
class LocalVariableEditTest : public testing::Test {
protected:
    // The order matters: `duplicate_` must be added after `name_` to be the later of two entries
    // with the same text.
    LocalVariableEditTest() {
        name_ = b_.Utf8(u"i");
        descriptor_ = b_.Utf8(u"I");
        duplicate_ = b_.Utf8(u"i");
    }
    // Shows the entry, lets `edit` change the texts, stores them.
    LocalVariableStore Store(local_vars& entry, const std::function<void(LocalVariableTexts&)>& edit) {
        const LocalVariableTexts shown = LocalVariableTextsOf(b_.pool(), entry);
        LocalVariableTexts edited = shown;
        edit(edited);
        // The store gets both the shown and the edited texts, so it can tell a field that was
        // typed in from one left alone. An untouched field keeps its index even when its text
        // would lead to another entry or to none.
        return StoreLocalVariableTexts(b_.pool(), nullptr, entry, shown, edited);
    }
    // In the order of the local_vars constructor, with the slot last; the expected `fields` of the
    // cases below use the same order.
    std::array<std::uint16_t, 5> Fields(const local_vars& e) {
        return {e.StartPc(), e.Length(), e.NameIndex(), e.DescriptorIndex(), e.Index()};
    }

    test::PoolBuilder b_;
    std::uint16_t name_, descriptor_, duplicate_;
};

// Start and length appear as 0x with four upper-case digits, the slot as a decimal number. The
// texts are listed with the slot third, before name and descriptor, unlike the constructor's
// arguments.
TEST_F(LocalVariableEditTest, ShowsTheFieldsAsTheEditsDo) {
    local_vars entry(nullptr, &b_.pool(), 0x12, 0xABCD, name_, descriptor_, 65535);
    LocalVariableTexts texts = LocalVariableTextsOf(b_.pool(), entry);
    EXPECT_EQ(texts, (LocalVariableTexts{u"0x0012", u"0xABCD", u"65535", u"i", u"I"}));
    // Name index 0 and descriptor index 999, which lies beyond the pool, still give texts to show.
    local_vars odd(nullptr, &b_.pool(), 0, 0, 0, 999, 0);
    EXPECT_EQ(LocalVariableTextsOf(b_.pool(), odd), (LocalVariableTexts{u"0x0000", u"0x0000", u"0", u"NULL", u"#VEL#: error"}));
}

// Texts such as "NULL" or "#VEL#: error" only stand in for an index without an entry. Storing them
// unedited must neither add them to the pool as names nor replace the index.
TEST_F(LocalVariableEditTest, ShowingAndStoringOddEntriesChangesNothing) {
    const std::size_t pool_size = b_.pool().size();
    // The last row has name and descriptor swapped: both indexes are valid, so only their use is
    // odd.
    const std::uint16_t odd_entries[][5] = {
        {0, 0, 0, 0, 0},                    // names "NULL"
        {1, 2, duplicate_, descriptor_, 3},  // a later duplicate of the name
        {0xFFFF, 0xFFFF, 999, 0xFFFF, 0xFFFF},  // beyond the pool
        {5, 6, descriptor_, name_, 7},
    };
    for (const auto& f : odd_entries) {
        local_vars entry(nullptr, &b_.pool(), f[0], f[1], f[2], f[3], f[4]);
        const auto before = Fields(entry);
        // The empty edit leaves the edited texts equal to the shown ones.
        EXPECT_EQ(Store(entry, [](LocalVariableTexts&) {}), LocalVariableStore::kUnchanged);
        EXPECT_EQ(Fields(entry), before);
        EXPECT_EQ(b_.pool().size(), pool_size);
    }
}

TEST_F(LocalVariableEditTest, StoresOnlyWhatWasTyped) {
    struct Case {
        const char* what;
        std::function<void(LocalVariableTexts&)> edit;
        LocalVariableStore result;
        std::array<std::uint16_t, 5> fields;  // start, length, name, descriptor, slot
    };
    // Start and length need the 0x prefix, the slot is decimal, and each must fit 16 bits. "0x3"
    // differs from the shown "0x0003" but gives the same 3, so nothing changed. 4294967297 is 2^32
    // + 1: cut to 32 bits it would become 1, the slot already stored, and the mistake would pass
    // as unchanged.
    const Case cases[] = {
        {"start 0x12", [](auto& t) { t.start_pc = u"0x12"; }, LocalVariableStore::kChanged, {0x12, 4, 0, 0, 1}},
        {"start upper X, blanks", [](auto& t) { t.start_pc = u" 0XfF "; }, LocalVariableStore::kChanged, {0xFF, 4, 0, 0, 1}},
        {"length 0xFFFF", [](auto& t) { t.length = u"0xFFFF"; }, LocalVariableStore::kChanged, {3, 0xFFFF, 0, 0, 1}},
        {"slot 65535", [](auto& t) { t.index = u"65535"; }, LocalVariableStore::kChanged, {3, 4, 0, 0, 65535}},
        {"same value other text", [](auto& t) { t.start_pc = u"0x3"; }, LocalVariableStore::kUnchanged, {3, 4, 0, 0, 1}},
        {"start without 0x", [](auto& t) { t.start_pc = u"12"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"start 0x12345", [](auto& t) { t.start_pc = u"0x12345"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"length 12abc", [](auto& t) { t.length = u"0x12abcx"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"empty start", [](auto& t) { t.start_pc = u""; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"slot 65536", [](auto& t) { t.index = u"65536"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"slot 4294967297", [](auto& t) { t.index = u"4294967297"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"slot -1", [](auto& t) { t.index = u"-1"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        {"slot 1.5", [](auto& t) { t.index = u"1.5"; }, LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
        // A bad number stores none of the other fields either.
        {"bad slot with name",
         [](auto& t) {
             // The name alone would be accepted, since "i" is in the pool. The expected name index
             // stays 0 because the bad slot refuses the whole edit.
             t.index = u"x";
             t.name = u"i";
         },
         LocalVariableStore::kRefused, {3, 4, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t pool_size = b_.pool().size();
        // A fresh entry for each case, so that no case builds on the result of the one before.
        local_vars entry(nullptr, &b_.pool(), 3, 4, 0, 0, 1);
        EXPECT_EQ(Store(entry, c.edit), c.result);
        EXPECT_EQ(Fields(entry), c.fields);
        // Holds for the accepted cases too: they change numbers only, which need no pool entry.
        EXPECT_EQ(b_.pool().size(), pool_size);
    }
}

// Follows one entry through several stores, so the steps depend on each other. The entry starts on
// the later duplicate of "i", with a descriptor index of 0 that is shown as "NULL".
TEST_F(LocalVariableEditTest, TypedNamesFindTheFirstEntryOrAppendOne) {
    local_vars entry(nullptr, &b_.pool(), 0, 0, duplicate_, 0, 0);
    const std::size_t pool_size = b_.pool().size();
    EXPECT_EQ(Store(entry, [](auto& t) { t.descriptor = u"I"; }), LocalVariableStore::kChanged);
    EXPECT_EQ(entry.DescriptorIndex(), descriptor_);
    EXPECT_EQ(entry.NameIndex(), duplicate_);  // not typed: kept on the later duplicate
    // Retyping the same text keeps it as it is; typing it differently and back finds the first.
    EXPECT_EQ(Store(entry, [](auto& t) { t.name = u"i"; }), LocalVariableStore::kUnchanged);
    EXPECT_EQ(entry.NameIndex(), duplicate_);
    // "I" was found in the pool, so none of the stores so far has added an entry.
    EXPECT_EQ(b_.pool().size(), pool_size);
    // A new text is appended once, then found.
    EXPECT_EQ(Store(entry, [](auto& t) { t.name = u"counter"; }), LocalVariableStore::kChanged);
    const std::uint16_t counter = entry.NameIndex();
    // The size before the store is the index a newly appended entry gets, which shows that
    // "counter" went to the end.
    EXPECT_EQ(counter, pool_size);
    EXPECT_EQ(Utf8At(b_.pool(), counter)->Text(), std::u16string(u"counter"));
    // A second entry, so that the text has to be found through the pool and not through what the
    // first entry holds.
    local_vars other(nullptr, &b_.pool(), 0, 0, 0, 0, 0);
    EXPECT_EQ(Store(other, [](auto& t) { t.name = u"counter"; }), LocalVariableStore::kChanged);
    EXPECT_EQ(other.NameIndex(), counter);
    // A name longer than 256 characters is kept whole.
    const std::u16string long_name(300, u'n');
    EXPECT_EQ(Store(other, [&](auto& t) { t.name = long_name; }), LocalVariableStore::kChanged);
    EXPECT_EQ(Utf8EntryText(Utf8At(b_.pool(), other.NameIndex())), long_name);
}

// Tries names and descriptors around the size limit of a Utf8 entry and watches the pool's size,
// since an entry added before the refusal would stay behind unnoticed.
TEST_F(LocalVariableEditTest, ATextThePoolCannotTakeRefusesTheWholeStore) {
    local_vars entry(nullptr, &b_.pool(), 0, 0, name_, descriptor_, 0);
    const auto before = Fields(entry);
    const std::size_t pool_size = b_.pool().size();
    const std::u16string too_long(kMaxUtf8Bytes + 1, u'x');
    // A new name the pool takes, then a descriptor of more than 65,535 bytes: neither is stored.
    EXPECT_EQ(Store(entry,
                    [&](auto& t) {
                        t.start_pc = u"0x7";
                        // This name is acceptable and comes before the bad descriptor. If the
                        // store appended it before checking the descriptor, the pool would have
                        // grown by one below.
                        t.name = u"fresh";
                        t.descriptor = too_long;
                    }),
              LocalVariableStore::kRefused);
    EXPECT_EQ(Fields(entry), before);
    EXPECT_EQ(b_.pool().size(), pool_size);
    // The euro sign takes three bytes in UTF-8. 65,535 / 3 + 1 is 21,846 characters but 65,538
    // bytes, so the limit must be measured in bytes, not characters.
    EXPECT_EQ(Store(entry, [&](auto& t) { t.name = std::u16string(kMaxUtf8Bytes / 3 + 1, u'\u20AC'); }),
              LocalVariableStore::kRefused);
    EXPECT_EQ(b_.pool().size(), pool_size);
    // 65,535 bytes exactly are taken.
    EXPECT_EQ(Store(entry, [&](auto& t) { t.name = std::u16string(kMaxUtf8Bytes / 3, u'\u20AC'); }),
              LocalVariableStore::kChanged);
    // Exactly one more entry: the accepted name, and nothing left over from the two refused
    // stores.
    EXPECT_EQ(b_.pool().size(), pool_size + 1);
}

}  // namespace
}  // namespace vel
