#include "decimal.h"

std::size_t escreverDecimal(std::int32_t valor, char* destino) {
  // The magnitude is taken in unsigned arithmetic so that INT32_MIN has one.
  std::uint32_t resto = static_cast<std::uint32_t>(valor);
  std::size_t n = 0;
  if (valor < 0) {
    destino[n++] = '-';
    resto = 0u - resto;
  }
  char digitos[10];
  std::size_t k = 0;
  do {
    digitos[k++] = static_cast<char>('0' + resto % 10);
    resto /= 10;
  } while (resto != 0);
  while (k > 0) destino[n++] = digitos[--k];
  return n;
}
