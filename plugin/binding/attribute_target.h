// A buffer whose address a statement attribute or descriptor field hands the driver: statuses,
// operations, counts, the fetch bookmark. The driver keeps it after the command that set it. The
// statement's list of targets owns it, keyed by the attribute.
#pragma once

#include <cstdint>

#include "variant/variant_abstract.h"

class AttributeTarget {
 public:
  explicit AttributeTarget(int32_t attribute) : attribute_(attribute) {}
  virtual ~AttributeTarget() = default;
  AttributeTarget(const AttributeTarget&) = delete;
  AttributeTarget& operator=(const AttributeTarget&) = delete;

  int32_t Number() const { return attribute_; }
  // The driver's buffer to the host; 0, or the wrapper's transfer status. Nothing for a target
  // the driver only reads.
  virtual int16_t UpdateVar() = 0;
  // The host to the driver's buffer.
  virtual int16_t UpdateBuffer() = 0;
  // The address the driver is given.
  virtual void* GetBufferPointer() = 0;
  // The host value's wrapper.
  virtual const VariantAbstract& Value() const = 0;

 private:
  int32_t attribute_;
};
