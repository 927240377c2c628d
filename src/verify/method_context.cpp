/*
 * Turns a method's constant pool entries into the typed facts its checks share, and builds the
 * frame that holds on entry. The MethodContext constructor reads the names, flags and descriptor
 * once and refuses a method it cannot describe; InitialFrame then works from those results alone.
 * The context keeps references to the class, its pool, the Code attribute and the lattice, so they
 * must outlive it.
 */
#include "verify/method_context.h"

#include "model/constant_pool.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

constexpr std::uint16_t kAccStatic = 0x0008;

// A missing entry reads as an empty string, which the constructor refuses both as a name and as a
// descriptor.
std::string Utf8String(const ConstantPool& pool, std::size_t index) {
    const CONSTANT_Utf8_info* utf8 = Utf8At(pool, index);
    return utf8 ? std::string(utf8->String()) : std::string();
}

}  // namespace

std::optional<MethodSignature> ParseMethodDescriptor(TypeLattice& lattice, std::string_view descriptor) {
    if (descriptor.empty() || descriptor[0] != '(') return std::nullopt;
    MethodSignature signature;
    std::size_t position = 1;
    while (position < descriptor.size() && descriptor[position] != ')') {
        // The call moves `position` past the type it read. In "(IJ)V" it goes from 1 to 2 to 3,
        // where the ')' ends the loop.
        auto type = lattice.ParseFieldType(descriptor, position);
        if (!type) return std::nullopt;
        signature.arguments.push_back(*type);
    }
    if (position >= descriptor.size()) return std::nullopt;
    ++position;
    // Void counts only as the last character: in "(IJ)V" `position` is now 4 and the size 5. The
    // result then stays empty.
    if (position + 1 == descriptor.size() && descriptor[position] == 'V') return signature;
    signature.result = lattice.ParseFieldType(descriptor, position);
    if (!signature.result || position != descriptor.size()) return std::nullopt;
    return signature;
}

std::optional<std::string_view> ClassNameAt(const ConstantPool& pool, std::size_t index) {
    const cp_info* entry = ConstantAt(pool, index);
    if (!entry || entry->tag() != kTagClass) return std::nullopt;
    const CONSTANT_Utf8_info* name = Utf8OfFirstValue(entry, pool);
    if (!name) return std::nullopt;
    return name->String();
}

MethodContext::MethodContext(const CClassFile& klass_in, std::size_t method_index, const CAttrCode& code_in,
                             TypeLattice& lattice_in)
    : klass(klass_in), pool(klass_in.Pool()), code(code_in), lattice(lattice_in) {
    const field_info& method = *klass.Methods()[method_index];
    name = Utf8String(pool, method.NameIndex());
    descriptor = Utf8String(pool, method.DescriptorIndex());
    is_static = (method.AccessFlags() & kAccStatic) != 0;
    is_constructor = name == "<init>";
    auto this_name = ClassNameAt(pool, klass.ThisClass());
    if (!this_name) Refuse(0, "Invalid this_class");
    this_type = lattice.Reference(*this_name);
    if (auto super_name = ClassNameAt(pool, klass.SuperClass())) super_type = lattice.Reference(*super_name);
    auto parsed = ParseMethodDescriptor(lattice, descriptor);
    if (name.empty() || !parsed) Refuse(0, "Illegal method signature \"" + descriptor + "\"");
    signature = std::move(*parsed);
    max_stack = code.MaxStack();
}

FrameState InitialFrame(const MethodContext& context) {
    FrameState frame;
    const std::size_t max_locals = context.code.MaxLocals();
    frame.locals.reserve(max_locals);
    if (!context.is_static) {
        // Object's constructor has no superclass constructor to call, so its `this` starts out
        // initialized.
        if (context.is_constructor && context.super_type) {
            frame.locals.push_back(VType::UninitializedThis());
            frame.this_uninit = true;
        } else {
            frame.locals.push_back(context.this_type);
        }
    }
    for (VType argument : context.signature.arguments) {
        frame.locals.push_back(argument);
        // A long or double fills two locals. An instance method with "(JI)V" gives this, long,
        // Top, int, so it needs a max_locals of at least 4.
        if (argument.IsWide()) frame.locals.push_back(VType::Top());
    }
    // This must come before the resize, which would otherwise cut off the arguments that do not
    // fit.
    if (frame.locals.size() > max_locals) Refuse(0, "Arguments can't fit into locals");
    frame.locals.resize(max_locals, VType::Top());
    return frame;
}

}  // namespace vel
