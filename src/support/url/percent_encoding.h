// Percent-decoding and UTF-8 repair as the web platform does them, plus the
// URI-component encoding pages use to put a command or a file path into a
// URL. Used by the URL parser, the invoke endpoint and the asset protocol.
#pragma once

#include <string>
#include <string_view>

// IsValidUtf8 and ReplaceInvalidUtf8, which callers of this header use.
#include "support/text/utf8.h"

namespace pavo {

// Decodes every "%XX" (two hex digits) into its byte. A "%" that is not
// followed by two hex digits stays as it is. The result may be any bytes.
std::string PercentDecode(std::string_view text);

// PercentDecode, then ReplaceInvalidUtf8: the text of a decoded URL part.
std::string PercentDecodeToUtf8(std::string_view text);

// What JavaScript's encodeURIComponent gives for the same UTF-8 text: every
// byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes "%XX" (uppercase). Bytes are
// encoded as they are; invalid UTF-8 is not repaired first.
std::string EncodeUriComponent(std::string_view text);

}  // namespace pavo
