// The host's records, byte for byte.
//
// These layouts are the host's, not ours: the host fills and reads them at fixed offsets. Every
// record is packed with 2-byte alignment. A field that holds an address, a handle, a size, a count
// or a parameter of a host call is pointer-sized (intptr_t). On a 64-bit platform the fields after
// a widened one move up; every other field keeps its width. Packed, a pointer-sized field can
// stand at an odd multiple of 2. Touch such fields only through the packed members below (the
// compiler emits unaligned accesses) or through memcpy, never through a pointer cast.
//
// Only plugin/hostapi/ and the emulated host include this header.
#pragma once

#include <cstddef>
#include <cstdint>

// A host handle: the address of a master pointer that holds the block's address. The host may move
// an unlocked block when its size changes, and then updates the master pointer.
using PA_Handle = char**;

constexpr std::size_t kPointerSize = sizeof(void*);

#pragma pack(push, 2)

// HostCallBlock: the one parameter record of every host callback.
//
//   field                    32-bit   64-bit   width (64-bit)
//   tableNumber                   0        0   2
//   fieldNumber                   2        2   2
//   unused1                       4        4   6
//   name                         10       10   256, length-prefixed, host character set
//   handle                      266      266   P  handle or address operated on / returned
//   error                       270      274   2  written by the host, 0 = no error
//   param1                      272      276   P  sub-operation, method ID, flags, field kind
//   param2                      276      284   P  size, string-form code, count
//   param3                      280      292   P  buffer address, returned address
//   param4                      284      300   P  length, destination address
//   real                        288      308   8
//   unused2                     296      316   2
//   day, month, year       298..302 318..322   2 each
//   longint (or time)           304      324   4
//   integer (or boolean)        308      328   2
//   string                      310      330   82, length-prefixed: at most 81 characters
//   textLength                  392      412   2
//   valueHandle                 394      414   P  handle of a text, blob or picture value
//   flag                        398      422   1  flag of a variable write
//   unused3                     399      423   5
//   (size)                      404      428
struct HostCallBlock {
  int16_t tableNumber;
  int16_t fieldNumber;
  uint8_t unused1[6];
  uint8_t name[256];
  intptr_t handle;
  int16_t error;
  intptr_t param1;
  intptr_t param2;
  intptr_t param3;
  intptr_t param4;
  double real;
  uint8_t unused2[2];
  int16_t day;
  int16_t month;
  int16_t year;
  int32_t longint;
  int16_t integer;
  uint8_t string[82];
  int16_t textLength;
  intptr_t valueHandle;
  uint8_t flag;
  uint8_t unused3[5];
};

// PA_Variable: the host's 260-byte value record. The value area is laid out by kind:
//
//   kind                     offset: fields
//   real (1)                 2: double
//   text (2)                 2: 16-bit length; 4: handle (P bytes)
//   date (4)                 2: day; 4: month; 6: year
//   boolean (6)              2: byte
//   longint (9), time (11)   2: 32-bit integer
//   picture (10), BLOB (30)  2: 32-bit value; 6: handle
//   arrays (13 to 22)        2: 32-bit count; 6: handle of the elements; 6 + P: 16-bit value.
//                            These first 8 + P bytes are the array head.
//   pointer (23)             2: handle whose block is a PointerBlock
//   string (24)              2: 16-bit size; 4: length-prefixed string, 256 bytes
struct PA_Variable {
  uint8_t kind;
  uint8_t carried;  // the host's; copied with the record, never interpreted
  union {
    double real;
    struct {
      int16_t length;
      PA_Handle handle;
    } text;
    struct {
      int16_t day;
      int16_t month;
      int16_t year;
    } date;
    uint8_t boolean;
    int32_t longint;  // also a time, in seconds
    struct {
      int32_t value;  // the host's; 0 when the plug-in creates the value
      PA_Handle handle;
    } picture;  // also a BLOB
    struct {
      int32_t count;
      PA_Handle elements;
      int16_t value;  // the host's; 0 when the plug-in creates the array
    } array;
    PA_Handle pointer;
    struct {
      int16_t size;
      uint8_t chars[256];  // length-prefixed, host character set
    } string;
    uint8_t raw[258];
  } u;
};

