#pragma once
// "Edit InnerClasses": the entries of an InnerClasses attribute, listed by inner name, with the
// selected entry's four fields, each changed through its chooser or the flags editor. It works on a
// draft of the body (see CDlgTableAttribute).

#include <array>

#include "model/attribute_types.h"
#include "ui/editors/table_attribute_dialog.h"

namespace vel {

class CDlgEditInnerClasses final : public CDlgTableAttribute {
    Q_OBJECT
public:
    enum Field { kInnerClassInfo, kOuterClassInfo, kInnerName, kAccessFlags, kFieldCount };

    // `body` is a draft whose entries point at `pool`.
    CDlgEditInnerClasses(AppContext& context, ConstantPool& pool, CAttrInnerClasses& body, QWidget* parent);

    QLineEdit* field(Field which) const { return fields_[which]; }
    QPushButton* chooseButton(Field which) const { return choose_[which]; }

private:
    std::size_t EntryCount() const override { return body_.items().size(); }
    std::uint16_t EntryNameIndex(std::size_t row) const override { return body_.items()[row]->InnerNameIndex(); }
    void AppendEmptyEntry() override;
    void EraseEntry(std::size_t row) override;
    void ShowSelected() override;

    inner_class* Selected();
    void Choose(Field which);

    CAttrInnerClasses& body_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    std::array<QPushButton*, kFieldCount> choose_{};
};

}  // namespace vel
