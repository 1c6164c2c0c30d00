// What a binding or target is built from: the host pointer to its value, decoded and checked,
// and the value wrapper of the variable, array or field it designates.
#pragma once

#include <memory>

#include "hostapi/pointers.h"
#include "hostapi/records.h"
#include "variant/variant_abstract.h"

// Decodes a value pointer into the zero-filled `record`; false, with the fault raised, when it
// designates no declared variable or field.
bool DecodeValuePointer(PointerBlock* value, PointerStruct& record);

// The wrapper of a decoded variable or field. Throws std::bad_alloc when memory is refused.
std::unique_ptr<VariantAbstract> MakeValueWrapper(const PointerStruct& record);
