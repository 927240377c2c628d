#include "app/command_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vel {
namespace {

// --- The Code editor, the restore run and the decrypters ---------------------------------------

TEST(CodeEditorCommandNames, NameTheEditAndWhoseCodeItIs) {
    const std::vector<std::uint16_t> one{0x42}, twelve(12, 1);
    const struct {
        std::function<std::u16string()> name;
        std::u16string expected;
    } cases[] = {
        {[] { return ChangeMaxValueName(true, u"method run()"); }, u"Change max stack of method run()"},
        {[] { return ChangeMaxValueName(false, u"method abbreviate(String, int)"); },
         u"Change max locals of method abbreviate(String, int)"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kEdit, 0, u"method run()"); },
         u"Edit exception handler 1 of method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kAdd, 3, u"method run()"); },
         u"Add exception handler to method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kDelete, 11, u"method run()"); },
         u"Delete exception handler 12 of method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveUp, 1, u"method run()"); },
         u"Move exception handler 2 of method run() up"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveDown, 0, u"field count"); },
         u"Move exception handler 1 of field count down"},
        {[] { return PatchCodeName(u"method main(String[])", 0x12); }, u"Patch code of method main(String[]) at 0x0012"},
        {[] { return PatchCodeName(u"method run()", 0xFFFF); }, u"Patch code of method run() at 0xFFFF"},
        {[] { return DeleteCodeAttributeName(u"LineNumberTable", u"method run()"); },
         u"Delete LineNumberTable from the code of method run()"},
        {[] { return RestoreDebugInfoName(); }, u"Restore debug info"},
        {[&] { return DecryptStringsName(one); }, u"Decrypt string 0042"},
        {[] { return DecryptStringsName(std::vector<std::uint16_t>{0xFFFE}); }, u"Decrypt string FFFE"},
        {[&] { return DecryptStringsName(twelve); }, u"Decrypt 12 strings"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name(), c.expected);
}

}  // namespace
}  // namespace vel
