/*
 * Builds host values as PA_Variable records and reads them back. Each maker starts from a zeroed
 * record of its kind and fills in that kind's fields; those for texts, pictures and blobs first
 * put the bytes in a new handle of the given store. The readers that expect one kind check it
 * through Expect before they touch the union, since another kind's bytes would be misread there.
 * Characters pass through Utf8ToHost on the way in and HostToUtf8 on the way out.
 */
#include "values.h"

#include <cstring>
#include <stdexcept>

#include "charset.h"

namespace host {
namespace {

PA_Variable Of(int32_t kind) {
  PA_Variable value{};
  value.kind = static_cast<uint8_t>(kind);
  return value;
}

void Expect(const PA_Variable& value, int32_t kind, const char* reader) {
  if (value.kind != kind)
    throw std::invalid_argument(std::string(reader) + ": a value of kind " +
                                std::to_string(value.kind) + ", not " + std::to_string(kind));
}

constexpr std::size_t kTrailer = sizeof(PA_PictureInfo);

}  // namespace

PA_Variable UndefinedValue() { return Of(kindUndefined); }

PA_Variable RealValue(double value) {
  PA_Variable v = Of(kindReal);
  v.u.real = value;
  return v;
}

PA_Variable TextValue(HandleStore& handles, const std::string& utf8) {
  PA_Variable v = Of(kindText);
  PA_Handle text = handles.NewFrom(Utf8ToHost(utf8));
  v.u.text.handle = text;
  // The size is narrowed to 16 bits: a text of 40000 bytes gets the length -25536.
  // VariableStore::Write narrows the same way when it compares, so such a text still matches.
  v.u.text.length = static_cast<int16_t>(handles.Size(text));
  return v;
}

PA_Variable DateValue(int16_t day, int16_t month, int16_t year) {
  PA_Variable v = Of(kindDate);
  v.u.date.day = day;
  v.u.date.month = month;
  v.u.date.year = year;
  return v;
}

PA_Variable BooleanValue(bool value) {
  PA_Variable v = Of(kindBoolean);
  v.u.boolean = value ? 1 : 0;
  return v;
}

PA_Variable LongintValue(int32_t value) {
  PA_Variable v = Of(kindLongint);
  v.u.longint = value;
  return v;
}

PA_Variable TimeValue(int32_t seconds) {
  PA_Variable v = Of(kindTime);
  // A time shares the longint member, so only the kind tells 60 seconds from the number 60.
  v.u.longint = seconds;
  return v;
}

PA_Variable PictureValue(HandleStore& handles, const std::string& bytes, PA_PictureInfo info) {
  PA_Variable v = Of(kindPicture);
  std::string stored = bytes;
  // The trailer goes last, where PictureOf and PictureInfoOf look for it by counting back from the
  // handle's end: 10 picture bytes make a 16-byte handle.
  stored.append(reinterpret_cast<const char*>(&info), kTrailer);
  v.u.picture.value = 0;
  v.u.picture.handle = handles.NewFrom(stored);
  return v;
}

PA_Variable BlobValue(HandleStore& handles, const std::string& bytes) {
  PA_Variable v = Of(kindBlob);
  v.u.picture.value = 0;
  v.u.picture.handle = handles.NewFrom(bytes);
  return v;
}

PA_Variable StringValue(const std::string& utf8, int16_t size) {
  PA_Variable v = Of(kindString);
  std::string bytes = Utf8ToHost(utf8);
  // Cut after the conversion, because the limit counts host bytes, not UTF-8 ones. The length must
  // fit the single byte at chars[0]: 256 would be stored there as 0.
  CutHostBytes(bytes, 255);
  v.u.string.size = size;
  v.u.string.chars[0] = static_cast<uint8_t>(bytes.size());
  std::memcpy(v.u.string.chars + 1, bytes.data(), bytes.size());
  return v;
}

// The kind byte is read as signed, so 0xFF comes back as -1 rather than 255.
int32_t KindOf(const PA_Variable& value) { return static_cast<int8_t>(value.kind); }

double RealOf(const PA_Variable& value) {
  Expect(value, kindReal, "RealOf");
  return value.u.real;
}

std::string TextOf(const HandleStore& handles, const PA_Variable& value) {
  Expect(value, kindText, "TextOf");
  return HostToUtf8(handles.Bytes(value.u.text.handle));
}

int16_t TextLengthOf(const PA_Variable& value) {
  Expect(value, kindText, "TextLengthOf");
  return value.u.text.length;
}

HostDate DateOf(const PA_Variable& value) {
  Expect(value, kindDate, "DateOf");
  return HostDate{value.u.date.day, value.u.date.month, value.u.date.year};
}

bool BooleanOf(const PA_Variable& value) {
  Expect(value, kindBoolean, "BooleanOf");
  // Any nonzero value reads as true, not just the 1 that BooleanValue stores.
  return value.u.boolean != 0;
}

int32_t LongintOf(const PA_Variable& value) {
  Expect(value, kindLongint, "LongintOf");
  return value.u.longint;
}

int32_t TimeOf(const PA_Variable& value) {
  Expect(value, kindTime, "TimeOf");
  return value.u.longint;
}

std::string PictureOf(const HandleStore& handles, const PA_Variable& value) {
  Expect(value, kindPicture, "PictureOf");
  std::string bytes = handles.Bytes(value.u.picture.handle);
  // A handle too short for a trailer gives an empty string; without the test the subtraction would
  // wrap around to a huge length.
  return bytes.size() < kTrailer ? std::string() : bytes.substr(0, bytes.size() - kTrailer);
}

PA_PictureInfo PictureInfoOf(const HandleStore& handles, const PA_Variable& value) {
  Expect(value, kindPicture, "PictureInfoOf");
  PA_PictureInfo info{0, 0, 0};
  const std::string bytes = handles.Bytes(value.u.picture.handle);
  // A handle shorter than the trailer leaves `info` all zero. The copy is by memcpy because the
  // trailer starts wherever the picture's bytes end, at any alignment.
  if (bytes.size() >= kTrailer) std::memcpy(&info, bytes.data() + bytes.size() - kTrailer, kTrailer);
  return info;
}

std::string BlobOf(const HandleStore& handles, const PA_Variable& value) {
  Expect(value, kindBlob, "BlobOf");
  return handles.Bytes(value.u.picture.handle);
}

std::string StringOf(const PA_Variable& value) {
  Expect(value, kindString, "StringOf");
  // The length byte sets the end, so a zero byte among the characters does not cut the string
  // short.
  return HostToUtf8(
      std::string(reinterpret_cast<const char*>(value.u.string.chars + 1), value.u.string.chars[0]));
}

int16_t StringSizeOf(const PA_Variable& value) {
  Expect(value, kindString, "StringSizeOf");
  return value.u.string.size;
}

// Unlike the readers above, this does not throw on another kind. The handle is not duplicated: the
// value still refers to it.
PA_Handle HandleOfValue(const PA_Variable& value) {
  switch (value.kind) {
    case kindText: return value.u.text.handle;
    case kindPicture:
    case kindBlob: return value.u.picture.handle;
    default: return nullptr;
  }
}

}  // namespace host
