/*
 * Strings pass through PA_ConvertStrings, texts and raw bytes through TextCall, and both hand a
 * filled call record to CallHost. Pictures are not converted: their bytes and trailer are moved in
 * and out of locked handles here. The plug-in's side of a string or text follows sUserStringKind
 * and sUserCharSet as they stand at the call, so changing them affects later conversions only.
 */
#include "hostapi/convert.h"

#include <cstring>

#include "hostapi/handles.h"
#include "hostapi/hostcall.h"

namespace {

// Signed on purpose: subtracted from a smaller handle size it gives a negative number, where an
// unsigned sizeof would wrap.
constexpr int32_t kPictureTrailer = static_cast<int32_t>(sizeof(PA_PictureInfo));

// Forms 1 and 0 give kFormLtoZ. Any form other than 0 or 1 gives kFormInvalid, which
// PA_ConvertStrings still sends to the host.
int32_t StringFormCode(int32_t sourceForm, int32_t destinationForm) {
  if ((sourceForm != 0 && sourceForm != 1) || (destinationForm != 0 && destinationForm != 1))
    return kFormInvalid;
  if (sourceForm == 1) return destinationForm == 1 ? kFormLtoL : kFormLtoZ;
  return destinationForm == 1 ? kFormZtoL : kFormZtoZ;
}

// One text-service call for the text and data sub-operations; these leave sErrorCode alone.
HostCallBlock TextCall(TextOp op, PA_Handle handle, const void* bytes, intptr_t length) {
  HostCallBlock block;  // uncleared: the service reads the fields set here
  block.param1 = op;
  block.param2 = 0;
  block.param3 = reinterpret_cast<intptr_t>(bytes);
  block.param4 = length;
  block.handle = reinterpret_cast<intptr_t>(handle);
  block.error = 0;
  CallHost(kSelText, block);
  return block;
}

}  // namespace

void PA_ConvertStrings(const void* source, int32_t sourceForm, int32_t sourceSet, void* destination,
                       int32_t destinationForm, int32_t destinationSet) {
  HostCallBlock block;  // uncleared: a conversion reads the sub-operation, form and addresses
  // Only a 0/1 pair of differing sets converts characters; every other pair takes kTextCopyOut.
  if (sourceSet == 0 && destinationSet == 1)
    block.param1 = kTextToAnsi;
  else if (sourceSet == 1 && destinationSet == 0)
    block.param1 = kTextFromAnsi;
  else
    block.param1 = kTextCopyOut;
  block.param2 = StringFormCode(sourceForm, destinationForm);
  block.param3 = reinterpret_cast<intptr_t>(source);
  block.param4 = reinterpret_cast<intptr_t>(destination);
  // Preset because the record is uncleared: without a callback CallHost leaves it alone, and
  // sErrorCode would otherwise take a leftover value.
  block.error = 0;
  CallHost(kSelText, block);
  sErrorCode = block.error;
}

void ToUserString(const uint8_t* hostString, char* buffer) {
  PA_ConvertStrings(hostString, 1, 0, buffer, sUserStringKind, sUserCharSet);
}

void FromUserString(const char* string, uint8_t* hostBuffer) {
  PA_ConvertStrings(string, sUserStringKind, sUserCharSet, hostBuffer, 1, 0);
}

bool FromUserStringInto(const char* string, uint8_t* area, std::size_t areaSize) {
  if (areaSize == 0) return false;
  // The host writes up to 256 bytes: let it write here, then keep what the area holds.
  uint8_t converted[256] = {0};
  FromUserString(string, converted);
  return CopyHostStringInto(converted, area, areaSize);
}

bool CopyHostStringInto(const uint8_t* hostString, uint8_t* area, std::size_t areaSize) {
  if (areaSize == 0) return false;
  const std::size_t whole = hostString[0];
  // One byte of the area goes to the length. With an 82-byte area, a 100-character string is cut
  // to 81 and the result is false.
  const std::size_t length = whole > areaSize - 1 ? areaSize - 1 : whole;
  area[0] = static_cast<uint8_t>(length);
  std::memcpy(area + 1, hostString + 1, length);
  return length == whole;
}

