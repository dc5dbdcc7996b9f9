// SPDX-License-Identifier: MIT
// tr(): the one door through which a text meant for a person (help, usage
// errors, failures, warnings, prompts, headings of acesso-inspect) passes to
// be shown in the user's language. The programs' own output (the echo, the
// listing, the data file, the map's characters, the CSV's header row) never
// goes through it, so that it stays the same under every locale.
#ifndef ACESSO_I18N_TRANSLATE_H_
#define ACESSO_I18N_TRANSLATE_H_

namespace acesso {

// The translation of msgid in the catalog of the user's language, or msgid
// itself where there is none. The string lives as long as the program.
char const* tr(char const* msgid);

// The translation of the form of a text that fits the count n: singular as
// the English for n == 1, plural for the others.
char const* trn(char const* singular, char const* plural, unsigned long n);

// Marks a text for translation where it is defined (a table, a constant)
// and translated later, where it is shown, through tr().
constexpr char const* trNoop(char const* msgid) { return msgid; }

}  // namespace acesso

#endif  // ACESSO_I18N_TRANSLATE_H_
