#pragma once
// The texts of the Overview page: the class header, the names of this class, its super class and
// its interfaces, and the rows of an attribute list. Every name that cannot be found reads
// "#VEL#: error"; the page goes on.

#include <cstdint>
#include <string>
#include <vector>

#include "model/class_file.h"

namespace vel {

// The text that stands in for a name or text that cannot be made.
inline constexpr char16_t kTextError[] = u"#VEL#: error";

// The text of the Utf8 entry at `index`; kTextError when there is none.
std::u16string Utf8TextAt(const ConstantPool& pool, std::uint16_t index);

// The name of the Class entry at `index`, slashes kept ("java/lang/Object"); kTextError unless the
// index names a Class entry whose name index names a Utf8 entry.
std::u16string ClassNameText(const ConstantPool& pool, std::uint16_t index);

// The row of an attribute in an attribute list: the text of its name entry.
std::u16string AttributeNameText(const ConstantPool& pool, const attribute_info& attribute);

struct ClassOverview {
    std::u16string magic;                // "%08X"
    std::u16string minor_version;        // decimal
    std::u16string major_version;
    std::u16string constant_pool_count;  // the slots of the pool as it is now, slot 0 included
    std::u16string fields_count;
    std::u16string methods_count;
    std::u16string this_class;
    std::u16string super_class;          // "no super class" for index 0
    std::u16string access_flags;         // the class form: 0x0020 reads "super"
    std::u16string interfaces_count;
    std::u16string attributes_count;
    std::vector<std::u16string> interfaces;  // one class name per interface
    std::vector<std::u16string> attributes;  // one attribute name per class attribute
};

ClassOverview MakeClassOverview(const CClassFile& klass);

}  // namespace vel