int32_t ToUserText(PA_Handle handle, char* buffer) {
  if (handle == nullptr) return 0;
  // The count comes back in param4, over the 0 passed in as length.
  HostCallBlock block = TextCall(sUserCharSet == 1 ? kTextToAnsi : kTextCopyOut, handle, buffer, 0);
  return static_cast<int32_t>(block.param4);
}

PA_Handle FromUserText(const char* bytes, int32_t* length) {
  if (bytes == nullptr) return nullptr;
  TextOp op = kTextFromAnsi;
  // With set 0, a length of 40000 is sent as 32000; the ANSI route sends the caller's length as it
  // is.
  if (sUserCharSet != 1) {
    // The host's own texts hold at most 32000 characters.
    if (*length > 32000) *length = 32000;
    op = kTextCopyIn;
  }
  // The null handle goes in and the new text's handle is read back from the same slot.
  HostCallBlock block = TextCall(op, nullptr, bytes, *length);
  *length = static_cast<int32_t>(block.param4);
  return reinterpret_cast<PA_Handle>(block.handle);
}

int32_t ToUserData(PA_Handle handle, void* buffer) {
  if (handle == nullptr) return 0;
  HostCallBlock block = TextCall(kTextCopyOut, handle, buffer, 0);
  return static_cast<int32_t>(block.param4);
}

PA_Handle FromUserData(const void* bytes, int32_t length) {
  if (bytes == nullptr) return nullptr;
  HostCallBlock block = TextCall(kTextCopyIn, nullptr, bytes, length);
  return reinterpret_cast<PA_Handle>(block.handle);
}

void GetPictureInfo(PA_Handle picture, PA_PictureInfo* info) {
  if (info == nullptr) return;
  *info = PA_PictureInfo{0, 0, 0};
  if (picture == nullptr) return;
  const int32_t size = PA_GetHandleSize(picture);
  if (size < kPictureTrailer) return;
  const char* block = PA_LockHandle(picture);
  // The trailer is the block's end: a 106-byte handle has it at offset 100. If the lock failed,
  // PA_MoveBlock gets null and the zeros set above remain.
  PA_MoveBlock(block == nullptr ? nullptr : block + (size - kPictureTrailer), info, kPictureTrailer);
  PA_UnlockHandle(picture);
}

int32_t ToUserPicture(PA_Handle picture, void* buffer, PA_PictureInfo* info) {
  if (picture == nullptr) return 0;
  const int32_t n = PA_GetHandleSize(picture) - kPictureTrailer;
  // A 4-byte handle returns -2 here, before the lock, so no negative offset is ever used. With
  // neither output wanted, the size alone needs no lock.
  if (n < 0 || (buffer == nullptr && info == nullptr)) return n;
  const char* block = PA_LockHandle(picture);
  if (block != nullptr) {
    if (buffer != nullptr) PA_MoveBlock(block, buffer, n);
    if (info != nullptr) PA_MoveBlock(block + n, info, kPictureTrailer);
  }
  PA_UnlockHandle(picture);
  // A block that could not be locked gave nothing: no byte may be reported as copied.
  return block != nullptr ? n : 0;
}

PA_Handle FromUserPicture(const void* bytes, int32_t length, PA_PictureInfo info) {
  if (bytes == nullptr || length < 0) return nullptr;
  PA_Handle picture = PA_NewHandle(length + kPictureTrailer);
  if (picture == nullptr) return nullptr;
  char* block = PA_LockHandle(picture);
  if (block != nullptr) {
    PA_MoveBlock(bytes, block, length);
    PA_MoveBlock(&info, block + length, kPictureTrailer);
  }
  PA_UnlockHandle(picture);
  if (block == nullptr) {
    // Never filled: handing it on would store the host's leftover bytes as the picture.
    PA_DisposeHandle(picture);
    return nullptr;
  }
  return picture;
}

void PA_Alert(const char* message) {
  uint8_t hostMessage[256] = {0};
  // The conversion sets sErrorCode, which is why it is cleared at the end.
  FromUserString(message, hostMessage);
  HostCallBlock block = NewCallBlock();
  block.param1 = reinterpret_cast<intptr_t>(hostMessage);
  CallHost(kSelAlert, block);
  sErrorCode = 0;
}
