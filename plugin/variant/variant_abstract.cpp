#include "variant/variant_abstract.h"

int16_t VariantAbstract::Update(void*, SQLLEN*, int64_t) { return 0; }

int16_t VariantAbstract::UpdateBuffer(void*, int64_t) const { return 0; }

int32_t VariantAbstract::GetStrLen(int64_t) const { return 0; }

void VariantAbstract::FillStrLens(SQLLEN* entries, int64_t rowCount) const {
  for (int64_t row = 0; row < rowCount; ++row)
    if (entries[row] == 0) entries[row] = GetStrLen(row);
}

bool VariantAbstract::TerminatesRows() const { return false; }

int16_t VariantAbstract::MapToCType() const { return 0; }

int16_t VariantAbstract::MapToSQLDataType() const { return 0; }

void VariantAbstract::GetVarPointer(PointerBlock*&) const {}

int64_t VariantAbstract::GetVariantLength() const {
  return RowStride() * (elementCount > 0 ? elementCount : 1);
}

int64_t VariantAbstract::PresentVariantLength() const { return GetVariantLength(); }

void VariantAbstract::SecToTime(int64_t seconds, short* hours, short* minutes, short* secondsOut) {
  // The parts are 16-bit like the time structure's members. The rest is taken with the stored
  // (16-bit) hours, so the three parts always add up to what the structure can express.
  const short h = static_cast<short>(seconds / 3600);
  const int64_t rest = seconds - static_cast<int64_t>(h) * 3600;
  const short m = static_cast<short>(rest / 60);
  *hours = h;
  *minutes = m;
  *secondsOut = static_cast<short>(rest - static_cast<int64_t>(m) * 60);
}
