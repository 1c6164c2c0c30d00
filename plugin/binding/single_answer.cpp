#include "binding/single_answer.h"
#include "hostapi/odbc.h"

#include <climits>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "a numeric answer is read from the start of its buffer: little-endian only"
#endif

namespace {

int64_t ReadNumber(const unsigned char* bytes, AnswerShape shape) {
  if (shape.sign == AnswerShape::kSigned) {
    switch (shape.width) {
      case 2: {
        int16_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
      }
      case 4: {
        int32_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return value;
      }
      default:
        break;
    }
  }
  int64_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

int16_t DeliverAnswer(BindBase& binding, int64_t reportedLength, AnswerShape shape) {
  auto* bytes = static_cast<unsigned char*>(binding.GetBufferPointer());
  const int16_t cType = binding.Value().MapToCType();
  // The buffer holds at least 16 bytes (BindBase), so the 8 bytes of any answer are inside it.
  const int64_t number = ReadNumber(bytes, shape);
  switch (cType) {
    case SQL_C_SLONG: {
      // The low 32 bits: a 32-bit flag mask keeps every flag.
      const auto value = static_cast<int32_t>(static_cast<uint32_t>(number));
      std::memcpy(bytes, &value, sizeof value);
      break;
    }
    case SQL_C_SSHORT: {
      const auto value = static_cast<int16_t>(static_cast<uint16_t>(number));
      std::memcpy(bytes, &value, sizeof value);
      break;
    }
    case SQL_C_DOUBLE: {
      const auto value = static_cast<double>(number);
      std::memcpy(bytes, &value, sizeof value);
      break;
    }
    case SQL_C_BIT:
      std::memset(bytes, 0, 8);
      bytes[0] = number != 0;
      break;
    default:
      // Characters and bytes: the transfer caps the reported length at the slot.
      binding.Indicators()[0] = static_cast<SQLLEN>(reportedLength);
      break;
  }
  return binding.UpdateVar();
}