// The head of a one-dimensional array: the first 8 + P bytes of its PA_Variable. It is also the
// element of a two-dimensional array's block (one row).
constexpr std::size_t kArrayHeadSize = 8 + kPointerSize;

// Element of a text array's block: 16-bit length, then the text's handle (2 + P bytes).
struct TextElement {
  int16_t length;
  PA_Handle handle;
};

// A command's text parameter: 16-bit length, then the handle of the text's bytes (2 + P bytes).
struct TextParameter {
  int16_t length;
  PA_Handle handle;
};

// PointerBlock: the host's pointer record, 38 bytes on every platform.
//
//   offset  width  variable pointer (class 1)            table or field pointer (class 0)
//   0       1      class: 1 = variable; 0 = table or field
//   1       1      scope: 2 = interprocess
//   2       32     name, length-prefixed, host set        2: field number (0 = a table)
//                                                         4: table number
//   34      4      element index (-1: the whole variable)
struct PointerBlock {
  uint8_t pointerClass;
  uint8_t scope;
  union {
    uint8_t name[32];
    struct {
      int16_t field;
      int16_t table;
    } tableField;
  } u;
  int32_t index;
};

// PA_PictureInfo: the 6-byte trailer stored after a picture's bytes in its handle.
struct PA_PictureInfo {
  int16_t info1;
  int16_t info2;
  int16_t info3;
};

#pragma pack(pop)

// PluginBlock: native pointers, in the host's order. Built per command by the entry point.
struct PluginBlock {
  void** fParameters;  // entry n - 1 is parameter n
  int32_t* fResult;    // the command's 32-bit result
  void* fData;         // carried, never read
};

// The layouts above are the host's definition: check every offset against it, for both widths.
#define ZORVAN_ASSERT_OFFSET(type, member, off32, off64) \
  static_assert(offsetof(type, member) == (kPointerSize == 8 ? (off64) : (off32)), #type "." #member)
ZORVAN_ASSERT_OFFSET(HostCallBlock, name, 10, 10);
ZORVAN_ASSERT_OFFSET(HostCallBlock, handle, 266, 266);
ZORVAN_ASSERT_OFFSET(HostCallBlock, error, 270, 274);
ZORVAN_ASSERT_OFFSET(HostCallBlock, param1, 272, 276);
ZORVAN_ASSERT_OFFSET(HostCallBlock, param2, 276, 284);
ZORVAN_ASSERT_OFFSET(HostCallBlock, param3, 280, 292);
ZORVAN_ASSERT_OFFSET(HostCallBlock, param4, 284, 300);
ZORVAN_ASSERT_OFFSET(HostCallBlock, real, 288, 308);
ZORVAN_ASSERT_OFFSET(HostCallBlock, day, 298, 318);
ZORVAN_ASSERT_OFFSET(HostCallBlock, month, 300, 320);
ZORVAN_ASSERT_OFFSET(HostCallBlock, year, 302, 322);
ZORVAN_ASSERT_OFFSET(HostCallBlock, longint, 304, 324);
ZORVAN_ASSERT_OFFSET(HostCallBlock, integer, 308, 328);
ZORVAN_ASSERT_OFFSET(HostCallBlock, string, 310, 330);
ZORVAN_ASSERT_OFFSET(HostCallBlock, textLength, 392, 412);
ZORVAN_ASSERT_OFFSET(HostCallBlock, valueHandle, 394, 414);
ZORVAN_ASSERT_OFFSET(HostCallBlock, flag, 398, 422);
static_assert(sizeof(HostCallBlock) == (kPointerSize == 8 ? 428 : 404), "HostCallBlock size");

ZORVAN_ASSERT_OFFSET(PA_Variable, u.real, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.text.length, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.text.handle, 4, 4);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.date.month, 4, 4);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.date.year, 6, 6);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.longint, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.picture.handle, 6, 6);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.array.count, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.array.elements, 6, 6);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.array.value, 10, 14);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.pointer, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.string.size, 2, 2);
ZORVAN_ASSERT_OFFSET(PA_Variable, u.string.chars, 4, 4);
static_assert(sizeof(PA_Variable) == 260, "PA_Variable is 260 bytes on every platform");
static_assert(kArrayHeadSize == (kPointerSize == 8 ? 16 : 12), "array head size");

