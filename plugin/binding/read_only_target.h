// A target the driver only reads, in the host variable's own layout (the fetch bookmark). It is
// filled from the host before every call that reads it, never copied back. Its buffers are a
// binding's (no indicator), freed with the target.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/attribute_target.h"
#include "binding/bind_base.h"
#include "hostapi/records.h"

class ReadOnlyTarget final : public AttributeTarget {
 public:
  // Null, with the error raised, when the pointer is refused or there is no memory.
  static std::unique_ptr<ReadOnlyTarget> NewReadOnlyTarget(PointerBlock* value, int32_t attribute);

  ReadOnlyTarget(std::unique_ptr<BindBase> binding, int32_t attribute)
      : AttributeTarget(attribute), binding_(std::move(binding)) {}

  int16_t UpdateVar() override { return 0; }
  int16_t UpdateBuffer() override { return binding_->UpdateBuffer(); }
  void* GetBufferPointer() override { return binding_->GetBufferPointer(); }
  const VariantAbstract& Value() const override { return binding_->Value(); }

 private:
  std::unique_ptr<BindBase> binding_;
};
