#pragma once
// Generated worst cases for the benchmarks: classes at the limits of the class-file format, built
// with the model and written with Serialize.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct GeneratedClass {
    std::string name;  // for benchmark labels
    std::vector<std::uint8_t> bytes;
};

// A class whose constant pool has 65,535 slots (the largest constant_pool_count): rounds of Utf8,
// Class, String, NameAndType, Methodref, Fieldref, Integer, Float, Long and Double entries.
GeneratedClass MaxPoolClass();

// A class with one method of 65,535 bytes of code (the largest code_length): loads, stores, iinc,
// constants, field and method references and branches, with a LineNumberTable entry per block.
GeneratedClass MaxCodeClass();

// A class with 10,000 small methods, each with a LineNumberTable and a LocalVariableTable; every
// method calls the same static method, whose Methodref is returned in `shared_methodref`.
GeneratedClass ManyMethodsClass(std::uint16_t* shared_methodref = nullptr);

}  // namespace vel
