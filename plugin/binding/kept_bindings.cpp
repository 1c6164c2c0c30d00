/*
 * Maps a variable kind to one fixed slot of the array, so a binding stored through the returned
 * pointer is found again by the next call for that kind.
 */
#include "binding/kept_bindings.h"

#include "hostapi/records.h"

std::unique_ptr<BindBase>* KeptBindings::For(int32_t kind) {
  switch (kind) {
    case kindReal:
      return &bindings_[0];
    case kindText:
      return &bindings_[1];
    case kindDate:
      return &bindings_[2];
    case kindBoolean:
      return &bindings_[3];
    case kindLongint:
      return &bindings_[4];
    case kindTime:
      return &bindings_[5];
    case kindString:
      return &bindings_[6];
    default:
      return nullptr;
  }
}
