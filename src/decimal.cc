#include "decimal.h"

#include <cstring>

namespace {

// The two digits of every value from 0 to 99, "00" to "99", so that the
// digits are made two at a time, with half the divisions.
struct Pares {
  char digitos[200];
  constexpr Pares() : digitos() {
    for (int i = 0; i < 100; ++i) {
      digitos[2 * i] = static_cast<char>('0' + i / 10);
      digitos[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr Pares kPares;

}  // namespace

std::size_t escreverDecimal(std::int32_t valor, char* destino) {
  // The magnitude is taken in unsigned arithmetic so that INT32_MIN has one.
  std::uint32_t resto = static_cast<std::uint32_t>(valor);
  std::size_t n = 0;
  if (valor < 0) {
    destino[n++] = '-';
    resto = 0u - resto;
  }
  // One digit, as a period or a slot number is, needs no more.
  if (resto < 10) {
    destino[n] = static_cast<char>('0' + resto);
    return n + 1;
  }
  // Counting the digits first lets them be written in place, last first.
  std::size_t digitos = 2;
  for (std::uint32_t limite = 100; digitos < 10 && resto >= limite;
       limite *= 10) {
    ++digitos;
  }
  n += digitos;
  char* p = destino + n;
  while (resto >= 100) {
    std::uint32_t const par = resto % 100;
    resto /= 100;
    p -= 2;
    std::memcpy(p, kPares.digitos + 2 * par, 2);
  }
  if (resto >= 10) {
    std::memcpy(p - 2, kPares.digitos + 2 * resto, 2);
  } else {
    p[-1] = static_cast<char>('0' + resto);
  }
  return n;
}
