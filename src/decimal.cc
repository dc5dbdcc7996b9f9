#include "decimal.h"

#include <charconv>

std::size_t escreverDecimal(std::int32_t valor, char* destino) {
  // The room always suffices, so the conversion cannot fail.
  std::to_chars_result const r =
      std::to_chars(destino, destino + TAMANHO_MAX_DECIMAL, valor);
  return static_cast<std::size_t>(r.ptr - destino);
}
