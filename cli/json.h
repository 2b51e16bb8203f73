// The little JSON (RFC 8259) that --json writes: strings, written whole.
#pragma once

#include <string>
#include <string_view>

namespace sembrix::cli {

// The UTF-8 text as a JSON string, quotes included: the quotation mark, the
// backslash and every control character below U+0020 escaped (\" \\ \b \f
// \n \r \t, the rest as \u00XX), everything else as it is. The text must be
// valid UTF-8 (what shown_name and text_of give), or the document is not
// JSON.
std::string json_string(std::string_view text);

}  // namespace sembrix::cli
