#include "registry/connexion.h"

int32_t Connexion::currentConnID = 10000;

namespace {
// Wraps like the host's 32-bit integers instead of overflowing, which C++ leaves undefined.
int32_t NextID(int32_t& counter) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
  return counter;
}
}  // namespace

Connexion::Connexion(SQLHDBC handle) : connID(NextID(currentConnID)), connHandle(handle) {}

int32_t Connexion::GetConnexionID() const { return connID >= 10000 ? connID : 0; }
