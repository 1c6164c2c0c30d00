#include "variant/variant_abstract.h"

int16_t VariantAbstract::Update(void*, SQLLEN*, long) { return 0; }

int16_t VariantAbstract::UpdateBuffer(void*, long) const { return 0; }

int32_t VariantAbstract::GetStrLen(long) const { return 0; }

void VariantAbstract::FillStrLens(SQLLEN* entries, long rowCount) const {
  for (long row = 0; row < rowCount; ++row)
    if (entries[row] == 0) entries[row] = GetStrLen(row);
}

int16_t VariantAbstract::MapToCType() const { return 0; }

int16_t VariantAbstract::MapToSQLDataType() const { return 0; }

void VariantAbstract::GetVarPointer(PointerBlock*&) const {}

long VariantAbstract::GetVariantLength() const {
  return RowStride() * (elementCount > 0 ? elementCount : 1);
}

long VariantAbstract::PresentVariantLength() const { return GetVariantLength(); }

void VariantAbstract::SecToTime(long seconds, short* hours, short* minutes, short* secondsOut) {
  // The parts are 16-bit like the time structure's members; the rest is taken with the stored
  // (16-bit) hours, so the three parts always add up to what the structure can express.
  const short h = static_cast<short>(seconds / 3600);
  const long rest = seconds - static_cast<long>(h) * 3600;
  const short m = static_cast<short>(rest / 60);
  *hours = h;
  *minutes = m;
  *secondsOut = static_cast<short>(rest - static_cast<long>(m) * 60);
}
