#pragma once
// Percent escapes of UTF-8 text for URLs, in the three flavours the program uses. Every escaped
// byte is written "%XX" with upper-case hexadecimal digits.
//
//   UrlWhole         a whole URL: every byte that may not stand in a URL (blanks, controls,
//                    non-ASCII bytes, '"' '%' '<' '>' '[' '\' ']' '^' '`' '{' '|' '}') is escaped;
//                    letters, digits and -_.~!*'() ;/?:@&=+$,# stay.
//   Unreserved       a query component: every byte but A-Z a-z 0-9 - . _ ~ is escaped.
//   UrlPlusReserved  UrlWhole, and also each of ; , / ? : @ & = + $ # ! and the blank.

#include <string>
#include <string_view>

namespace fnd::str {

enum class Escape { UrlWhole, Unreserved, UrlPlusReserved };

std::string percentEscape(std::string_view text, Escape flavour);

// Decodes "%XX" sequences (either case); other bytes, and a '%' not followed by two hexadecimal
// digits, stay as they are. '+' is not a blank here.
std::string percentUnescape(std::string_view text);

}  // namespace fnd::str
