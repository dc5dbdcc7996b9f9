// Decimal text of 32-bit integers: base 10, a minus sign for negative values,
// no leading zeros or spaces, as the C runtime's integer conversion writes it.
#ifndef ACESSO_DECIMAL_H_
#define ACESSO_DECIMAL_H_

#include <cstddef>
#include <cstdint>

// Room for the longest text, "-2147483648".
constexpr std::size_t TAMANHO_MAX_DECIMAL = 11;

// Writes the decimal text of valor to destino, which has room for
// TAMANHO_MAX_DECIMAL bytes, with no terminator, and returns its length.
std::size_t escreverDecimal(std::int32_t valor, char* destino);

#endif  // ACESSO_DECIMAL_H_
