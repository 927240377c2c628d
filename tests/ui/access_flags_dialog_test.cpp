// The access flags editor, driven as a person would.

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "editor_fixture.h"
#include "ui/common/qt_text.h"
#include "ui/editors/access_flags_dialog.h"

namespace vel {
namespace {

using test::EditorTest;
using test::Press;

class AccessFlagsDialogTest : public EditorTest {
protected:
    // Boxes are found by their text because the same position carries another label for another
    // owner. A text that no box has is recorded as a failure.
    static QCheckBox* Box(CDlgEditFlags& dialog, const QString& text) {
        for (QCheckBox* box : dialog.boxes()) {
            if (box->text() == text) return box;
        }
        ADD_FAILURE() << "no box " << text.toStdString();
        return nullptr;
    }
    // Rebuilds the flags from the "bit" property of the checked boxes, disabled ones included. A
    // bit without a box cannot show up here: flags 0x8001 on a field give 0x0001.
    static std::uint16_t Checked(CDlgEditFlags& dialog) {
        std::uint16_t bits = 0;
        for (QCheckBox* box : dialog.boxes()) {
            if (box->isChecked()) bits |= static_cast<std::uint16_t>(box->property("bit").toUInt());
        }
        return bits;
    }
};

// Each row opens the editor once, works it, compares the raw text with the boxes while the dialog
// is still open, and then compares what the call returns after closing.
TEST_F(AccessFlagsDialogTest, BoxesRawTextAndResult) {
    struct Case {
        const char* what;
        FlagsOwner owner;
        std::uint16_t flags;
        std::function<void(CDlgEditFlags&)> work;  // before the closing key or button
        const char* close;                        // "Save", "Cancel", "Escape" or "Enter"
        QString raw_after;
        std::uint16_t checked_after;
        std::optional<std::uint16_t> result;
    };
    // Selecting everything first makes the keys replace the four digits shown at opening. Real key
    // events let the field drop what it does not take, so "1g2x" leaves "12".
    auto type = [](const char* keys) {
        return [keys](CDlgEditFlags& d) {
            d.rawEdit()->selectAll();
            QTest::keyClicks(d.rawEdit(), keys);
        };
    };
    auto click = [](const char* box) {
        return [box](CDlgEditFlags& d) { QTest::mouseClick(Box(d, box), Qt::LeftButton); };
    };
    auto nothing = [](CDlgEditFlags&) {};
    // Pasting has rules of its own: a "0x" prefix, blanks and other letters are stripped, and a
    // text that is still too long is refused whole. Typing "123456" leaves "1234", but pasting it
    // leaves the old "0002".
    auto paste = [](const char* text) {
        return [text](CDlgEditFlags& d) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(text));
            d.rawEdit()->selectAll();
            d.rawEdit()->paste();
        };
    };
    // Worked example: 0x8001 with "final" clicked gives 0x8001 | 0x0010 = 0x8011, while the boxes
    // show 0x0011. Clicking "public" on 0x0021 clears bit 0x0001 and leaves "0020".
    const std::vector<Case> cases = {
        {"method 0009", FlagsOwner::kMethod, 0x0009, nothing, "Save", "0009", 0x0009, 0x0009},
        {"field 8001 kept", FlagsOwner::kField, 0x8001, nothing, "Save", "8001", 0x0001, 0x8001},
        {"field 8001 + final keeps 8000", FlagsOwner::kField, 0x8001, click("final"), "Save", "8011", 0x0011, 0x8011},
        {"class: typing 8 checks disabled static", FlagsOwner::kClass, 0x0021, type("8"), "Save", "8", 0x0008, 0x0008},
        {"empty raw clears all", FlagsOwner::kInnerClass, 0x0019, [](CDlgEditFlags& d) {
             d.rawEdit()->selectAll();
             QTest::keyClick(d.rawEdit(), Qt::Key_Backspace);
         }, "Save", "", 0x0000, 0x0000},
        {"letters outside hex are not taken", FlagsOwner::kMethod, 0x0001, type("1g2x"), "Save", "12", 0x0012, 0x0012},
        {"a fifth digit is not taken", FlagsOwner::kMethod, 0x0001, type("123456"), "Save", "1234", 0x1234, 0x1234},
        {"click then Cancel", FlagsOwner::kClass, 0x0021, click("public"), "Cancel", "0020", 0x0020, std::nullopt},
        {"click then Escape", FlagsOwner::kClass, 0x0021, click("abstract"), "Escape", "0421", 0x0421, std::nullopt},
        {"Enter in the raw field saves", FlagsOwner::kField, 0x0002, type("a"), "Enter", "A", 0x000A, 0x000A},
        {"pasted with 0x", FlagsOwner::kField, 0x0002, paste("0x8001"), "Save", "8001", 0x0001, 0x8001},
        {"pasted with blanks and junk", FlagsOwner::kMethod, 0x0002, paste(" 0x00 2g1 "), "Save", "0021", 0x0021, 0x0021},
        {"pasted too long is not taken", FlagsOwner::kMethod, 0x0002, paste("123456"), "Save", "0002", 0x0002, 0x0002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script is only queued here; it runs when EditAccessFlags opens the dialog further
        // down. Capturing the case by reference works because both happen in the same pass.
        Drive<CDlgEditFlags>([&](CDlgEditFlags& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Edit flags");
            c.work(dialog);
            EXPECT_EQ(dialog.rawEdit()->text(), c.raw_after);
            EXPECT_EQ(Checked(dialog), c.checked_after);
            const std::string close = c.close;
            if (close == "Escape") {
                QTest::keyClick(dialog.rawEdit(), Qt::Key_Escape);
            } else if (close == "Enter") {
                QTest::keyClick(dialog.rawEdit(), Qt::Key_Return);
            } else {
                Press(dialog, QString::fromStdString(close));
            }
        });
        // Cancel and Escape give nullopt even though the raw text and the boxes had already
        // changed.
        EXPECT_EQ(EditAccessFlags(context_, nullptr, c.owner, c.flags), c.result);
        // An empty queue proves that the dialog opened; otherwise the expectations inside the
        // script would never have run.
        EXPECT_TRUE(ui_.dialog_drivers.empty());
    }
    // The editor only returns the new flags. Storing them in the class is left to the caller.
    EXPECT_FALSE(context_.document.Class()->Modified());
}

TEST_F(AccessFlagsDialogTest, OpeningShowsTheOwnersBoxes) {
    struct Case {
        FlagsOwner owner;
        std::uint16_t enabled;
        QString texts[3];
    };
    // The masks list the bits whose boxes can be clicked. For a method, 0x1DFF leaves out 0x0200,
    // 0x2000 and 0x4000 of the fifteen bits in 0x7FFF.
    const Case cases[] = {
        {FlagsOwner::kClass, 0x7631, {"super", "volatile", "transient"}},
        {FlagsOwner::kMethod, 0x1DFF, {"synchronized", "bridge", "varargs"}},
        {FlagsOwner::kField, 0x50DF, {"super", "volatile", "transient"}},
        {FlagsOwner::kInnerClass, 0x761F, {"super", "volatile", "transient"}},
    };
    for (const Case& c : cases) {
        Drive<CDlgEditFlags>([&](CDlgEditFlags& dialog) {
            std::uint16_t enabled = 0;
            for (QCheckBox* box : dialog.boxes()) {
                if (box->isEnabled()) enabled |= static_cast<std::uint16_t>(box->property("bit").toUInt());
            }
            EXPECT_EQ(enabled, c.enabled);
            // Bits 0x0020, 0x0040 and 0x0080 have another meaning on methods than on fields, so
            // these three boxes change their text with the owner.
            EXPECT_EQ(dialog.boxes()[5]->text(), c.texts[0]);
            EXPECT_EQ(dialog.boxes()[6]->text(), c.texts[1]);
            EXPECT_EQ(dialog.boxes()[7]->text(), c.texts[2]);
            Press(dialog, "Cancel");
        });
        // All fifteen low bits are set, which shows that a box is disabled by the owner and not by
        // its bit being clear.
        EXPECT_EQ(EditAccessFlags(context_, nullptr, c.owner, 0x7FFF), std::nullopt);
    }
}

}  // namespace
}  // namespace vel
