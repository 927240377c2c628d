#include "bytecode/opcode_reference.h"

#include <algorithm>
#include <new>
#include <optional>

#include "base/byte_reader.h"
#include "base/file_io.h"
#include "base/logger.h"
#include "bytecode/aplib_unpack.h"
#include "bytecode/opcode_table.h"

namespace vel {

namespace {

struct UnpackedData {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

// The header's size, then the packed rest; none when the file is short, the size is beyond any
// opcode reference (a damaged header would otherwise reserve up to 4 GiB before the stream is
// even read), the block cannot be allocated, or the stream is damaged or unpacks to any other size.
std::optional<UnpackedData> Unpack(std::span<const std::uint8_t> file) {
    if (file.size() < 4) return std::nullopt;
    std::size_t size = std::size_t{file[0]} | std::size_t{file[1]} << 8 | std::size_t{file[2]} << 16 |
                       std::size_t{file[3]} << 24;
    if (size > kMaxOpcodeReferenceSize) return std::nullopt;
    UnpackedData data{std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[size]), size};
    if (!data.bytes) return std::nullopt;
    AplibResult result = AplibUnpack(file.subspan(4), {data.bytes.get(), size});
    if (result.status != AplibStatus::kOk || result.written != size) return std::nullopt;
    return data;
}

// One field: a 16-bit little-endian length and the text, which ends early at a zero byte.
std::optional<std::string_view> ReadField(ByteReader& reader) {
    auto length = reader.Take(2);
    if (!reader.ok()) return std::nullopt;
    auto text = reader.Take(std::size_t{length[0]} | std::size_t{length[1]} << 8);
    if (!reader.ok()) return std::nullopt;
    std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
    return view.substr(0, view.find('\0'));
}

// Records back to back up to the end of the data; none when a field runs past it.
std::optional<std::vector<OpcodeHelpRecord>> ParseRecords(std::span<const std::uint8_t> data) {
    std::vector<OpcodeHelpRecord> records;
    ByteReader reader(data);
    while (reader.remaining() > 0) {
        OpcodeHelpRecord record;
        for (std::string_view* field :
             {&record.name, &record.short_description, &record.operand_stack, &record.full_description}) {
            auto text = ReadField(reader);
            if (!text) return std::nullopt;
            *field = *text;
        }
        records.push_back(record);
    }
    return records;
}

bool NameLess(const OpcodeHelpRecord& a, const OpcodeHelpRecord& b) {
    // string_view compares its characters as unsigned bytes, and a prefix sorts first.
    return a.name < b.name;
}

// For each opcode with a reference name, the first record of that name; none when one is missing.
std::optional<std::array<std::int32_t, 256>> IndexOpcodes(const std::vector<OpcodeHelpRecord>& sorted) {
    std::array<std::int32_t, 256> index;
    index.fill(-1);
    for (std::size_t opcode = 0; opcode < index.size(); ++opcode) {
        const char* reference = kOpcodeTable[opcode].reference_name;
        if (!reference) continue;
        std::string_view name(reference);
        auto found = std::lower_bound(sorted.begin(), sorted.end(), name,
                                      [](const OpcodeHelpRecord& record, std::string_view key) { return record.name < key; });
        if (found == sorted.end() || found->name != name) return std::nullopt;
        index[opcode] = static_cast<std::int32_t>(found - sorted.begin());
    }
    return index;
}

}  // namespace

void OpcodeReference::Load(const std::u16string& program_directory) {
    LoadFromFile(program_directory + kFileName);
}

void OpcodeReference::LoadFromFile(const std::u16string& path) {
    Release();
    CLogDummy quiet;  // the caller reports the failure in its own words
    auto file = ReadWholeFile(path, &quiet);
    if (file) LoadFromBytes(*file);
}

void OpcodeReference::LoadFromBytes(std::span<const std::uint8_t> file) {
    Release();
    auto data = Unpack(file);
    if (!data) return;
    auto records = ParseRecords({data->bytes.get(), data->size});
    if (!records) return;
    std::stable_sort(records->begin(), records->end(), NameLess);
    auto index = IndexOpcodes(*records);
    if (!index) return;
    data_ = std::move(data->bytes);
    records_ = std::move(*records);
    record_of_opcode_ = *index;
    load_failed_ = false;
}

void OpcodeReference::Release() {
    data_.reset();
    records_.clear();
    record_of_opcode_.fill(-1);
    load_failed_ = true;
}

const OpcodeHelpRecord& OpcodeReference::RecordOrNoData(std::uint8_t opcode) const {
    static const OpcodeHelpRecord kNoData{"no data", "no data", "no data", "no data"};
    int index = record_of_opcode_[opcode];
    return index < 0 ? kNoData : records_[static_cast<std::size_t>(index)];
}

}  // namespace vel
