#pragma once
// A javac-built class loaded into an AppContext whose program folder is a temporary folder, with the
// lines `classtool dump` prints for the same class.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "base/text_convert.h"
#include "class_dump.h"
#include "java_build.h"
#include "ui/common/list_view.h"
#include "ui/common/qt_text.h"

namespace vel::test {

class PageTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Loads the sample class (again) into the context.
    void LoadSample();
    static const std::string& SamplePath();
    static const DumpedClass& Dump();

    // The texts of every row of a list, through its model.
    static std::vector<std::u16string> Rows(const ListView& list);
    // The first row of a member list that shows the member `name` ("run()", "MAX : int"); -1 when
    // none does.
    static int MemberRow(const ListView& list, std::u16string_view name);
    // Right-clicks the row (or an empty spot for -1) and gives the menu that opened.
    static QMenu* RightClick(ListView& list, int row, QWidget& menu_owner);
    static void Select(ListView& list, int row);
    // The enabled state of each command of a menu, in menu order.
    static std::vector<std::pair<int, bool>> CommandStates(const QMenu& menu);
    // Right-clicks `row` of `list`: `expected` must open with `commands`, in menu order, all enabled;
    // then closes it.
    static void ExpectMenuEnabled(ListView& list, int row, QWidget& menu_owner, const QMenu* expected,
                                  const std::vector<int>& commands);
    // The commands of the attributes menu that the Overview and the member pages share.
    static const std::vector<int> kAttributeCommands;

    TempDir program_dir_;
    AppContext context_{
                        .document = Document(),
                        .settings = AppSettings(Utf8ToUtf16(program_dir_.path().string() + "/")),
                        .opcodeReference = {},
                        .logger = {},
                        .editedMemberName = {},
                        .programDirectory = Utf8ToUtf16(program_dir_.path().string() + "/")};

private:
    struct Sample;
    static std::unique_ptr<Sample> sample_;
};

}  // namespace vel::test
