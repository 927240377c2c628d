/*
 * Tests the Qt implementation of the user-interaction seam, namely message boxes, the text report,
 * modal dialogs and the font chooser, together with the font and clipboard helpers. A dialog call
 * does not return until its dialog closes, so a test first registers a callback with
 * OnNextModalDialog and then makes the call. The callback reads the open dialog, stores what it
 * saw in the test's locals and closes it. The expectations on those locals therefore come after
 * the call.
 */
#include "ui/common/qt_user_interaction.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>

#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui_test_support.h"

namespace vel {
namespace {

using test::OnNextModalDialog;

// What the callback saw in the message box, copied out while the box is open so that the test can
// check it afterwards.
struct Shown {
    QString caption, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Shows a message through the seam, records the box and closes it with `press` (a standard button
// to click, or Escape when none).
MessageAnswer ShowAndClose(std::u16string_view text, MessageIcon icon, MessageButtons buttons,
                           QMessageBox::StandardButton press, Shown& shown) {
    // Registered before ShowMessage, which blocks until the box is closed. Capturing shown by
    // reference is sound because the callback runs inside that call, while the caller's object is
    // still alive.
    OnNextModalDialog([&shown, press](QWidget& widget) {
        auto& box = dynamic_cast<QMessageBox&>(widget);
        shown = {box.windowTitle(), box.text(), box.textFormat(), box.icon(), box.standardButtons()};
        if (press == QMessageBox::NoButton) {
            // The key event goes straight to the box, so this does not depend on which widget has
            // the keyboard focus.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&box, &escape);
        } else {
            box.button(press)->click();
        }
    });
    QtUserInteraction ui;
    return ui.ShowMessage(nullptr, u"Caption", text, icon, buttons);
}

TEST(QtUserInteraction, MessageShowsCaptionIconButtonsAndPlainText) {
    Shown shown;
    // The text holds tags and an ampersand on purpose: under Qt's automatic format detection a
    // path with <b> in it could be shown as rich text and lose characters, hence the check for
    // PlainText below.
    EXPECT_EQ(ShowAndClose(u"Can't load /t/<b>x</b> & y.class file.", MessageIcon::kError, MessageButtons::kOk,
                           QMessageBox::Ok, shown),
              MessageAnswer::kOk);
    EXPECT_EQ(shown.caption, "Caption");
    EXPECT_EQ(shown.text, "Can't load /t/<b>x</b> & y.class file.");
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.icon, QMessageBox::Critical);
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(QtUserInteraction, AnswersFollowTheButtonPressed) {
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;  // NoButton: Escape
        MessageAnswer answer;
        QMessageBox::Icon qt_icon;
        QMessageBox::StandardButtons qt_buttons;
    };
    // Each row pairs the seam's icon and buttons with their Qt counterparts. The two NoButton rows
    // show that Escape answers kCancel where a Cancel button is offered.
    const Case cases[] = {
        {MessageIcon::kQuestion, MessageButtons::kYesNo, QMessageBox::Yes, MessageAnswer::kYes,
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {MessageIcon::kQuestion, MessageButtons::kYesNo, QMessageBox::No, MessageAnswer::kNo, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No},
        {MessageIcon::kWarning, MessageButtons::kYesNoCancel, QMessageBox::Cancel, MessageAnswer::kCancel,
         QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {MessageIcon::kQuestion, MessageButtons::kYesNoCancel, QMessageBox::NoButton, MessageAnswer::kCancel,
         QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {MessageIcon::kInformation, MessageButtons::kOkCancel, QMessageBox::Ok, MessageAnswer::kOk,
         QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel},
        {MessageIcon::kInformation, MessageButtons::kOkCancel, QMessageBox::NoButton, MessageAnswer::kCancel,
         QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        Shown shown;
        // The number of the pressed button tells the failing row; 0 stands for the Escape rows.
        EXPECT_EQ(ShowAndClose(u"Question?", c.icon, c.buttons, c.press, shown), c.answer) << int(c.press);
        EXPECT_EQ(shown.icon, c.qt_icon);
        EXPECT_EQ(shown.buttons, c.qt_buttons);
    }
}

// The question before a save the verifier advises against: its OK reads "Save anyway", Cancel is
// the default, so Enter alone writes nothing; Escape cancels too.
TEST(QtUserInteraction, SaveAnywayQuestionDefaultsToCancel) {
    for (QMessageBox::StandardButton press : {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::NoButton}) {
        QString ok_text;
        bool cancel_is_default = false;
        OnNextModalDialog([&](QWidget& widget) {
            auto& box = dynamic_cast<QMessageBox&>(widget);
            ok_text = box.button(QMessageBox::Ok)->text();
            // The default button is compared by pointer with the box's own Cancel button, and this
            // must happen before the click or key below closes the box.
            cancel_is_default = box.defaultButton() == box.button(QMessageBox::Cancel);
            if (press == QMessageBox::NoButton) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&box, &escape);
            } else {
                box.button(press)->click();
            }
        });
        QtUserInteraction ui;
        const MessageAnswer answer =
            ui.ShowMessage(nullptr, u"Save ?", u"Refused.", MessageIcon::kWarning, MessageButtons::kSaveAnywayCancel);
        // Only a click on OK may answer kOk; the Cancel button and Escape must be told apart from
        // it, not from each other.
        EXPECT_EQ(answer, press == QMessageBox::Ok ? MessageAnswer::kOk : MessageAnswer::kCancel) << int(press);
        EXPECT_EQ(ok_text, "Save anyway");
        EXPECT_TRUE(cancel_is_default);
    }
}

TEST(QtUserInteraction, FileChooserFilterUsesQtPatterns) {
    // "*.*" has to become "*": as a Qt pattern it would ask for a dot in the name and hide a file
    // such as README. The ";;" is Qt's separator between filters.
    EXPECT_EQ(FileChooserFilter({{u"Java .class files", u"*.class"}, {u"All files", u"*.*"}}),
              "Java .class files (*.class);;All files (*)");
}

TEST(QtUserInteraction, TextReportIsReadOnlyPlainText) {
    QString shown;
    bool read_only = false;
    OnNextModalDialog([&](QWidget& dialog) {
        auto* view = dialog.findChild<QPlainTextEdit*>();
        ASSERT_NE(view, nullptr);
        shown = dialog.windowTitle() + "|" + view->toPlainText();
        read_only = view->isReadOnly();
        static_cast<QDialog&>(dialog).reject();
    });
    QtUserInteraction ui;
    ui.ShowTextReport(nullptr, u"References (2)", u"<b>one</b>\r\ntwo\r\n");
    // QPlainTextEdit keeps lines as blocks and joins them with a bare "\n", so the CR LF pairs
    // come back as LF. The line end after "two" leaves an empty last block, which gives the final
    // "\n". The tags come back as typed, so the text was not read as markup.
    EXPECT_EQ(shown, "References (2)|<b>one</b>\ntwo\n");
    EXPECT_TRUE(read_only);
}

TEST(QtUserInteraction, RunDialogRunsItModallyAndReturnsItsResult) {
    // 0 and 1 are QDialog's Rejected and Accepted; 7 is neither, so it shows that the result code
    // is passed on unchanged and not reduced to yes or no.
    for (int result : {0, 1, 7}) {
        QDialog dialog;
        bool was_modal = false;
        OnNextModalDialog([&](QWidget& shown) {
            // The address check shows that the caller's own dialog is run, not a wrapper around
            // it.
            was_modal = shown.isModal() && &shown == &dialog;
            static_cast<QDialog&>(shown).done(result);
        });
        QtUserInteraction ui;
        EXPECT_EQ(ui.RunDialog(ModalOf(dialog)), result);
        EXPECT_TRUE(was_modal);
    }
}

// Opens the font chooser on `current`; `choose` works the dialog and returns whether to accept.
std::optional<FontSpec> ChooseFont(const FontSpec& current, std::function<bool(QFontDialog&)> choose) {
    OnNextModalDialog([choose](QWidget& shown) {
        auto& dialog = dynamic_cast<QFontDialog&>(shown);
        // The chooser callback changes the dialog first; its return value then picks the way out,
        // accept for true and Escape, the user's cancel, for false.
        if (choose(dialog)) {
            dialog.accept();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
        }
    });
    QtUserInteraction ui;
    return ui.ChooseFixedFont(nullptr, current);
}

TEST(QtUserInteraction, FontChooserOffersFixedPitchFontsAndGivesThePixelHeight) {
    // The starting font differs from the chosen one in height, weight and slant, so a result that
    // merely repeats it fails the checks below.
    const FontSpec current{u"DejaVu Sans Mono", -13, 400, 2, false};
    bool monospaced_only = false;
    QString starting_family;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"), 12, QFont::Bold, true);
    auto spec = ChooseFont(current, [&](QFontDialog& dialog) {
        monospaced_only = dialog.testOption(QFontDialog::MonospacedFonts) &&
                          dialog.testOption(QFontDialog::DontUseNativeDialog);
        starting_family = dialog.currentFont().family();
        dialog.setCurrentFont(chosen);
        return true;
    });
    EXPECT_TRUE(monospaced_only);
    EXPECT_EQ(starting_family, "DejaVu Sans Mono");
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->face, u"DejaVu Sans Mono");
    // 12 points on the 96 dpi offscreen screen are 16 pixels.
    EXPECT_EQ(spec->height, -QFontInfo(chosen).pixelSize());
    // The check above follows the screen's resolution, while this one pins the number: 12 * 96 /
    // 72 = 16 pixels, negated because a FontSpec here holds a pixel height as a negative value.
    EXPECT_EQ(spec->height, -16);
    EXPECT_EQ(spec->weight, 700);
    EXPECT_TRUE(spec->italic);
    EXPECT_EQ(spec->charset, 2);  // not a Qt notion: kept from the starting font
}

TEST(QtUserInteraction, FontChooserCancelledGivesNone) {
    auto spec = ChooseFont(FontSpec{u"DejaVu Sans Mono", -13, 400, 0, false}, [](QFontDialog& dialog) {
        // A different font is selected before the cancel, so the test shows that a pending choice
        // is dropped.
        dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
        return false;
    });
    EXPECT_FALSE(spec.has_value());
}

TEST(Font, SpecOfAFontMadeFromASpecIsThatSpec) {
    // The specs vary height, weight, charset and slant. "Monospace" is commonly an alias, so the
    // face must come back as it was asked for, not as the font that the system puts in its place.
    const FontSpec specs[] = {
        {u"DejaVu Sans Mono", -13, 400, 0, false},
        {u"DejaVu Sans Mono", -20, 700, 3, true},
        {u"Monospace", -9, 400, 1, true},
    };
    for (const FontSpec& spec : specs) {
        // The charset is passed in beside the font because a QFont has no place for it; the other
        // values must survive the trip through QFont.
        EXPECT_EQ(SpecFromFont(FontFromSpec(spec), spec.charset), spec) << spec.height;
    }
}

TEST(Clipboard, CopiesPlainText) {
    // The last character lies outside Latin-1, so a conversion through an 8-bit Latin-1 string
    // would lose it.
    CopyTextToClipboard(u"#12 Utf8 \u00e9\u4e2d");
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf16(u"#12 Utf8 \u00e9\u4e2d"));
}

}  // namespace
}  // namespace vel