ZORVAN_ASSERT_OFFSET(TextElement, handle, 2, 2);
static_assert(sizeof(TextElement) == 2 + kPointerSize, "text element size");
static_assert(sizeof(TextParameter) == 2 + kPointerSize, "text parameter size");

ZORVAN_ASSERT_OFFSET(PointerBlock, scope, 1, 1);
ZORVAN_ASSERT_OFFSET(PointerBlock, u.name, 2, 2);
ZORVAN_ASSERT_OFFSET(PointerBlock, u.tableField.field, 2, 2);
ZORVAN_ASSERT_OFFSET(PointerBlock, u.tableField.table, 4, 4);
ZORVAN_ASSERT_OFFSET(PointerBlock, index, 34, 34);
static_assert(sizeof(PointerBlock) == 38, "PointerBlock is 38 bytes on every platform");
static_assert(sizeof(PA_PictureInfo) == 6, "PA_PictureInfo is 6 bytes");
#undef ZORVAN_ASSERT_OFFSET

// The host's numbering of value kinds (PA_VariableKind). Kinds 13 to 22 are arrays.
enum PA_VariableKind : int32_t {
  kindReal = 1,
  kindText = 2,
  kindDate = 4,
  kindUndefined = 5,
  kindBoolean = 6,
  kindLongint = 9,
  kindPicture = 10,
  kindTime = 11,
  kindArray2D = 13,
  kindArrayReal = 14,
  kindArrayInteger = 15,  // 16-bit elements
  kindArrayLongint = 16,  // 32-bit elements
  kindArrayDate = 17,
  kindArrayText = 18,
  kindArrayPicture = 19,
  kindArrayOther = 20,  // 42-byte elements, not interpreted
  kindArrayString = 21,
  kindArrayBoolean = 22,
  kindPointer = 23,
  kindString = 24,
  kindBlob = 30,
};

constexpr bool IsArrayKind(int32_t kind) { return kind >= kindArray2D && kind <= kindArrayBoolean; }

// The host's numbering of field types (PA_FieldKind).
enum PA_FieldKind : int32_t {
  fieldString = 0,
  fieldReal = 1,
  fieldText = 2,
  fieldPicture = 3,
  fieldDate = 4,
  fieldBoolean = 6,
  fieldInteger = 8,
  fieldLongint = 9,
  fieldTime = 11,
  fieldBlob = 30,
};

// Host callback selectors.
enum HostSelector : int32_t {
  kSelHandle = -434,
  kSelText = -424,
  kSelRunFlags = -56,
  kSelFieldProperties = -12,
  kSelReadField = -17,
  kSelWriteField = -18,
  kSelReadVariable = -19,
  kSelWriteVariable = -20,
  kSelReadInterprocess = -125,
  kSelWriteInterprocess = -126,
  kSelClearVariable = -410,
  kSelMethodID = -508,
  kSelExecuteMethod = -118,
  kSelAlert = -249,
};

// Sub-operations of the handle service (-434), at param1.
enum HandleOp : int32_t {
  kHandleNew = 1,
  kHandleDispose = 2,
  kHandleSetSize = 3,
  kHandleGetSize = 4,
  kHandleLock = 5,
  kHandleUnlock = 6,
};

// Sub-operations of the text service (-424), at param1. With a string-form code at param2 the same
// numbers 2 to 4 are string conversions (host to ANSI, ANSI to host, same set).
enum TextOp : int32_t {
  kTextToAnsi = 2,      // host text to buffer, host set to ANSI
  kTextFromAnsi = 3,    // new host text from ANSI bytes
  kTextCopyOut = 4,     // handle contents to buffer, unchanged
  kTextCopyIn = 5,      // new handle holding a copy of the bytes
};

// String-form codes of a string conversion (L = length-prefixed, Z = NUL-terminated).
enum StringForm : int32_t {
  kFormInvalid = -1,
  kFormLtoL = 1,
  kFormLtoZ = 2,
  kFormZtoL = 3,
  kFormZtoZ = 4,
};

// Bit of the run-time flags word that marks a compiled database.
constexpr uint32_t kRunFlagCompiled = 0x08000000u;

// The value returned by the initialisation selectors into the fifth word of the record.
constexpr intptr_t kInitAnswer = 1632;
