#include "decimal.h"

std::size_t escreverDecimal(std::int32_t valor, char* destino) {
  // The magnitude is taken in unsigned arithmetic so that INT32_MIN has one.
  std::uint32_t resto = static_cast<std::uint32_t>(valor);
  std::size_t n = 0;
  if (valor < 0) {
    destino[n++] = '-';
    resto = 0u - resto;
  }
  // Counting the digits first lets them be written in place, last first.
  std::size_t digitos = 1;
  for (std::uint32_t limite = 10; digitos < 10 && resto >= limite;
       limite *= 10) {
    ++digitos;
  }
  n += digitos;
  char* p = destino + n;
  do {
    *--p = static_cast<char>('0' + resto % 10);
    resto /= 10;
  } while (resto != 0);
  return n;
}
