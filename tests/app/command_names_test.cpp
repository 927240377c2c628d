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
        {[] { return ChangeMaxValueName(true, u"run()"); }, u"Change max stack of run()"},
        {[] { return ChangeMaxValueName(false, u"abbreviate(String, int)"); },
         u"Change max locals of abbreviate(String, int)"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kEdit, 0, u"run()"); },
         u"Edit exception handler 1 of run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kAdd, 3, u"run()"); },
         u"Add exception handler to run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kDelete, 11, u"run()"); },
         u"Delete exception handler 12 of run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveUp, 1, u"run()"); },
         u"Move exception handler 2 of run() up"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveDown, 0, u"count"); },
         u"Move exception handler 1 of count down"},
        {[] { return PatchCodeName(u"main(String[])", 0x12); }, u"Patch code of main(String[]) at 0x0012"},
        {[] { return PatchCodeName(u"run()", 0xFFFF); }, u"Patch code of run() at 0xFFFF"},
        {[] { return DeleteCodeAttributeName(u"LineNumberTable", u"run()"); },
         u"Delete LineNumberTable from the code of run()"},
        {[] { return RestoreDebugInfoName(); }, u"Restore debug info"},
        {[&] { return DecryptStringsName(one); }, u"Decrypt string 0042"},
        {[] { return DecryptStringsName(std::vector<std::uint16_t>{0xFFFE}); }, u"Decrypt string FFFE"},
        {[&] { return DecryptStringsName(twelve); }, u"Decrypt 12 strings"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name(), c.expected);
}

}  // namespace
}  // namespace vel
