// Program types and runtime errors as the language tests need them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/command_library.hpp"
#include "core/runtime_error.hpp"
#include "language/language_library.hpp"
#include "language/objects.hpp"
#include "runtime_error_of.hpp"
#include "language/object_layout.hpp"

namespace trelm::test {

// A program type laid out as compiled code lays one out, with empty lists.
class TestType {
public:
    explicit TestType(std::vector<TypeDescriptor*> fields)
        : storage_(new std::uintptr_t[(sizeof(ProgramType) + fields.size() * sizeof(void*)) / sizeof(void*)]()) {
        type_ = reinterpret_cast<ProgramType*>(storage_.get());
        type_->kind = kKindObject;
        for (ObjectHeader* s : {&type_->used, &type_->free}) {
            s->next = s->prev = s;
            s->refCount = -1;
        }
        type_->fieldCount = static_cast<std::int32_t>(fields.size());
        auto** out = reinterpret_cast<TypeDescriptor**>(type_ + 1);
        for (std::size_t i = 0; i < fields.size(); ++i) out[i] = fields[i];
    }
    ~TestType() { forgetProgramType(type_); }
    TestType(const TestType&) = delete;
    TestType& operator=(const TestType&) = delete;
    ProgramType* get() const { return type_; }
    operator ProgramType*() const { return type_; }
    TypeDescriptor* descriptor() const { return reinterpret_cast<TypeDescriptor*>(type_); }

private:
    std::unique_ptr<std::uintptr_t[]> storage_;
    ProgramType* type_;
};

// The language support created around each test, as a run creates it.
class LanguageSupport : public testing::Test {
protected:
    void SetUp() override { languageSupportLibrary.create(); }
    void TearDown() override { languageSupportLibrary.destroy(); }
    void restart() {
        languageSupportLibrary.destroy();
        languageSupportLibrary.create();
    }
};

}  // namespace trelm::test
