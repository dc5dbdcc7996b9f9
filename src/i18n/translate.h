// SPDX-License-Identifier: MIT
// tr(): the one door through which a text meant for a person (help, usage
// errors, failures, warnings, prompts, headings of acesso-inspect) passes to
// be shown in the user's language, and takeUserLocale(), which opens it. The
// programs' own output (the echo, the listing, the data file, the map's
// characters, the CSV's header row) never goes through it, so that it stays
// the same under every locale.
#ifndef ACESSO_I18N_TRANSLATE_H_
#define ACESSO_I18N_TRANSLATE_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace acesso {

// The text domain of both programs' messages: the catalog of a language is
// <locale folder>/<language>/LC_MESSAGES/acesso-direto.mo.
constexpr char kTextDomain[] = "acesso-direto";

// Takes the user's locale from the environment (LC_ALL, LC_MESSAGES, LANG;
// LANGUAGE as GNU programs take it), so that tr() and the system's own
// reasons (strerror) speak the user's language, and binds the catalog found
// from the program's own folder: "share/locale" in it where that is a folder
// (the build tree, whose programs are at its top), else "../share/locale"
// from it (an install, whose programs are in bin/), so that a moved install
// finds its own. Called once, at the start of main; until then, and where
// the build has no gettext, every text is its own translation.
void takeUserLocale();

// The translation of msgid in the catalog of the user's language, or msgid
// itself where there is none. The string lives as long as the program.
char const* tr(char const* msgid);

// The translation of the form of a text that fits the count n: singular as
// the English for n == 1, plural for the others.
char const* trn(char const* singular, char const* plural, std::uint64_t n);

// Marks a text for translation where it is defined (a table, a constant)
// and translated later, where it is shown, through tr().
constexpr char const* trNoop(char const* msgid) { return msgid; }

// A translated text with its placeholders filled: each "%s" takes the next
// of values, "%1$s" to "%9$s" the one of that number (so that a translation
// may put them in another order), and "%%" is a '%'. A number is given as
// its text (std::to_string), so that no locale formats it. A placeholder
// without its value is left as it is.
std::string fill(char const* text,
                 std::initializer_list<std::string_view> values);

}  // namespace acesso

#endif  // ACESSO_I18N_TRANSLATE_H_
