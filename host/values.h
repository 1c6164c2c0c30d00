// Host values of every scalar kind, made and read in the host's own layout (the PA_Variable record
// of hostapi/records.h) for tests and tools. Texts and strings are given and returned in UTF-8 and
// kept in the host's character set (Mac Roman, or UTF-8: see charset.h); pictures, blobs and texts
// live in handles of the host's handle store. Array, table and pointer values have helpers of
// their own.
//
// A value made here owns its handles until it is stored (VariableStore::Set, a method's result) or
// released (ReleaseValue). The readers check the kind and throw std::invalid_argument on another
// one, so that a test that reads the wrong kind fails with a message instead of reading garbage.
#pragma once

#include <cstdint>
#include <string>

#include "handle_store.h"
#include "hostapi/records.h"

namespace host {

struct HostDate {
  int16_t day = 0;
  int16_t month = 0;
  int16_t year = 0;
  bool operator==(const HostDate& other) const {
    return day == other.day && month == other.month && year == other.year;
  }
};

// Makers. Every byte that the kind does not use is 0.
PA_Variable UndefinedValue();
PA_Variable RealValue(double value);
PA_Variable TextValue(HandleStore& handles, const std::string& utf8);
PA_Variable DateValue(int16_t day, int16_t month, int16_t year);
PA_Variable BooleanValue(bool value);
PA_Variable LongintValue(int32_t value);
PA_Variable TimeValue(int32_t seconds);
// The picture's handle holds the bytes followed by the 6-byte PA_PictureInfo trailer.
PA_Variable PictureValue(HandleStore& handles, const std::string& bytes, PA_PictureInfo info = {});
PA_Variable BlobValue(HandleStore& handles, const std::string& bytes);
// `size` goes to the size field at offset 2 (what the host records for a declared string); the
// characters are cut to 255 host bytes.
PA_Variable StringValue(const std::string& utf8, int16_t size = 255);

// Readers.
int32_t KindOf(const PA_Variable& value);
double RealOf(const PA_Variable& value);
std::string TextOf(const HandleStore& handles, const PA_Variable& value);
// The 16-bit length field of a text value (which the host keeps equal to its handle's size).
int16_t TextLengthOf(const PA_Variable& value);
HostDate DateOf(const PA_Variable& value);
bool BooleanOf(const PA_Variable& value);
int32_t LongintOf(const PA_Variable& value);
int32_t TimeOf(const PA_Variable& value);
// The picture's own bytes (without the trailer), and its trailer.
std::string PictureOf(const HandleStore& handles, const PA_Variable& value);
PA_PictureInfo PictureInfoOf(const HandleStore& handles, const PA_Variable& value);
std::string BlobOf(const HandleStore& handles, const PA_Variable& value);
std::string StringOf(const PA_Variable& value);
int16_t StringSizeOf(const PA_Variable& value);
// The handle a text, picture or blob value holds; null for any other kind.
PA_Handle HandleOfValue(const PA_Variable& value);

}  // namespace host
